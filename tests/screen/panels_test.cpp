// The standard panels on the headless screen: sizes and texts, the keys each answers, help from
// the confirmation, the critical-error responses and stop, the beeps, the recorder, and the
// screen given back exactly.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "harness.h"
#include "shots.h"
#include "platform/clock.h"
#include "stdpanel/help_hook.h"
#include "stdpanel/panels.h"
#include "platform/keys.h"
#include "ui/window.h"

namespace {

// The help viewer as the confirmation panel sees it: records each context and the Help button's
// look while it runs.
std::vector<std::string> help_contexts;
std::vector<screen_shot> help_screens;
void record_help(const char* context) {
  help_contexts.emplace_back(context);
  help_screens.push_back(take_shot());
}

struct program_stopped : std::runtime_error {
  program_stopped() : std::runtime_error("program stopped") {}
};
void throw_stopped() { throw program_stopped(); }

struct panels_screen : ::testing::Test {
  headless_session session;
  recording_backend keyboard;
  void (*saved_exit)() = stdpanel_fatal_exit;

  void SetUp() override {
    set_screen_backend(&keyboard);
    help_contexts.clear();
    help_screens.clear();
    stdpanel_help = record_help;
    stdpanel_fatal_exit = throw_stopped;
    // Something to give back: every cell different from a blank dialog's.
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c) put_char(r, c, uint8_t('a' + (r + c) % 26), uint8_t(r * 3 + c));
    my_gotoyx(3, 4);
    my_setcursor(0x0607);
  }
  void TearDown() override {
    set_panel_recorder(nullptr);
    stdpanel_help = nullptr;
    stdpanel_fatal_exit = saved_exit;
  }
  void keys(std::initializer_list<uint16_t> codes) {
    for (uint16_t k : codes) keyboard.keys.push_back(k);
  }
  const screen_shot& first() const { return keyboard.shots.at(0); }
};

std::string repeat(char c, int n) { return std::string(size_t(n), c); }

// A full copy of the screen and cursor, to compare before and after a panel.
struct screen_copy {
  std::array<screen_element, 25 * 80> cells;
  cursor_state cursor;
  screen_copy() {
    std::memcpy(cells.data(), video_buffer, screen_bytes());
    cursor = video_cursor;
  }
  bool same_cells() const { return std::memcmp(cells.data(), video_buffer, screen_bytes()) == 0; }
};

// ---- confirmation -------------------------------------------------------------------------

TEST_F(panels_screen, confirmation_width_follows_the_message) {
  const std::string seventy = "Channel Table Not Saved.  Are You Sure?  " + repeat('x', 29);
  ASSERT_EQ(seventy.size(), 70u);
  struct {
    std::string message;
    int width;       // of the dialog
    std::string shown;
    int shown_at;    // screen column of the message
  } cases[] = {
      {"Blank Channel?", 27, "Blank Channel?", 32},
      {"File Exists.  Overwrite?", 28, "File Exists.  Overwrite?", 27},
      {"Channel Table Not Saved.  Are You Sure?", 43, "Channel Table Not Saved.  Are You Sure?",
       19},
      {seventy, 70, seventy.substr(0, 68), 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    keyboard.shots.clear();
    keys({keys::esc});
    EXPECT_EQ(confirmation_panel(8, c.message.c_str()), 0);
    const screen_shot& s = first();
    const int col = (80 - c.width) / 2;
    EXPECT_EQ(s.text(8, col, 1), "\xDA");
    EXPECT_EQ(s.text(8, col + c.width - 1, 1), "\xB7");
    EXPECT_EQ(s.text(13, col, 1), "\xD4");
    EXPECT_EQ(s.text(13, col + c.width - 1, 1), "\xBC");
    EXPECT_EQ(s.text(8, col - 1, 1), std::string(1, char('a' + (8 + col - 1) % 26)))
        << "nothing drawn left of the dialog";
    EXPECT_EQ(s.text(8, col + (c.width - 12) / 2, 12), "CONFIRMATION");
    const int before = c.shown_at - (col + 1);
    EXPECT_EQ(s.text(9, col + 1, c.width - 2),
              repeat(' ', before) + c.shown +
                  repeat(' ', c.width - 2 - before - int(c.shown.size())));
    // The three buttons on dialog row 3, centred under the message.
    const int b = col + (c.width - 2 - 21) / 2 + 1;
    EXPECT_EQ(s.text(11, b, 5), " Yes ");
    EXPECT_EQ(s.text(11, b + 7, 4), " No ");
    EXPECT_EQ(s.text(11, b + 13, 8), "Help<F1>");
    // Yes has the focus.
    EXPECT_EQ(s.attr(11, b), color_data.menu_highlight_color);
    EXPECT_EQ(s.attr(11, b + 7), color_data.button_color);
  }
}

TEST_F(panels_screen, confirmation_keys_and_answers) {
  struct {
    const char* what;
    std::vector<key_code> script;
    int answer;
  } cases[] = {
      {"Enter on Yes", {keys::enter}, 1},
      {"Space on Yes", {keys::space}, 1},
      {"y", {ascii_key('y')}, 1},
      {"Y", {ascii_key('Y')}, 1},
      {"Alt-Y", {keys::alt_y}, 1},
      {"n", {ascii_key('n')}, 0},
      {"Alt-N", {keys::alt_n}, 0},
      {"Esc on Yes", {keys::esc}, 0},
      {"Esc on No", {keys::tab, keys::esc}, 0},
      {"Esc on Help", {keys::tab, keys::tab, keys::esc}, 0},
      {"Enter on No", {keys::tab, keys::enter}, 0},
      {"Tab wraps from Help to Yes", {keys::tab, keys::tab, keys::tab, keys::enter}, 1},
      {"Shift-Tab wraps from Yes to Help, then No", {keys::shift_tab, keys::shift_tab, keys::enter},
       0},
      {"Right", {keys::right, keys::enter}, 0},
      {"grey Right", {keys::grey_right, keys::enter}, 0},
      {"Down", {keys::down, keys::enter}, 0},
      {"grey Down", {keys::grey_down, keys::enter}, 0},
      {"Left from No", {keys::tab, keys::left, keys::enter}, 1},
      {"grey Left from No", {keys::tab, keys::grey_left, keys::enter}, 1},
      {"Up from No", {keys::tab, keys::up, keys::enter}, 1},
      {"grey Up from No", {keys::tab, keys::grey_up, keys::enter}, 1},
      {"other letters do nothing", {ascii_key('x'), keys::enter}, 1},
      {"y answers from any button", {keys::tab, keys::tab, ascii_key('y')}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (key_code k : c.script) keys({k});
    EXPECT_EQ(confirmation_panel(8, "Blank Channel?"), c.answer);
    EXPECT_EQ(keyboard.keys.size(), 0u);
    EXPECT_TRUE(help_contexts.empty());
  }
}

TEST_F(panels_screen, confirmation_help_keeps_the_panel_open) {
  const std::string seventy = "File Exists.  Overwrite?" + repeat('z', 46);
  struct {
    const char* what;
    std::string message;
    std::vector<key_code> script;
    int answer;
  } cases[] = {
      {"Enter on Help", "Blank Channel?", {keys::tab, keys::tab, keys::enter, keys::esc}, 0},
      {"Space on Help, then Yes", "Blank Channel?",
       {keys::shift_tab, keys::space, keys::tab, keys::enter}, 1},
      {"F1 on Yes, Yes still focused", "Blank Channel?", {keys::f1, keys::enter}, 1},
      {"the full message before the cut", seventy, {keys::f1, keys::esc}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    help_contexts.clear();
    help_screens.clear();
    for (key_code k : c.script) keys({k});
    EXPECT_EQ(confirmation_panel(8, c.message.c_str()), c.answer);
    EXPECT_EQ(keyboard.keys.size(), 0u) << "the panel read on after help";
    ASSERT_EQ(help_contexts.size(), 1u);
    EXPECT_EQ(help_contexts[0], "CONFIRM%" + c.message);
  }
  // While help runs the Help button is drawn pressed: one column right, its old first cell blank.
  const int b = (80 - 27) / 2 + (25 - 21) / 2 + 1 + 13;  // "Blank Channel?": Help's first column
  keys({keys::f1, keys::esc});
  help_screens.clear();
  confirmation_panel(8, "Blank Channel?");
  ASSERT_EQ(help_screens.size(), 1u);
  EXPECT_EQ(help_screens[0].text(11, b, 1), " ");
  EXPECT_EQ(help_screens[0].text(11, b + 1, 8), "Help<F1>");
  EXPECT_EQ(help_screens[0].attr(11, b + 1), color_data.menu_highlight_color);
  EXPECT_EQ(help_screens[0].text(12, b + 1, 8), repeat(' ', 8));
  // And released afterwards: the shadow is back when the next key is read.
  const screen_shot& after = keyboard.shots.back();
  EXPECT_EQ(after.text(11, b, 8), "Help<F1>");
  EXPECT_EQ(after.text(12, b + 1, 8), repeat('\xDF', 8));
}

TEST_F(panels_screen, confirmation_f1_without_a_help_viewer_does_nothing_else) {
  stdpanel_help = nullptr;
  keys({keys::f1, keys::tab, keys::enter});
  EXPECT_EQ(confirmation_panel(8, "Blank Channel?"), 0);
}

// ---- error panel ----------------------------------------------------------------------------

TEST_F(panels_screen, error_panel_width_and_texts) {
  const std::string long_message = "Unable to open " + repeat('f', 60);  // 75 characters
  struct {
    std::string message;
    int width;
    std::string shown;
  } cases[] = {
      {"No", 31, "No"},
      {"", 31, ""},
      {repeat('e', 29), 31, repeat('e', 29)},
      {repeat('e', 30), 32, repeat('e', 30)},
      {"Bad Channel Number; Line 12", 31, "Bad Channel Number; Line 12"},
      {long_message, 70, long_message.substr(0, 68)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    keyboard.shots.clear();
    keys({ascii_key('q')});
    error_panel(c.message.c_str());
    EXPECT_EQ(keyboard.keys.size(), 0u);
    const screen_shot& s = first();
    const int x = (80 - c.width) / 2;
    EXPECT_EQ(s.text(9, x, 1), "\xDA");
    EXPECT_EQ(s.text(9, x + c.width - 1, 1), "\xB7");
    EXPECT_EQ(s.text(12, x, 1), "\xD4");
    EXPECT_EQ(s.text(12, x + c.width - 1, 1), "\xBC");
    EXPECT_EQ(s.text(9, x + (c.width - 5) / 2, 5), "ERROR");
    EXPECT_EQ(s.text(10, x + 1, c.width - 2), c.shown + repeat(' ', c.width - 2 - int(c.shown.size())));
    const std::string press = "<Press ANY key to continue>";
    EXPECT_EQ(s.text(11, x + 1 + (c.width - 1 - 27) / 2, 27), press);
    for (int col = x; col < x + c.width; ++col)
      for (int row = 9; row <= 12; ++row)
        ASSERT_EQ(s.attr(row, col), color_data.error_color) << row << "," << col;
    EXPECT_EQ(s.attr(13, x + 2), color_data.shadow_color);
    EXPECT_EQ(s.cursor.shape, 0x2000u) << "cursor hidden while the message shows";
  }
}

TEST_F(panels_screen, an_instruction_has_the_error_panels_look_and_keys_under_its_own_title) {
  const std::string message = "Switch the Radio Off and On: It Starts With Its New Memory";
  keys({ascii_key('q')});
  instruction_panel(message.c_str());
  EXPECT_EQ(keyboard.keys.size(), 0u);  // any key closes it
  const screen_shot& s = first();
  const int width = int(message.size()) + 2;
  const int x = (80 - width) / 2;
  EXPECT_EQ(s.text(9, x + (width - 13) / 2, 13), "ACTION NEEDED");
  EXPECT_EQ(s.text(9, 0, 80).find("ERROR"), std::string::npos);
  EXPECT_EQ(s.text(10, x + 1, width - 2), message);
  EXPECT_EQ(s.text(11, x + 1 + (width - 1 - 27) / 2, 27), "<Press ANY key to continue>");
  EXPECT_EQ(s.attr(10, x + 1), color_data.error_color);
}

TEST_F(panels_screen, error_panel_bars_are_shown_as_typed) {
  keys({keys::esc});
  error_panel("a|b");
  EXPECT_EQ(first().text(10, 25, 3), "a|b");
}

TEST_F(panels_screen, error_panel_beeps_only_when_errors_beep) {
  for (int beep : {1, 0}) {
    SCOPED_TRACE(beep);
    beep_errors = int16_t(beep);
    speaker_log().clear();
    const uint64_t start = clock_now_ms();
    keys({keys::enter});
    error_panel("Read Operation Failed; Channel 4");
    if (beep) {
      ASSERT_EQ(speaker_log().size(), 2u);
      EXPECT_EQ(speaker_log()[0].hz, 100u);
      EXPECT_EQ(speaker_log()[0].at_ms, start);
      EXPECT_EQ(speaker_log()[1].hz, 0u);
      EXPECT_EQ(speaker_log()[1].at_ms, start + 250);
    } else {
      EXPECT_TRUE(speaker_log().empty());
    }
  }
  beep_errors = 1;
}

TEST_F(panels_screen, diagnostic_error_formats_the_number) {
  panel_recorder rec;
  set_panel_recorder(&rec);
  diagnostic_error("Bad Channel Number; Line %d", 37);
  diagnostic_error("Invalid Data; Channel %d", -1);
  // Longer than the message buffer: cut, never written past it.
  diagnostic_error((repeat('w', 90) + " %d").c_str(), 5);
  ASSERT_EQ(rec.errors.size(), 3u);
  EXPECT_EQ(rec.errors[0], "Bad Channel Number; Line 37");
  EXPECT_EQ(rec.errors[1], "Invalid Data; Channel -1");
  EXPECT_EQ(rec.errors[2], repeat('w', 79));
}

// ---- critical error -------------------------------------------------------------------------

constexpr unsigned ax_of(unsigned allowed) { return allowed << 8; }
constexpr unsigned retry_fail = cerror_allow_retry | cerror_allow_fail;
constexpr unsigned all_three = cerror_allow_ignore | cerror_allow_retry | cerror_allow_fail;

// Button columns on screen row 12 (dialog at column 19, buttons at dialog columns 4, 14, 23).
constexpr int ignore_at = 23, retry_at = 33, cancel_at = 42;

TEST_F(panels_screen, critical_error_two_with_retry_and_fail) {
  keys({keys::tab, keys::tab, keys::tab, keys::space});
  EXPECT_EQ(cerror_panel(2, ax_of(retry_fail)), cerror_fail);
  ASSERT_EQ(keyboard.shots.size(), 4u);
  const screen_shot& s = first();
  EXPECT_EQ(s.text(8, 19 + (40 - 14) / 2, 14), "SYSTEM MESSAGE");
  EXPECT_EQ(s.text(9, 20 + (38 - 17) / 2, 17), "Critical Error #2");
  EXPECT_EQ(s.text(10, 20 + (38 - 17) / 2, 17), "\"Drive Not Ready\"");
  EXPECT_EQ(s.text(12, ignore_at, 8), repeat(' ', 8)) << "no Ignore button";
  EXPECT_EQ(s.text(12, retry_at, 7), " Retry ");
  EXPECT_EQ(s.text(12, cancel_at, 11), "Cancel<ESC>");
  // The focus starts on Retry and Tab alternates between the two.
  const int focus_at[] = {retry_at, cancel_at, retry_at, cancel_at};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const int other = focus_at[i] == retry_at ? cancel_at : retry_at;
    EXPECT_EQ(keyboard.shots[i].attr(12, focus_at[i] + 1), color_data.menu_highlight_color);
    EXPECT_EQ(keyboard.shots[i].attr(12, other), color_data.button_color);
  }
}

TEST_F(panels_screen, critical_error_messages) {
  struct {
    int code;
    const char* shown;
  } cases[] = {
      {0, "\"Write Protect\""},      {1, "\"Unknown Unit\""},
      {4, "\"Data Error (Bad CRC)\""}, {9, "\"Printer Out Of Paper\""},
      {10, "\"Write Fault\""},       {11, "\"Read Fault\""},
      {12, "\"General Failure\""},   {13, "(no message available)"},
      {15, "(no message available)"}, {255, "(no message available)"},
      {-1, "(no message available)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    keyboard.shots.clear();
    keys({keys::esc});
    EXPECT_EQ(cerror_panel(c.code, ax_of(cerror_allow_fail)), cerror_fail);
    const int n = int(std::strlen(c.shown));
    EXPECT_EQ(first().text(10, 20 + (38 - n) / 2, n), c.shown);
    EXPECT_EQ(first().text(10, 20 + (38 - n) / 2 - 1, 1), " ");
    const std::string title = "Critical Error #" + std::to_string(c.code);
    EXPECT_EQ(first().text(9, 20 + (38 - int(title.size())) / 2, int(title.size())), title);
  }
  EXPECT_STREQ(cerror_message(2), "Drive Not Ready");
  EXPECT_STREQ(cerror_message(7), "Unknown Media Type");
  EXPECT_STREQ(cerror_message(13), "(no message available)");
}

TEST_F(panels_screen, critical_error_responses) {
  struct {
    const char* what;
    unsigned allowed;
    std::vector<key_code> script;
    int answer;
    int first_focus;
  } cases[] = {
      {"Enter on Retry", retry_fail, {keys::enter}, cerror_retry, retry_at},
      {"Tab to Cancel", retry_fail, {keys::tab, keys::enter}, cerror_fail, retry_at},
      {"Esc is Cancel", retry_fail, {keys::esc}, cerror_fail, retry_at},
      {"r is Retry from Cancel", retry_fail, {keys::tab, ascii_key('r')}, cerror_retry, retry_at},
      {"i not offered does nothing", retry_fail, {ascii_key('i'), keys::space}, cerror_retry,
       retry_at},
      {"grey Right moves", retry_fail, {keys::grey_right, keys::space}, cerror_fail, retry_at},
      {"grey Down moves", retry_fail, {keys::grey_down, keys::space}, cerror_fail, retry_at},
      {"grey Left moves", retry_fail, {keys::grey_left, keys::space}, cerror_fail, retry_at},
      {"grey Up moves", retry_fail, {keys::grey_up, keys::space}, cerror_fail, retry_at},
      {"keypad Right does nothing", retry_fail, {keys::right, keys::space}, cerror_retry,
       retry_at},
      {"keypad Down does nothing", retry_fail, {keys::down, keys::space}, cerror_retry, retry_at},
      {"keypad Left does nothing", retry_fail, {keys::left, keys::space}, cerror_retry, retry_at},
      {"keypad Up does nothing", retry_fail, {keys::up, keys::space}, cerror_retry, retry_at},
      {"all three: focus on Ignore", all_three, {keys::enter}, cerror_ignore, ignore_at},
      {"all three: Tab order", all_three, {keys::tab, keys::tab, keys::enter}, cerror_fail,
       ignore_at},
      {"all three: Shift-Tab wraps to Cancel", all_three, {keys::shift_tab, keys::enter},
       cerror_fail, ignore_at},
      {"all three: Tab wraps to Ignore", all_three, {keys::tab, keys::tab, keys::tab, keys::enter},
       cerror_ignore, ignore_at},
      {"all three: i", all_three, {keys::tab, ascii_key('i')}, cerror_ignore, ignore_at},
      {"Ignore only: Esc does nothing", cerror_allow_ignore, {keys::esc, keys::enter},
       cerror_ignore, ignore_at},
      {"Ignore only: Tab stays", cerror_allow_ignore, {keys::tab, keys::space}, cerror_ignore,
       ignore_at},
      {"Ignore and Fail: focus on Ignore", cerror_allow_ignore | cerror_allow_fail,
       {keys::tab, keys::enter}, cerror_fail, ignore_at},
      {"Fail only", cerror_allow_fail, {ascii_key('r'), keys::enter}, cerror_fail, cancel_at},
      {"Retry only", cerror_allow_retry, {keys::esc, keys::enter}, cerror_retry, retry_at},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    keyboard.shots.clear();
    for (key_code k : c.script) keys({k});
    EXPECT_EQ(cerror_panel(2, ax_of(c.allowed)), c.answer);
    EXPECT_EQ(keyboard.keys.size(), 0u);
    EXPECT_EQ(first().attr(12, c.first_focus + 1), color_data.menu_highlight_color);
    const bool ignore = c.allowed & cerror_allow_ignore, retry = c.allowed & cerror_allow_retry,
               cancel = c.allowed & cerror_allow_fail;
    EXPECT_EQ(first().text(12, ignore_at + 1, 6) == "Ignore", ignore);
    EXPECT_EQ(first().text(12, retry_at + 1, 5) == "Retry", retry);
    EXPECT_EQ(first().text(12, cancel_at, 6) == "Cancel", cancel);
  }
}

TEST_F(panels_screen, critical_error_beeps_once_and_shows_the_cursor_again) {
  speaker_log().clear();
  const uint64_t start = clock_now_ms();
  keys({keys::enter});
  cerror_panel(11, ax_of(retry_fail));
  ASSERT_EQ(speaker_log().size(), 2u);
  EXPECT_EQ(speaker_log()[0].hz, 100u);
  EXPECT_EQ(speaker_log()[0].at_ms, start);
  EXPECT_EQ(speaker_log()[1].hz, 0u);
  EXPECT_EQ(speaker_log()[1].at_ms, start + 250);
  EXPECT_NE(first().cursor.shape, 0x2000u);

  beep_errors = 0;
  speaker_log().clear();
  keys({keys::enter});
  cerror_panel(11, ax_of(retry_fail));
  EXPECT_TRUE(speaker_log().empty());
  beep_errors = 1;
}

TEST_F(panels_screen, critical_error_with_no_response_stops_the_program) {
#if defined(__SANITIZE_ADDRESS__)
  // The stop never returns, so the panel's records stay allocated for good.
  __lsan::ScopedDisabler keep_the_panel;
#endif
  speaker_log().clear();
  const uint64_t start = clock_now_ms();
  keys({ascii_key('x'), keys::enter});
  EXPECT_THROW(cerror_panel(12, 0), program_stopped);
  // It waited for one key first, with the panel on the screen and the cursor hidden.
  EXPECT_EQ(keyboard.keys.size(), 1u);
  ASSERT_EQ(keyboard.shots.size(), 1u);
  const screen_shot& s = first();
  EXPECT_EQ(s.text(9, 20 + (38 - 18) / 2, 18), "Critical Error #12");
  EXPECT_EQ(s.text(10, 20 + (38 - 17) / 2, 17), "\"General Failure\"");
  EXPECT_EQ(s.text(12, 21, 36), "CANNOT CONTINUE, ERROR UNRECOVERABLE");
  EXPECT_EQ(s.text(13, 21, 36), repeat(' ', 36)) << "no buttons";
  EXPECT_EQ(s.cursor.shape, 0x2000u);
  const std::vector<std::pair<unsigned, uint64_t>> tones = {
      {100, 0},    {0, 250},    {1000, 750}, {0, 850},  {1000, 950}, {0, 1050},
      {1000, 1150}, {0, 1250}, {1000, 1350}, {0, 1450}};
  ASSERT_EQ(speaker_log().size(), tones.size());
  for (size_t i = 0; i < tones.size(); ++i) {
    EXPECT_EQ(speaker_log()[i].hz, tones[i].first) << i;
    EXPECT_EQ(speaker_log()[i].at_ms, start + tones[i].second) << i;
  }
  // Let the harness start clean: the stopped panel never took its dialog down.
  clear_critical_key_list();
  dialog_level = 0;
}

// ---- the screen given back ------------------------------------------------------------------

TEST_F(panels_screen, panels_restore_the_screen_cursor_and_key_list) {
  struct {
    const char* what;
    std::vector<key_code> script;
    void (*run)();
  } cases[] = {
      {"confirmation", {keys::tab, keys::tab, keys::enter, keys::esc},
       [] { confirmation_panel(8, "Channel Table Not Saved.  Are You Sure?"); }},
      {"error", {keys::enter}, [] { error_panel("Write Operation Failed; Channel 199"); }},
      {"long error", {keys::enter}, [] { error_panel(std::string(90, 'L').c_str()); }},
      {"critical error", {keys::tab, keys::enter}, [] { cerror_panel(2, ax_of(all_three)); }},
  };
  for (bool nested : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (nested ? " inside a dialog" : ""));
      const key_code outer_keys[] = {keys::f10, keys::alt_x};
      dialog_handle* outer = nested ? create_dialog(2, 2, 20, 70, "OUTER", outer_keys, 2) : nullptr;
      my_gotoyx(5, 6);
      const screen_copy before;
      for (key_code k : c.script) keys({k});
      c.run();
      EXPECT_TRUE(before.same_cells()) << screen_dump();
      EXPECT_EQ(video_cursor.row, before.cursor.row);
      EXPECT_EQ(video_cursor.col, before.cursor.col);
      EXPECT_EQ(video_cursor.shape, before.cursor.shape);
      EXPECT_EQ(keyboard.keys.size(), 0u);
      if (nested) {
        ASSERT_EQ(critical_key_count, 2);
        EXPECT_EQ(critical_key_list[0], keys::f10);
        EXPECT_EQ(critical_key_list[1], keys::alt_x);
        remove_dialog(outer);
      }
    }
  }
}

// ---- the recorder -------------------------------------------------------------------------

TEST_F(panels_screen, recorder_answers_without_drawing_or_reading_keys) {
  panel_recorder rec;
  rec.answers = {1, 0};
  rec.cerror_answers = {cerror_retry};
  set_panel_recorder(&rec);
  const screen_copy before;
  EXPECT_EQ(confirmation_panel(8, "Blank Channel?"), 1);
  EXPECT_EQ(confirmation_panel(8, "File Exists.  Overwrite?"), 0);
  EXPECT_EQ(confirmation_panel(8, "Channel Table Not Saved.  Are You Sure?"), 0) << "No when empty";
  error_panel("Invalid Frequency");
  EXPECT_EQ(cerror_panel(2, ax_of(retry_fail)), cerror_retry);
  EXPECT_EQ(cerror_panel(10, ax_of(retry_fail)), cerror_fail) << "fail when empty";
  EXPECT_TRUE(before.same_cells());
  EXPECT_EQ(keyboard.keys_read, 0u);
  EXPECT_EQ(keyboard.shots.size(), 0u);
  EXPECT_EQ(rec.questions, (std::vector<std::string>{"Blank Channel?", "File Exists.  Overwrite?",
                                                    "Channel Table Not Saved.  Are You Sure?"}));
  EXPECT_EQ(rec.errors, std::vector<std::string>{"Invalid Frequency"});
  EXPECT_EQ(rec.cerrors, (std::vector<int>{2, 10}));
  // Nothing left to respond with: the stop still stops.
  EXPECT_THROW(cerror_panel(12, 0), program_stopped);
  EXPECT_EQ(rec.cerrors.back(), 12);
}

TEST_F(panels_screen, recorder_that_only_listens_leaves_the_panels_to_the_keys) {
  panel_recorder rec;
  rec.answer_only = false;
  rec.answers = {0};
  set_panel_recorder(&rec);
  keys({keys::enter, keys::enter, keys::tab, keys::enter});
  EXPECT_EQ(confirmation_panel(8, "Blank Channel?"), 1) << "the keys answer, not the list";
  error_panel("Invalid Offset");
  EXPECT_EQ(cerror_panel(2, ax_of(retry_fail)), cerror_fail);
  EXPECT_EQ(keyboard.keys.size(), 0u);
  EXPECT_EQ(rec.questions, std::vector<std::string>{"Blank Channel?"});
  EXPECT_EQ(rec.errors, std::vector<std::string>{"Invalid Offset"});
  EXPECT_EQ(rec.cerrors, std::vector<int>{2});
  EXPECT_EQ(rec.answers.size(), 1u);
}

}  // namespace
