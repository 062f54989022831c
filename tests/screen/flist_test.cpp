// File lists: the two-column moves over 30 entries, type-ahead, the empty list, the placeholder,
// the information line and the linked name field.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "shots.h"
#include "ui/flist.h"
#include "platform/keys.h"
#include "ui/string.h"

namespace {

// Entries as the file prompt builds them: the name padded to 12, then size and date.
std::vector<std::string> file_entries(int n) {
  std::vector<std::string> e;
  for (int i = 1; i <= n; ++i) {
    char text[64];
    std::snprintf(text, sizeof text, "F%02d.RMP       %5d  01-02-2024  10:%02d", i, i * 100, i);
    e.push_back(text);
  }
  return e;
}

// Like the file prompt's layout, with a list of 14 rows: dialog at (0, 7); the list at dialog
// (3, 1), 16 high, the information line at dialog (20, 2), the name field at dialog (1, 7).
constexpr int dlg_row = 0, dlg_col = 7;
constexpr int frame_top = dlg_row + 3, frame_left = dlg_col + 1;
constexpr int first_row = frame_top + 1, x = frame_left + 1;  // bar columns x and x + 15
constexpr int info_row = dlg_row + 20, info_col = dlg_col + 2;
constexpr int R = 14;

struct flist_fixture {
  headless_session session;
  recording_backend rec;
  std::vector<key_code> critical{keys::esc, keys::enter, keys::tab};
  std::vector<std::string> entries;
  std::vector<const char*> list;
  char name[81 + 8] = {};
  std::string dir = "/home/op/radio/";
  dialog_handle* d = nullptr;
  string_handle* field = nullptr;
  flist_handle* f = nullptr;

  flist_fixture() { set_screen_backend(&rec); }
  ~flist_fixture() {
    remove_flist(f);
    remove_string(field);
    if (d) remove_dialog(d);
  }
  void open(int count, int& start, int& selected, int field_size = 80) {
    entries = file_entries(std::max(count, 0));
    list = pointers(entries);
    d = create_dialog(dlg_row, dlg_col, 23, 64, "Open", critical.data(), int(critical.size()));
    field = create_string(d, 1, 7, 51, name, field_size, nullptr, nullptr);
    f = create_flist(d, 3, 1, 16, "/home/op/radio/*.*", " 30 Files ", list.data(), count, &start,
                     &selected, 20, 2, 44, dir.c_str(), field);
  }
  void keys(std::initializer_list<uint16_t> codes) {
    for (uint16_t k : codes) rec.keys.push_back(k);
  }
};

TEST(FlistMoves, ThirtyEntriesInFourteenRows) {
  struct {
    const char* name;
    int start, selected;
    std::vector<uint16_t> keys;
    int want_start, want_selected;
  } const cases[] = {
      {"End", 1, 1, {keys::end}, 3, 30},
      {"End Left Right: back to the right column, no scroll",
       1, 1, {keys::end, keys::left, keys::right}, 3, 30},
      {"Right from 29 on the last row", 3, 29, {keys::grey_right}, 3, 30},
      {"Right from 28 scrolls a row", 1, 28, {keys::right}, 3, 29},
      {"Right at the end stays", 3, 30, {keys::right}, 3, 30},
      {"Down", 1, 1, {keys::down}, 1, 3},
      {"Down from 27 scrolls a row", 1, 27, {keys::down}, 3, 29},
      {"Down clamps to the last", 3, 29, {keys::down}, 3, 30},
      {"Up from 2", 1, 2, {keys::up}, 1, 1},
      {"Up from 3 scrolls back", 3, 3, {keys::grey_up}, 1, 1},
      {"Left from 1", 1, 1, {keys::left}, 1, 1},
      {"Left from 3 at the top scrolls back", 3, 3, {keys::left}, 1, 2},
      {"Home", 3, 30, {keys::home}, 1, 1},
      {"PgDn", 1, 1, {keys::pgdn}, 3, 27},
      {"PgDn at the end", 3, 30, {keys::grey_pgdn}, 3, 30},
      {"PgUp from the end", 3, 30, {keys::pgup}, 1, 4},
      {"a key that is no list key", 1, 5, {keys::f5}, 1, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    flist_fixture t;
    int start = c.start, selected = c.selected;
    t.open(30, start, selected);
    for (uint16_t k : c.keys) t.rec.keys.push_back(k);
    t.keys({keys::esc});
    EXPECT_EQ(dialog_flist(t.f), keys::esc);
    EXPECT_EQ(start, c.want_start);
    EXPECT_EQ(selected, c.want_selected);
    // The bar stood on the selected entry when Esc was read.
    const int off = c.want_selected - c.want_start;
    EXPECT_EQ(t.rec.shots.back().cursor.row, first_row + off / 2);
    EXPECT_EQ(t.rec.shots.back().cursor.col, x + (off % 2 ? 15 : 0) + 1);
    // Entries start .. start + 27 fill the view left to right, then down.
    EXPECT_EQ(screen_text(first_row, x + 1, 12), t.entries[size_t(c.want_start - 1)].substr(0, 12));
    const int last = c.want_start + 2 * R - 1;
    EXPECT_EQ(screen_text(first_row + R - 1, x + 16, 12),
              last <= 30 ? t.entries[size_t(last - 1)].substr(0, 12) : std::string(12, ' '));
  }
}

TEST(FlistLooks, SelectedEntryBarAndInformationLine) {
  flist_fixture t;
  int start = 1, selected = 4;  // right column of the second row
  t.open(30, start, selected);
  const auto& cd = color_data;
  EXPECT_EQ(attr_at(first_row + 1, x + 16), cd.checkbox_bold_color);
  EXPECT_EQ(attr_at(first_row + 1, x + 1), cd.not_select_color);
  EXPECT_EQ(screen_text(info_row, info_col, 44), t.entries[3].substr(0, 44) +
                                                     std::string(44 - t.entries[3].size(), ' '));
  EXPECT_EQ(attr_at(info_row, info_col), cd.menu_text_color);
  // Frame, title, footer and scroll bar (30 entries > 28 shown).
  EXPECT_EQ(screen_text(frame_top, frame_left, 1), "\xC9");
  EXPECT_EQ(screen_text(frame_top, frame_left + 30, 1), "\xBB");
  EXPECT_EQ(screen_text(frame_top + 15, frame_left + 1, 10), " 30 Files ");
  EXPECT_EQ(screen_text(first_row, x + 29, 1), "\x18");
  EXPECT_EQ(screen_text(first_row + R - 1, x + 29, 1), "\x19");
  EXPECT_TRUE(screen_row(frame_top).find("/home/op/radio/*.*") != std::string::npos);

  t.keys({keys::esc});
  dialog_flist(t.f);
  const auto& active = t.rec.shots[0];
  auto at = [&](int r, int c) { return active[size_t(r * 80 + c)]; };
  for (int c = x + 15; c < x + 29; ++c)
    EXPECT_EQ(at(first_row + 1, c).attr, cd.menu_highlight_color) << c;
  EXPECT_EQ(at(first_row + 1, x + 14).attr, cd.not_select_color);
  for (int c = frame_left; c <= frame_left + 30; ++c) {
    EXPECT_EQ(at(frame_top, c).attr, cd.checkbox_bold_color) << c;
    EXPECT_EQ(at(frame_top + 15, c).attr, cd.checkbox_bold_color) << c;
  }
  EXPECT_EQ(at(first_row + 5, frame_left).attr, cd.checkbox_bold_color);
  // Afterwards the frame is plain again and the bar gone.
  for (int c = frame_left; c <= frame_left + 30; ++c)
    EXPECT_EQ(attr_at(frame_top, c), cd.not_select_color) << c;
  EXPECT_EQ(attr_at(first_row + 1, x + 15), cd.not_select_color);
  EXPECT_EQ(attr_at(first_row + 1, x + 16), cd.checkbox_bold_color);
}

TEST(FlistTypeAhead, JumpsAndScrolls) {
  struct {
    const char* typed;
    int want_start, want_selected, typed_length;
  } const cases[] = {
      {"F2", 1, 20, 2},
      {"f3", 3, 30, 2},  // 30 - 1 > 26: start 30 - 26 = 4, made odd
      {"F25", 1, 25, 3},
      {"F2x", 1, 20, 2},     // 'x' dropped
      {"F2x5", 1, 25, 3},    // and the next letter is tried after "F2"
      {"Q", 1, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    flist_fixture t;
    int start = 1, selected = 1;
    t.open(30, start, selected);
    for (const char* p = c.typed; *p; ++p) t.rec.keys.push_back(ascii_key(*p));
    t.keys({keys::esc});
    dialog_flist(t.f);
    EXPECT_EQ(start, c.want_start);
    EXPECT_EQ(selected, c.want_selected);
    const int off = c.want_selected - c.want_start;
    EXPECT_EQ(t.rec.shots.back().cursor.col, x + (off % 2 ? 15 : 0) + 1 + c.typed_length);
  }
}

TEST(FlistLinkedField, FollowsTheSelection) {
  flist_fixture t;
  int start = 1, selected = 1;
  t.open(30, start, selected);
  t.keys({keys::right, keys::down, keys::esc});
  dialog_flist(t.f);
  // What the field showed at each key read: directory + the name up to its first blank.
  auto field_text = [&](size_t shot) {
    std::string s;
    for (int c = 0; c < 30; ++c) s += char(t.rec.shots[shot][size_t((dlg_row + 1) * 80 + dlg_col + 7 + c)].ch);
    return s;
  };
  EXPECT_EQ(field_text(0), "/home/op/radio/F01.RMP" + std::string(8, '\xF9'));
  EXPECT_EQ(field_text(1), "/home/op/radio/F02.RMP" + std::string(8, '\xF9'));
  EXPECT_EQ(field_text(2), "/home/op/radio/F04.RMP" + std::string(8, '\xF9'));
  EXPECT_STREQ(t.name, "/home/op/radio/F04.RMP");
  EXPECT_EQ(attr_at(dlg_row + 1, dlg_col + 7), color_data.menu_bold_color);
}

TEST(FlistLinkedField, NeverWritesPastTheFieldsBuffer) {
  flist_fixture t;
  std::memset(t.name, '#', sizeof t.name);
  t.name[18] = '\0';
  int start = 1, selected = 1;
  t.open(30, start, selected, 18);  // room for the directory and three letters of the name
  t.keys({keys::esc});
  dialog_flist(t.f);
  EXPECT_EQ(std::string(t.name), "/home/op/radio/F01");
  EXPECT_EQ(t.name[19], '#');
}

TEST(FlistEmpty, NoFilesFoundAndNothingWrittenBack) {
  flist_fixture t;
  int start = 5, selected = 7;
  t.open(0, start, selected);
  EXPECT_EQ(screen_text(first_row, x, 17), "No Files Found...");
  EXPECT_EQ(attr_at(first_row, x), color_data.not_select_color);
  EXPECT_EQ(screen_text(info_row, info_col, 44), std::string(44, ' '));
  t.keys({keys::home, keys::down, keys::end, ascii_key('F'), keys::tab});
  EXPECT_EQ(dialog_flist(t.f), keys::tab);
  EXPECT_EQ(start, 5);
  EXPECT_EQ(selected, 7);
  EXPECT_EQ(t.rec.shots[0][size_t(first_row * 80 + x)].attr, color_data.checkbox_bold_color);
  EXPECT_EQ(attr_at(first_row, x), color_data.not_select_color);
  EXPECT_STREQ(t.name, "");  // the field was never rewritten
}

TEST(FlistPlaceholder, InvitesToSelectIt) {
  flist_fixture t;
  int start = 1, selected = 1;
  t.open(-1, start, selected);
  EXPECT_EQ(screen_text(first_row, x, 24), "Select this field to get");
  EXPECT_EQ(screen_text(first_row + 1, x, 20), "a directory listing.");
  const std::string top = screen_row(frame_top).substr(frame_left, 31);
  EXPECT_EQ(top, "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD" "Directory List" "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB");
  EXPECT_EQ(attr_at(frame_top, frame_left + 8), color_data.button_color);
}

TEST(FlistHelpLine, DirListHint) {
  {
    flist_fixture t;  // starts the library with help lines off
    is_help_line = 1;
    int start = 1, selected = 1;
    t.open(30, start, selected);
    t.keys({keys::esc});
    dialog_flist(t.f);
    std::string row;
    for (int c = 0; c < 80; ++c) row += char(t.rec.shots[0][size_t(24 * 80 + c)].ch);
    const std::string hint =
        "DIR LIST: Next field<TAB>, Previous<ShftTAB>, Parent dir<CtrlBS>, Select<ENTER>";
    EXPECT_EQ(row, hint + std::string(80 - hint.size(), ' '));
    EXPECT_EQ(t.rec.shots[0][24 * 80].attr, color_data.fkey_numbers_color);
    EXPECT_EQ(t.rec.shots[0][24 * 80 + 12].attr, color_data.fkey_labels_color);
  }  // the dialog gives row 24 back while help lines are still on
  is_help_line = 0;
}

// Mouse scripts on 40 entries (a scroll bar on column x + 29) against the keys they stand for.
TEST(FlistMouse, MouseScriptsDoWhatTheirKeysDo) {
  auto click = [](int r, int c, bool twice = false) {
    std::vector<mouse_event> v = {mouse_press(r, c), mouse_release(r, c)};
    if (twice) v.insert(v.end(), {mouse_press(r, c, true), mouse_release(r, c)});
    return v;
  };
  struct mouse_case {
    const char* what;
    int start, selected;
    std::vector<mouse_event> mouse;
    std::vector<uint16_t> keys;
    key_code key;  // what the visit hands back
    int want_start, want_selected;
  };
  const int bar = x + 29;
  const std::vector<mouse_case> cases = {
      {"the right name of the third row", 1, 1, click(first_row + 2, x + 17),
       {keys::down, keys::down, keys::right}, keys::esc, 1, 6},
      {"the left name's last cell", 1, 4, click(first_row, x + 12), {keys::home}, keys::esc, 1, 1},
      {"a double click is Enter", 1, 1, click(first_row + 1, x + 3, true), {keys::down, keys::enter},
       keys::enter, 1, 3},
      {"the wheel turns three rows", 1, 1, {mouse_wheel(first_row + 3, x + 5, true)},
       {keys::down, keys::down, keys::down}, keys::esc, 1, 7},
      {"the wheel up", 11, 13, {mouse_wheel(first_row + 3, x + 5, false)},
       {keys::up, keys::up, keys::up}, keys::esc, 7, 7},
      {"the bar's down arrow", 1, 27, click(first_row + R - 1, bar), {keys::down}, keys::esc, 3, 29},
      {"the bar's up arrow", 3, 3, click(first_row, bar), {keys::up}, keys::esc, 1, 1},
      {"the track below the thumb", 1, 1, click(first_row + 10, bar), {keys::pgdn}, keys::esc, 13,
       27},
      {"between the columns", 1, 1, click(first_row, x + 14), {}, keys::esc, 1, 1},
      {"the thumb itself", 1, 1, click(first_row + 1, bar), {}, keys::esc, 1, 1},
      {"the track above the thumb", 13, 40, click(first_row + 3, bar), {keys::pgup}, keys::esc, 1,
       14},
  };
  for (const mouse_case& c : cases) {
    SCOPED_TRACE(c.what);
    auto run = [&](bool by_mouse) {
      flist_fixture t;
      int start = c.start, selected = c.selected;
      t.open(40, start, selected);
      if (by_mouse)
        for (const mouse_event& e : c.mouse) t.rec.push_mouse(e);
      else
        for (uint16_t k : c.keys) t.rec.keys.push_back(k);
      if (t.rec.keys.empty() || !(c.key == keys::enter)) t.keys({keys::esc});
      const key_code k = dialog_flist(t.f);
      return std::vector<int>{k, start, selected};
    };
    const std::vector<int> by_keys = run(false), by_mouse = run(true);
    EXPECT_EQ(by_keys, (std::vector<int>{c.key, c.want_start, c.want_selected}));
    EXPECT_EQ(by_mouse, by_keys);
  }
}

TEST(FlistMouse, AClickOutsideEndsTheVisit) {
  flist_fixture t;
  int start = 1, selected = 5;
  t.open(40, start, selected);
  t.rec.push_mouse(mouse_press(first_row + R + 1, x + 3));  // below the frame
  EXPECT_EQ(dialog_flist(t.f), keys::mouse);
  EXPECT_EQ(selected, 5);
}

}  // namespace
