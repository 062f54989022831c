// List boxes and boxed lists: paging over the 200 channel rows, type-ahead, the empty and the
// not-loaded list, the prefix carried from creation, critical list keys, the active and rest
// looks, and what a one-row move changes on the screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "harness.h"
#include "shots.h"
#include "platform/keys.h"
#include "ui/list.h"
#include "ui/xlist.h"

namespace {

// A shot is one flat array, row after row. With 80 columns, row 3 and column 12 give index 252.
// The indices are not checked, so callers must stay on the screen.
screen_element cell(const screen_shot& shot, int row, int col) {
  return shot[size_t(row * screen_cols + col)];
}

// Scroll bar arrows show the bar's colours swapped.
uint8_t arrow_attr(uint8_t a) { return uint8_t(((a & 7) << 4) | ((a & 0x70) >> 4)); }

// The leading zeros matter for type-ahead: "15" cannot match "015", so the first item it finds is
// 150. The longest text is 30 characters, which leaves 16 blank columns in a text area of 46.
std::vector<std::string> numbered_items(int n) {
  std::vector<std::string> items;
  for (int i = 1; i <= n; ++i) {
    char text[48];
    std::snprintf(text, sizeof text, "%03d  146.5200  +0.6000  tone %d", i, i % 7);
    items.push_back(text);
  }
  return items;
}

// A dialog like the main window's, with the channel list at dialog row 2, column 1, 9 rows of
// 48 columns: items on screen rows 3..11, pointer column 11, text from column 12, scroll bar 58.
constexpr int dialog_row = 1, dialog_col = 10;
// Places in the dialog count from its corner: row 1 + 2 = 3 and column 10 + 1 = 11.
constexpr int first_row = dialog_row + 2, pointer_col = dialog_col + 1, text_col = pointer_col + 1;
// The list width of 48 is one pointer column, 46 text columns and one bar column, so the bar is at
// 12 + 46 = 58.
constexpr int text_width = 46, bar_col = text_col + text_width, rows = 9;

// Holds one dialog with one list and the backend that feeds it keys and records the screens. A
// test opens the list, queues keys that finish with a critical one, runs the visit, and then looks
// at the shots and at its own start and selected.
struct list_fixture {
  headless_session session;
  recording_backend rec;
  // The keys that end a visit. They are handed over when the dialog is created, so a test that
  // wants other keys must change them before open().
  std::vector<key_code> critical{keys::esc, keys::enter, keys::tab};
  dialog_handle* d = nullptr;
  list_handle* l = nullptr;

  // The session is declared first and so is already set up when rec becomes the screen backend.
  // From here on keys must be queued in rec, not in the session.
  list_fixture() { set_screen_backend(&rec); }
  ~list_fixture() {
    // The list is removed before the dialog it was created in.
    remove_list(l);
    if (d) remove_dialog(d);
  }
  // The count is separate from the items so that a test can pass 0 for an empty list or -1 for one
  // that is not loaded. Creation alone may already change start and selected, when a prefix is
  // given.
  void open(const std::vector<const char*>& items, int count, int& start, int& selected,
            const char* prefix = nullptr, int width = 48) {
    d = create_dialog(dialog_row, dialog_col, 14, 60, "CHANNELS", critical.data(),
                      int(critical.size()));
    l = create_list(d, 2, 1, rows, width, items.data(), count, &start, &selected, prefix);
  }
  // Adds to the end of the queue, so several calls before one visit form a single script.
  void keys(std::initializer_list<uint16_t> codes) {
    for (uint16_t k : codes) rec.keys.push_back(k);
  }
  void type(const std::string& text) {
    for (char c : text) rec.keys.push_back(ascii_key(c));
  }
};

// Each case starts at item 1 with a new fixture, plays its keys and then compares the numbers as
// well as the nine rows drawn. The grey keys are mixed in because they must move the list just as
// the plain ones do.
TEST(ListPaging, TwoHundredRowsInNine) {
  struct {
    const char* name;
    std::vector<uint16_t> keys;
    // Both count from 1. End puts item 200 on the last row, so the view starts at 200 - 8 = 192.
    // PgDn and PgUp move by eight: 1, 9, 17 going down, and 192 to 184 going up from the end. Two
    // Ups after two PgDns scroll one row each, from 17 to 15.
    int start, selected;
  } const cases[] = {
      {"End", {keys::end}, 192, 200},
      {"End PgUp", {keys::end, keys::pgup}, 184, 192},
      {"End Home", {keys::end, keys::home}, 1, 1},
      {"grey End PgUp", {keys::grey_end, keys::grey_pgup}, 184, 192},
      {"PgDn", {keys::pgdn}, 9, 9},
      {"PgDn twice", {keys::grey_pgdn, keys::pgdn}, 17, 17},
      {"End PgDn stays", {keys::end, keys::pgdn}, 192, 200},
      {"End Down stays", {keys::end, keys::down}, 192, 200},
      {"Up at the top", {keys::up, keys::grey_up}, 1, 1},
      {"PgUp at the top", {keys::pgup}, 1, 1},
      {"Down inside the view", {keys::down, keys::down}, 1, 3},
      {"Down past the last row scrolls one",
       {keys::down, keys::down, keys::down, keys::down, keys::down, keys::down, keys::down,
        keys::down, keys::grey_down},
       2, 10},
      {"Up past the first row scrolls one", {keys::pgdn, keys::pgdn, keys::up, keys::up}, 15, 15},
      {"keys that are no list keys", {keys::f5, keys::backspace, keys::left}, 1, 1},
  };
  auto items = numbered_items(200);
  auto list = pointers(items);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fixture for each case, so no typed text, shots or leftover keys carry over from the
    // one before.
    list_fixture f;
    int start = 1, selected = 1;
    f.open(list, 200, start, selected);
    for (uint16_t k : c.keys) f.rec.keys.push_back(k);
    f.keys({keys::esc});
    EXPECT_EQ(dialog_list(f.l), keys::esc);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(selected, c.selected);
    // The rows shown are start .. start + 8, the pointer on the selected one.
    for (int i = 0; i < rows; ++i) {
      // Item numbers count from 1 and the vector from 0, hence the - 1. The expected text is
      // filled with blanks to the full width, so leftovers from a longer row would be caught. The
      // fill length is an unsigned subtraction and needs items of at most 46 characters.
      EXPECT_EQ(screen_text(first_row + i, text_col, text_width),
                items[size_t(c.start - 1 + i)].substr(0, text_width) +
                    std::string(text_width - items[size_t(c.start - 1 + i)].size(), ' '));
      // The selected row shows the pointer in this column; the other rows show the frame's
      // vertical line there.
      EXPECT_EQ(screen_text(first_row + i, pointer_col, 1),
                c.start + i == c.selected ? "\x10" : "\xB3");
    }
  }
}

// Looks at the same list three times: after creation, during the visit through the recorded shot,
// and after the visit. Item 3 is selected throughout, so it is the row with index 2.
TEST(ListLooks, ActiveAndRest) {
  list_fixture f;
  auto items = numbered_items(200);
  auto list = pointers(items);
  int start = 1, selected = 3;
  f.open(list, 200, start, selected);
  const auto& cd = color_data;
  // At rest after creation.
  EXPECT_EQ(screen_text(first_row + 2, pointer_col, 1), "\x10");
  // At rest the selected row keeps a colour of its own in both the pointer and text columns, so
  // the selection can be seen without the focus.
  EXPECT_EQ(attr_at(first_row + 2, pointer_col), cd.checkbox_bold_color);
  EXPECT_EQ(attr_at(first_row + 2, text_col), cd.checkbox_bold_color);
  EXPECT_EQ(attr_at(first_row, text_col), cd.not_select_color);
  EXPECT_EQ(attr_at(first_row, pointer_col), cd.not_select_color);
  EXPECT_EQ(screen_text(first_row, bar_col, 1), "\x18");
  EXPECT_EQ(screen_text(first_row + rows - 1, bar_col, 1), "\x19");
  EXPECT_EQ(screen_text(first_row + 1, bar_col, 1), "\xB2");  // 3 of 200: first track row

  f.keys({keys::esc});
  dialog_list(f.l);
  // One key was read, so there is one shot, and it shows the screen before that key took effect.
  ASSERT_EQ(f.rec.shots.size(), 1u);
  const auto& active = f.rec.shots[0];
  for (int i = 0; i < rows; ++i) {
    // While the list is active its pointer column lights up in all nine rows, and the selected row
    // has the highlight on top of that.
    const uint8_t want = i == 2 ? cd.menu_highlight_color : cd.checkbox_bold_color;
    EXPECT_EQ(cell(active, first_row + i, pointer_col).attr, want) << i;
  }
  // The highlight runs from the pointer column to the last text column and stops before the scroll
  // bar.
  for (int c = pointer_col; c < bar_col; ++c)
    EXPECT_EQ(cell(active, first_row + 2, c).attr, cd.menu_highlight_color) << c;
  EXPECT_EQ(cell(active, first_row + 2, bar_col).attr, cd.checkbox_bold_color);
  EXPECT_EQ(cell(active, first_row + 4, bar_col).attr, cd.checkbox_bold_color);
  // The text of rows that are not selected keeps its rest colour even while the list is active.
  EXPECT_EQ(cell(active, first_row + 4, text_col).attr, cd.not_select_color);
  EXPECT_EQ(f.rec.shots[0].cursor.row, first_row + 2);
  // Nothing has been typed, so the cursor stands on the first letter of the selected item.
  EXPECT_EQ(f.rec.shots[0].cursor.col, text_col);

  // Back at rest.
  for (int i = 0; i < rows; ++i) {
    // The selected row goes back from the highlight to its rest colour, and the bar loses its
    // active colour too. Only the two arrow cells at the ends of the bar have swapped colours.
    const uint8_t want = i == 2 ? cd.checkbox_bold_color : cd.not_select_color;
    EXPECT_EQ(attr_at(first_row + i, pointer_col), want) << i;
    EXPECT_EQ(attr_at(first_row + i, text_col), want) << i;
    EXPECT_EQ(attr_at(first_row + i, bar_col),
              i == 0 || i == rows - 1 ? arrow_attr(cd.not_select_color) : cd.not_select_color)
        << i;
  }
}

TEST(ListLooks, NoScrollBarWhenEverythingFits) {
  list_fixture f;
  auto items = numbered_items(5);
  auto list = pointers(items);
  int start = 1, selected = 1;
  f.open(list, 5, start, selected);
  // Five items fit into nine rows, so the bar column shows the plain frame line from top to
  // bottom, without arrows or thumb.
  for (int i = 0; i < rows; ++i) EXPECT_EQ(screen_text(first_row + i, bar_col, 1), "\xB3") << i;
  // Rows past the last item are left blank (the window's inside).
  EXPECT_EQ(screen_text(first_row + 5, text_col, text_width), std::string(text_width, ' '));
}

// Compares each shot with the one before it, cell by cell, to show that a move redraws no more
// than it has to.
TEST(ListMove, OneRowChangesOnlyTheTwoRowsAndTheThumb) {
  list_fixture f;
  auto items = numbered_items(200);
  auto list = pointers(items);
  int start = 1, selected = 1;
  f.open(list, 200, start, selected);
  // Selections 1 -> 2 -> 3 -> 4 -> 5 inside the view; the thumb moves from 8 of 200 onwards.
  f.keys({keys::down, keys::down, keys::down, keys::down, keys::esc});
  dialog_list(f.l);
  // The first shot is the screen before any key, and one more follows each Down. Shot k therefore
  // shows the list after k moves.
  ASSERT_EQ(f.rec.shots.size(), 5u);
  for (size_t k = 1; k < f.rec.shots.size(); ++k) {
    const auto& before = f.rec.shots[k - 1];
    const auto& after = f.rec.shots[k];
    // Step 1 goes from screen row 3 to 4 and step 4 from 6 to 7. The view does not scroll in
    // between, so rows and items stay in step.
    const int old_row = first_row + int(k) - 1, new_row = old_row + 1;
    int changed = 0;
    for (int r = 0; r < screen_rows; ++r)
      for (int c = 0; c < screen_cols; ++c) {
        const screen_element a = cell(before, r, c), b = cell(after, r, c);
        if (a.ch == b.ch && a.attr == b.attr) continue;
        ++changed;
        // A cell may change only in the old or new row, from the pointer column to the last text
        // column, or anywhere in the bar column.
        const bool in_rows = (r == old_row || r == new_row) && c >= pointer_col && c < bar_col;
        EXPECT_TRUE(in_rows || c == bar_col) << "step " << k << " cell " << r << "," << c;
      }
    // Both rows change in every cell: highlight off and on, the pointer moves.
    EXPECT_GE(changed, 2 * (text_width + 1)) << k;
    // Two rows of 47 cells make 94. The thumb can add two more, the cell it leaves and the one it
    // enters, so 96 is the limit.
    EXPECT_LE(changed, 2 * (text_width + 1) + 2) << k;
  }
}

TEST(ListTypeAhead, ApplesAndBananas) {
  struct {
    // A letter is kept only if some item starts with the text typed so far plus that letter, in
    // upper or lower case. "ap" stays on Apple, "apr" goes to apricot, and "aprx" leaves both
    // selection and text alone. After "ap" and Down, 'b' is a first letter again and finds Banana;
    // with "ap" still in front it would find nothing.
    std::vector<uint16_t> keys;
    int selected;
    int typed;  // length of the type-ahead text: the cursor's offset into the item
  } const cases[] = {
      {{ascii_key('a')}, 1, 1},
      {{ascii_key('a'), ascii_key('p')}, 1, 2},
      {{ascii_key('a'), ascii_key('p'), ascii_key('r')}, 2, 3},
      {{ascii_key('a'), ascii_key('p'), ascii_key('r'), ascii_key('x')}, 2, 3},
      // The 'x' was dropped: the next letter is tried after "apr".
      {{ascii_key('a'), ascii_key('p'), ascii_key('r'), ascii_key('x'), ascii_key('i')}, 2, 4},
      {{ascii_key('B')}, 3, 1},
      {{ascii_key('A'), ascii_key('P'), ascii_key('R')}, 2, 3},
      {{ascii_key('z')}, 1, 0},
      // A navigation key starts the type-ahead afresh.
      {{ascii_key('a'), ascii_key('p'), keys::down, ascii_key('b')}, 3, 1},
      {{ascii_key('b'), keys::home}, 1, 0},
  };
  std::vector<const char*> list{"Apple", "apricot", "Banana"};
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    list_fixture f;
    int start = 1, selected = 1;
    f.open(list, 3, start, selected);
    for (uint16_t k : cases[i].keys) f.rec.keys.push_back(k);
    f.keys({keys::esc});
    dialog_list(f.l);
    EXPECT_EQ(selected, cases[i].selected);
    // The last shot is taken before Esc, with all the typing done. Three items never scroll, so
    // the row follows directly from the selected number.
    EXPECT_EQ(f.rec.shots.back().cursor.row, first_row + cases[i].selected - 1);
    EXPECT_EQ(f.rec.shots.back().cursor.col, text_col + cases[i].typed);
  }
}

TEST(ListTypeAhead, TypedTextNeverOutgrowsTheTextWidth) {
  // Width 6: four text columns, so at most three typed characters count; later ones replace
  // the last.
  std::vector<const char*> list{"abcdefgh", "abcx"};
  list_fixture f;
  int start = 1, selected = 1;
  f.open(list, 2, start, selected, nullptr, 6);
  f.type("abcdef");
  f.keys({keys::esc});
  dialog_list(f.l);
  // Offset 3 is the last of the four text columns, so the cursor stays inside the list however
  // much is typed.
  EXPECT_EQ(f.rec.shots.back().cursor.col, text_col + 3);
  EXPECT_EQ(selected, 1);
  // Only a fourth letter tells the two items apart. 'd' matches the first item, then 'x' is tried
  // in place of 'd' and not after it, which finds "abcx".
  f.type("abcdx");  // "abcd", then "abcx"
  f.keys({keys::esc});
  dialog_list(f.l);
  EXPECT_EQ(selected, 2);
  EXPECT_EQ(f.rec.shots.back().cursor.col, text_col + 3);
}

TEST(ListTypeAhead, MatchBelowTheViewScrollsItToTheLastRow) {
  list_fixture f;
  auto items = numbered_items(200);
  auto list = pointers(items);
  int start = 1, selected = 1;
  f.open(list, 200, start, selected);
  // No number below 150 starts with "15". Item 150 goes on the last of the nine rows, so the view
  // starts at 150 - 8 = 142.
  f.type("15");
  f.keys({keys::esc});
  dialog_list(f.l);
  EXPECT_EQ(selected, 150);
  EXPECT_EQ(start, 142);
  // And above it: back up to item 3 puts it on the last row as well.
  f.type("003");
  f.keys({keys::esc});
  dialog_list(f.l);
  EXPECT_EQ(selected, 3);
  // Fewer than eight items come before item 3, so the view begins at item 1 and the match is on
  // the third row.
  EXPECT_EQ(start, 1);
}

TEST(ListEmpty, ShowsNoneAvailableAndChangesNothing) {
  list_fixture f;
  std::vector<const char*> list;
  // Numbers that no list of zero items could produce, so a write to either of them would show.
  int start = 3, selected = 4;
  f.open(list, 0, start, selected);
  EXPECT_EQ(screen_text(first_row, text_col, 16), "(none available)");
  EXPECT_EQ(attr_at(first_row, text_col), color_data.checkbox_bold_color);
  // The first four keys must do nothing on an empty list. Tab is in the critical set and ends the
  // visit.
  f.keys({keys::home, keys::down, ascii_key('a'), keys::end, keys::tab});
  EXPECT_EQ(dialog_list(f.l), keys::tab);
  EXPECT_EQ(start, 3);
  EXPECT_EQ(selected, 4);
  // The line of text takes the highlight like a selected item for the whole visit and goes back to
  // its rest colour afterwards.
  for (const auto& shot : f.rec.shots)
    EXPECT_EQ(cell(shot, first_row, text_col).attr, color_data.menu_highlight_color);
  EXPECT_EQ(attr_at(first_row, text_col), color_data.checkbox_bold_color);
}

TEST(ListNotLoaded, HidesTheCursorAndShowsNothing) {
  list_fixture f;
  std::vector<const char*> list;
  int start = 1, selected = 1;
  // A count of -1 means not loaded. Unlike a count of 0 it shows no "(none available)" text.
  f.open(list, -1, start, selected);
  EXPECT_EQ(screen_text(first_row, text_col, text_width), std::string(text_width, ' '));
  f.keys({keys::down, keys::end, keys::pgdn, ascii_key('a'), keys::esc});
  EXPECT_EQ(dialog_list(f.l), keys::esc);
  // The cursor is hidden in every shot, and the insert cursor of the current adapter is back once
  // the visit has ended.
  for (const auto& s : f.rec.shots) EXPECT_EQ(s.cursor.shape, 0x2000u);
  EXPECT_EQ(video_cursor.shape, video_data[video_adapter].insert_cursor);
  // Nothing to select: the numbers stay valid item numbers.
  EXPECT_EQ(start, 1);
  EXPECT_EQ(selected, 1);
  EXPECT_EQ(screen_text(first_row, text_col, text_width), std::string(text_width, ' '));
}

TEST(ListPrefix, CreationPrefixCarriesIntoTheFirstVisitOnly) {
  std::vector<const char*> list{"Apple", "apricot", "Banana"};
  list_fixture f;
  int start = 1, selected = 1;
  f.open(list, 3, start, selected, "aprz");  // "apr" matches, 'z' stops the search
  // The search runs during creation, before any visit, so the selection has already moved.
  EXPECT_EQ(selected, 2);
  // view_x holds the length of the text matched so far, here the 3 of "apr". The visit uses it as
  // the cursor's offset and leaves it at 0.
  EXPECT_EQ(f.l->view_x, 3);
  f.type("i");  // "apri" still apricot
  f.keys({keys::esc});
  dialog_list(f.l);
  EXPECT_EQ(f.rec.shots[0].cursor.col, text_col + 3);
  EXPECT_EQ(f.rec.shots[1].cursor.col, text_col + 4);
  EXPECT_EQ(selected, 2);
  EXPECT_EQ(f.l->view_x, 0);

  // Cleared so that shot 0 is the first screen of the second visit.
  f.rec.shots.clear();
  f.type("b");  // starts from nothing: Banana
  f.keys({keys::esc});
  dialog_list(f.l);
  EXPECT_EQ(f.rec.shots[0].cursor.col, text_col);
  // This shows that "apr" is gone: "aprb" would match nothing and leave the selection on item 2.
  EXPECT_EQ(selected, 3);
}

TEST(ListPrefix, CreationPrefixScrollsTheMatchIntoView) {
  auto items = numbered_items(200);
  auto list = pointers(items);
  list_fixture f;
  int start = 1, selected = 1;
  f.open(list, 200, start, selected, "120");
  EXPECT_EQ(selected, 120);
  // The match is put on the last of nine rows during creation: 120 - 8 = 112.
  EXPECT_EQ(start, 112);
  // The literal is split because a hex escape takes in all the hex digits that follow it, and
  // "120" would become part of the \x10.
  EXPECT_EQ(screen_text(first_row + 8, pointer_col, 4), "\x10" "120");
  // Thumb: 120 of 200 over a track of 7 rows.
  EXPECT_EQ(screen_text(first_row + 1 + 4, bar_col, 1), "\xB2");
}

TEST(ListCritical, CriticalListKeyIsAppliedThenEndsTheVisit) {
  list_fixture f;
  // Set before open(), which passes the keys to the dialog. Down and grey End are also list keys,
  // so both meanings have to work on one key press.
  f.critical = {keys::esc, keys::down, keys::grey_end};
  auto items = numbered_items(200);
  auto list = pointers(items);
  int start = 1, selected = 1;
  f.open(list, 200, start, selected);
  f.keys({keys::down});
  // No Esc is queued here. The Down must move the selection and end the visit by itself.
  EXPECT_EQ(dialog_list(f.l), keys::down);
  EXPECT_EQ(selected, 2);
  f.keys({keys::grey_end});
  EXPECT_EQ(dialog_list(f.l), keys::grey_end);
  EXPECT_EQ(selected, 200);
  EXPECT_EQ(start, 192);
  // Each visit read exactly one key, so nothing is left over.
  EXPECT_EQ(f.rec.keys.size(), 0u);
}

TEST(ListHelpLine, ShownOnlyWhenHelpLinesAreOn) {
  for (int16_t on : {0, 1}) {
    list_fixture f;  // starts the library with help lines off
    // Must come after the fixture, whose start of the library turns the flag off again.
    is_help_line = on;
    std::vector<const char*> list{"one", "two"};
    int start = 1, selected = 1;
    f.open(list, 2, start, selected);
    f.keys({keys::esc});
    dialog_list(f.l);
    const auto& shot = f.rec.shots[0];
    std::string row;
    // Gathers screen row 24 from the shot, because the line is checked as it looked during the
    // visit.
    for (int c = 0; c < 80; ++c) row += char(cell(shot, 24, c).ch);
    if (on) {
      const std::string hint =
          "LIST BOX: Next field<TAB>, Previous<ShftTAB>, \x18\x19<PgUp><PgDn><Home><End>";
      EXPECT_EQ(row, hint + std::string(80 - hint.size(), ' '));
      EXPECT_EQ(cell(shot, 24, 0).attr, color_data.fkey_numbers_color);
      // "LIST BOX: " is ten characters, so column 10 is the first letter of the hint proper, where
      // the label colour must already apply.
      EXPECT_EQ(cell(shot, 24, 10).attr, color_data.fkey_labels_color);
      EXPECT_EQ(cell(shot, 24, 79).attr, color_data.fkey_labels_color);
    } else {
      // With the flag off nothing is written to the row, and its cells still hold character 0.
      EXPECT_EQ(row, std::string(80, '\0'));
    }
  }
  // The flag is global and outlives the fixture, so it is put back for the tests that follow.
  is_help_line = 0;
}

TEST(Xlist, FrameLightsUpWhileFocusedAndTitleComesBack) {
  list_fixture f;
  std::vector<const char*> list{"../", "src/", "tests/", "/", "~/"};
  int start = 1, selected = 1;
  // Dialog and list are created by hand because open() makes only plain lists. They are stored in
  // the fixture so that its destructor removes them.
  f.d = create_dialog(2, 7, 19, 64, "FILE", f.critical.data(), int(f.critical.size()));
  f.l = create_xlist(f.d, 3, 34, 14, 15, "|D|irectories", list.data(), 5, &start, &selected,
                     nullptr);
  // Dialog corner plus list position gives the frame's screen place: top 5 and left 41. With 14
  // rows and 15 columns the last ones are 18 and 55.
  const int top = 2 + 3, left = 7 + 34, bottom = top + 13, right = left + 14;
  const auto& cd = color_data;
  // The bars in the title take no column, so "Di" follows the corner directly. The literal is
  // split because D is a hex digit and would extend the escape.
  EXPECT_EQ(screen_text(top, left, 3), "\xDA" "Di");
  EXPECT_EQ(screen_text(top, right, 1), "\xBF");
  EXPECT_EQ(screen_text(bottom, left, 2), "\xC0\xC4");
  EXPECT_EQ(attr_at(top, left + 1), cd.checkbox_bold_color);  // the marked letter
  EXPECT_EQ(attr_at(top, left + 2), cd.not_select_color);
  // The pointer stands in the frame's left column, so the items begin one column further right.
  EXPECT_EQ(screen_text(top + 1, left, 4), "\x10../");
  // Copies the top edge before the visit. The marked letter gives it more than one colour, so a
  // single value would not do for the comparison at the end.
  std::vector<screen_element> title_before(video_buffer + top * 80 + left,
                                           video_buffer + top * 80 + right + 1);

  f.keys({keys::down, keys::esc});
  EXPECT_EQ(dialog_xlist(f.l), keys::esc);
  EXPECT_EQ(selected, 2);
  const auto& active = f.rec.shots[0];
  // With the focus, the top and bottom edges are one colour from corner to corner, and the marked
  // letter no longer stands out.
  for (int c = left; c <= right; ++c) {
    EXPECT_EQ(cell(active, top, c).attr, cd.checkbox_bold_color) << c;
    EXPECT_EQ(cell(active, bottom, c).attr, cd.checkbox_bold_color) << c;
  }
  for (int c = left; c <= right; ++c) {
    // Each cell of the title must get back its own colour, the marked letter included.
    EXPECT_EQ(video_buffer[top * 80 + c].attr, title_before[size_t(c - left)].attr) << c;
    EXPECT_EQ(attr_at(bottom, c), cd.not_select_color) << c;
  }
}

}  // namespace
