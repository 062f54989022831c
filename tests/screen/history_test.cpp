// Field histories: what add_history keeps, the history panel's size and layout, choosing an
// entry by list or button, help, and the panel as a text field's Down hook.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "shots.h"
#include "ui/help_hook.h"
#include "ui/history.h"
#include "platform/keys.h"
#include "ui/string.h"

namespace {

std::vector<std::string> entries_of(const _history_data& h) {
  return {h.list, h.list + h.count};
}

// A history built for one test. The program keeps its histories for the whole run; a test
// hands the entries back so that leak checking sees only real leaks.
struct test_history {
  _history_data h{};
  explicit test_history(const std::vector<std::string>& oldest_first = {}) {
    for (const auto& t : oldest_first) add_history(&h, t.c_str());
  }
  ~test_history() {
    for (int i = 0; i < h.count; ++i) std::free(h.list[i]);
    std::free(h.list);
  }
  test_history(const test_history&) = delete;
  test_history& operator=(const test_history&) = delete;
};

struct panel_fixture {
  headless_session session;
  recording_backend rec;
  panel_fixture() { set_screen_backend(&rec); }
  void keys(std::initializer_list<uint16_t> codes) {
    for (uint16_t k : codes) rec.keys.push_back(k);
  }
};

std::vector<std::string> help_calls;
void record_help(const char* context) { help_calls.emplace_back(context); }

TEST(AddHistory, KeepsNewestFirstWithoutRepeatingTheNewest) {
  struct {
    std::vector<std::string> added;
    std::vector<std::string> want;  // newest first
    int max_strlen;
  } const cases[] = {
      {{"A"}, {"A"}, 1},
      {{"A", "A"}, {"A"}, 1},
      {{"A", "B", "A"}, {"A", "B", "A"}, 1},
      {{"a", "A"}, {"A", "a"}, 1},  // compared with case
      {{"long entry", "x", "x"}, {"x", "long entry"}, 10},
      {{"", "abc", ""}, {"", "abc", ""}, 3},
  };
  for (const auto& c : cases) {
    test_history t(c.added);
    EXPECT_EQ(entries_of(t.h), c.want);
    EXPECT_EQ(t.h.count, int(c.want.size()));
    EXPECT_EQ(t.h.max_strlen, c.max_strlen);
  }
}

TEST(AddHistory, KeepsItsOwnCopies) {
  char text[] = "first";
  test_history t;
  add_history(&t.h, text);
  std::strcpy(text, "later");
  EXPECT_STREQ(t.h.list[0], "first");
}

TEST(HistoryPanel, SizeFollowsTheEntries) {
  struct {
    const char* name;
    int count, length;
    int top, left, height, width;
  } const cases[] = {
      {"max_strlen 10: W 32", 3, 10, 7, 21, 8, 35},
      {"max_strlen 80: W 66", 1, 80, 8, 4, 6, 69},
      {"max_strlen 40: W 41", 2, 40, 8, 17, 7, 44},
      {"20 entries: 14 rows", 20, 5, 2, 21, 19, 35},
      {"empty: one row", 0, 0, 8, 21, 6, 35},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> texts;
    for (int i = 0; i < c.count; ++i)
      texts.push_back(std::string(size_t(c.length - 1), char('a' + i % 26)) + char('A' + i % 26));
    test_history t(texts);
    _history_data& h = t.h;
    panel_fixture f;
    f.keys({keys::esc});
    char buffer[100] = "keep";
    EXPECT_EQ(history_panel(buffer, 90, &h), 0);
    EXPECT_STREQ(buffer, "keep");
    const auto& shot = f.rec.shots[0];
    const int bottom = c.top + c.height - 1, right = c.left + c.width - 1;
    EXPECT_EQ(shot.text(c.top, c.left, 1), "\xDA");
    EXPECT_EQ(shot.text(c.top, right, 1), "\xB7");
    EXPECT_EQ(shot.text(bottom, c.left, 1), "\xD4");
    EXPECT_EQ(shot.text(bottom, right, 1), "\xBC");
    EXPECT_NE(shot.text(c.top, c.left, c.width).find("HISTORY"), std::string::npos);
    const int W = c.width - 3, R = c.height - 5;
    // The list: newest entry first, cut to the text width W - 1, selected.
    const int text_col = c.left + 2;
    if (c.count > 0) {
      EXPECT_EQ(shot.text(c.top + 1, c.left + 1, 1), "\x10");
      EXPECT_EQ(shot.text(c.top + 1, text_col, W - 1),
                (h.list[0] + std::string(size_t(W), ' ')).substr(0, size_t(W - 1)));
    } else {
      EXPECT_EQ(shot.text(c.top + 1, text_col, 16), "(none available)");
    }
    // A scroll bar only when the entries outnumber the rows.
    EXPECT_EQ(shot.text(c.top + 1, c.left + W + 1, 1), c.count > R ? "\x18" : "\xB3");
    // The buttons on row R + 2.
    const int buttons = c.top + R + 2, b = c.left + (W - 32) / 2;
    EXPECT_EQ(shot.text(buttons, b + 1, 9), "OK<ENTER>");
    EXPECT_EQ(shot.text(buttons, b + 12, 11), "Cancel<ESC>");
    EXPECT_EQ(shot.text(buttons, b + 25, 8), "Help<F1>");
  }
}

TEST(HistoryPanel, LeavesTheScreenAsItWas) {
  test_history t({"one", "two"});
  _history_data& h = t.h;
  panel_fixture f;
  for (int i = 0; i < 2000; ++i) video_buffer[i] = {uint8_t('a' + i % 26), uint8_t(i % 128)};
  std::vector<screen_element> before(video_buffer, video_buffer + 2000);
  f.keys({keys::enter});
  char buffer[20] = "";
  history_panel(buffer, 19, &h);
  EXPECT_EQ(std::memcmp(before.data(), video_buffer, screen_bytes()), 0);
}

TEST(HistoryPanel, Choosing) {
  struct {
    const char* name;
    std::vector<uint16_t> keys;
    int result;
    const char* want;
  } const cases[] = {
      {"Enter takes the newest", {keys::enter}, 1, "gamma"},
      {"keypad Enter", {keys::keypad_enter}, 1, "gamma"},
      {"Down Enter takes the next", {keys::down, keys::enter}, 1, "beta"},
      {"End Enter takes the oldest", {keys::end, keys::enter}, 1, "alpha"},
      {"type-ahead", {ascii_key('a'), keys::enter}, 1, "alpha"},
      {"Esc", {keys::down, keys::esc}, 0, "keep"},
      {"OK button", {keys::down, keys::tab, keys::space}, 1, "beta"},
      {"OK button with Enter", {keys::tab, keys::enter}, 1, "gamma"},
      {"Cancel button", {keys::tab, keys::tab, keys::space}, 0, "keep"},
      {"Right moves OK to Cancel", {keys::tab, keys::right, keys::space}, 0, "keep"},
      {"Left wraps OK to Help, Right back to OK",
       {keys::tab, keys::grey_left, keys::grey_right, keys::space}, 1, "gamma"},
      {"Up from Cancel to OK", {keys::tab, keys::tab, keys::up, keys::space}, 1, "gamma"},
      {"Down wraps Help to OK", {keys::shift_tab, keys::down, keys::space}, 1, "gamma"},
      {"Tab wraps Help to the list", {keys::shift_tab, keys::tab, keys::down, keys::enter}, 1,
       "beta"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_history t({"alpha", "beta", "gamma"});
    _history_data& h = t.h;
    panel_fixture f;
    for (uint16_t k : c.keys) f.rec.keys.push_back(k);
    char buffer[32] = "keep";
    EXPECT_EQ(history_panel(buffer, 20, &h), c.result);
    EXPECT_STREQ(buffer, c.want);
    EXPECT_EQ(f.rec.keys.size(), 0u);
  }
}

TEST(HistoryPanel, CopiesAtMostTheFieldSize) {
  test_history t({"abcdefgh"});
  _history_data& h = t.h;
  panel_fixture f;
  f.keys({keys::enter});
  char buffer[12];
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(history_panel(buffer, 5, &h), 1);
  EXPECT_STREQ(buffer, "abcde");
  EXPECT_EQ(buffer[6], '#');
}

TEST(HistoryPanel, EmptyHistoryEnterGivesNothing) {
  test_history t;
  _history_data& h = t.h;
  panel_fixture f;
  f.keys({keys::enter});
  char buffer[12] = "keep";
  EXPECT_EQ(history_panel(buffer, 10, &h), 0);
  EXPECT_STREQ(buffer, "keep");
}

TEST(HistoryPanel, HelpFromTheListAndFromTheButton) {
  test_history t({"alpha"});
  _history_data& h = t.h;
  panel_fixture f;
  help_calls.clear();
  tcua_help = record_help;
  // F1 in the list, then the Help button pressed with Space; the panel stays open after both.
  f.keys({keys::f1, keys::shift_tab, keys::space, keys::esc});
  char buffer[12] = "keep";
  EXPECT_EQ(history_panel(buffer, 10, &h), 0);
  tcua_help = nullptr;
  EXPECT_EQ(help_calls, (std::vector<std::string>{"", ""}));
}

TEST(HistoryPanel, HelpWithoutAViewerDoesNothing) {
  test_history t({"alpha"});
  _history_data& h = t.h;
  panel_fixture f;
  f.keys({keys::f1, keys::enter});
  char buffer[12] = "";
  EXPECT_EQ(history_panel(buffer, 10, &h), 1);
  EXPECT_STREQ(buffer, "alpha");
}

// The panel as the Down hook of a text field in a dialog whose own keys are Enter and Esc.
struct field_with_history {
  panel_fixture f;
  std::vector<key_code> critical{keys::enter, keys::esc, keys::tab};
  char buffer[21];
  dialog_handle* d;
  string_handle* s;
  field_with_history(const char* text, _history_data* h) {
    std::strcpy(buffer, text);
    d = create_dialog(3, 5, 6, 60, "OPEN", critical.data(), int(critical.size()));
    s = create_string(d, 2, 2, 30, buffer, 20, h, history_panel);
  }
  ~field_with_history() {
    remove_string(s);
    remove_dialog(d);
  }
};

TEST(HistoryField, DownWithAnEmptyHistory) {
  _history_data h{};
  field_with_history t("hello", &h);
  t.f.keys({keys::down, keys::enter, keys::enter});
  EXPECT_EQ(dialog_string(t.s), keys::enter);
  EXPECT_STREQ(t.buffer, "hello");
  // The panel showed one empty row.
  ASSERT_GE(t.f.rec.shots.size(), 2u);
  bool none = false;
  for (int r = 0; r < 25; ++r)
    none = none || t.f.rec.shots[1].text(r, 0, 80).find("(none available)") != std::string::npos;
  EXPECT_TRUE(none);
  EXPECT_EQ(t.f.rec.keys.size(), 0u);
}

TEST(HistoryField, ChosenEntryRestartsTheField) {
  struct {
    const char* name;
    std::vector<uint16_t> after;  // keys after the panel closed on Enter
    key_code ended;
    const char* want;
  } const cases[] = {
      {"Enter takes it", {keys::enter}, keys::enter, "radio/old.rmp"},
      {"End and a letter edit it", {keys::end, ascii_key('x'), keys::esc}, keys::esc,
       "radio/old.rmpx"},
      {"a letter replaces it", {ascii_key('x'), keys::tab}, keys::tab, "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_history history({"radio/old.rmp", "radio/new.rmp"});
    field_with_history t("typed", &history.h);
    t.f.keys({keys::end, keys::down, keys::down, keys::enter});
    for (uint16_t k : c.after) t.f.rec.keys.push_back(k);
    EXPECT_EQ(dialog_string(t.s), c.ended);
    EXPECT_STREQ(t.buffer, c.want);
    // The field's dialog has its own keys again: the last key ended the field, not the panel.
    EXPECT_EQ(t.f.rec.keys.size(), 0u);
  }
}

}  // namespace
