// Radio-button sets on the headless screen: drawing, the mark following the focus, wrapping, and
// which keys end a visit.
#include "ui/radio.h"

#include <gtest/gtest.h>

#include <vector>

#include "harness.h"
#include "platform/keys.h"

namespace {

// Three choices in a column; the set's top-left is dialog (2, 3), the dialog at (4, 10), so the
// choices' "( )" stand at screen rows 6, 7, 8 from column 13.
radio_handle three[] = {{1, 1, "|L|ow"}, {2, 1, "|M|edium"}, {3, 1, "|H|igh"}};
constexpr int top = 6, left = 13;

// The fixture owns `selected` and lends its address to the set, so a test sees the widget's moves
// in it and can also change it behind the widget's back. It counts from 1, while `expect_choice`
// counts from 0.
struct radio_screen : ::testing::Test {
  headless_session session;
  dialog_handle* dialog = nullptr;
  radioset_handle* set = nullptr;
  int selected = 1;

  void open(int start, std::vector<key_code> critical = {}) {
    selected = start;
    dialog = create_dialog(4, 10, 10, 40, "T", critical.data(), int(critical.size()));
    // The area is 4 rows by 16 columns for only three choices, which leaves a spare row for
    // checking the background.
    set = create_radioset(dialog, 2, 3, 4, 16, three, 3, &selected);
  }
  // Takes the set down before the dialog it was created in. Clearing `dialog` is what tells
  // TearDown that nothing is left to remove.
  void close() {
    remove_radioset(set);
    remove_dialog(dialog);
    set = nullptr;
    dialog = nullptr;
  }
  // Covers tests that end with the dialog still open, including those where dialog_radioset was
  // left by an exception.
  void TearDown() override {
    if (dialog) close();
  }
};

// Choice i (0-based) drawn with `frame` over "( )", its label in `label` and hot letter in `hot`.
void expect_choice(int i, bool marked, uint8_t frame, uint8_t label) {
  const int r = top + i;
  EXPECT_EQ(screen_text(r, left, 3), marked ? "(\x07)" : "( )") << "choice " << i + 1;
  for (int c = left; c < left + 3; ++c) EXPECT_EQ(attr_at(r, c), frame) << "choice " << i + 1;
  // The label starts one blank after "( )", so its hot letter is at column 13 + 4 = 17. Its colour
  // is expected to be the same with or without the focus.
  EXPECT_EQ(attr_at(r, left + 4), color_data.checkbox_bold_color) << "hot letter " << i + 1;
  // One cell past the hot letter, so this samples the label's ordinary colour.
  EXPECT_EQ(attr_at(r, left + 5), label) << "label " << i + 1;
}

// No visit is made here, so this checks what creating the dialog and the set draws by itself.
TEST_F(radio_screen, drawn_at_rest_with_the_mark_on_the_selected_choice) {
  open(2);
  const uint8_t rest = color_data.not_select_color;
  expect_choice(0, false, rest, rest);
  expect_choice(1, true, rest, rest);
  expect_choice(2, false, rest, rest);
  EXPECT_EQ(screen_text(top + 1, left + 4, 6), "Medium");
  // The whole area of the set is blanked in the set's colour, the fourth row included.
  EXPECT_EQ(screen_text(top + 3, left, 16), std::string(16, ' '));
  EXPECT_EQ(attr_at(top + 3, left), rest);
  EXPECT_EQ(attr_at(top + 3, left + 15), rest);
  // The set covers columns 13 to 28; column 29 must still have the dialog's colour.
  EXPECT_EQ(attr_at(top + 3, left + 16), color_data.menu_text_color) << "past the set's width";
}

TEST_F(radio_screen, marked_choice_has_the_focus_and_the_cursor_on_its_mark) {
  open(3, {keys::tab});
  session.keys({keys::down});
  // The script holds no critical key, so the visit asks for another key and throws. That freezes
  // the screen in mid-visit; a normal return would have put the choices back at rest.
  EXPECT_THROW(dialog_radioset(set), script_exhausted);
  // Down moved the mark from 3 round to 1, and the focus went with it.
  const uint8_t rest = color_data.not_select_color, focus = color_data.select_color;
  expect_choice(0, true, focus, focus);
  expect_choice(1, false, rest, rest);
  expect_choice(2, false, rest, rest);
  EXPECT_EQ(video_cursor.row, top);
  EXPECT_EQ(video_cursor.col, left + 1);
}

// Each case runs one visit from `start` and checks both the key returned and the final selection.
// In "several moves", three Spaces go 1, 2, 3, 1 and Up then wraps back to 3.
TEST_F(radio_screen, moves_wrap_and_critical_keys_end_the_visit) {
  struct {
    const char* what;
    int start;
    std::vector<key_code> critical;
    std::vector<key_code> script;
    key_code result;
    int selected;
  } cases[] = {
      {"Space past the last wraps to the first", 3, {keys::tab}, {keys::space, keys::tab},
       keys::tab, 1},
      {"Up before the first wraps to the last", 1, {keys::tab}, {keys::up, keys::tab}, keys::tab,
       3},
      {"grey Up", 2, {keys::tab}, {keys::grey_up, keys::tab}, keys::tab, 1},
      {"Left", 1, {keys::tab}, {keys::left, keys::tab}, keys::tab, 3},
      {"grey Left", 3, {keys::tab}, {keys::grey_left, keys::tab}, keys::tab, 2},
      {"Right", 1, {keys::tab}, {keys::right, keys::tab}, keys::tab, 2},
      {"grey Right", 3, {keys::tab}, {keys::grey_right, keys::tab}, keys::tab, 1},
      {"Down", 2, {keys::tab}, {keys::down, keys::tab}, keys::tab, 3},
      {"grey Down", 1, {keys::tab}, {keys::grey_down, keys::tab}, keys::tab, 2},
      {"several moves", 1, {keys::tab}, {keys::space, keys::space, keys::space, keys::up, keys::tab},
       keys::tab, 3},
      {"Tab returns at once, mark unchanged", 2, {keys::tab}, {keys::tab}, keys::tab, 2},
      {"critical Down moves and then returns", 1, {keys::tab, keys::down}, {keys::down},
       keys::down, 2},
      {"critical Space moves and then returns", 3, {keys::space}, {keys::space}, keys::space, 1},
      {"critical grey Up moves and then returns", 1, {keys::grey_up}, {keys::grey_up},
       keys::grey_up, 3},
      {"a letter counts as its Alt key", 2, {keys::alt_h}, {ascii_key('h')}, keys::alt_h, 2},
      {"a letter not critical is ignored", 2, {keys::tab}, {ascii_key('q'), keys::tab}, keys::tab,
       2},
      {"Enter not critical is ignored", 1, {keys::esc}, {keys::enter, keys::esc}, keys::esc, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    open(c.start, c.critical);
    // Keys are queued one by one because the script is a vector; this relies on each call adding
    // to the queue.
    for (key_code k : c.script) session.keys({k});
    EXPECT_EQ(dialog_radioset(set), c.result);
    EXPECT_EQ(selected, c.selected);
    // An empty queue shows that the visit did not return before the last scripted key.
    EXPECT_EQ(session.keys_left(), 0u);
    // Leaving, every choice is at rest and the mark is where the selection says.
    const uint8_t rest = color_data.not_select_color;
    for (int i = 0; i < 3; ++i) expect_choice(i, i + 1 == c.selected, rest, rest);
    // The next `open` overwrites both handles, so each case has to remove its own.
    close();
  }
}

TEST_F(radio_screen, caller_changes_the_selection_between_visits) {
  open(1, {keys::tab});
  session.keys({keys::tab});
  dialog_radioset(set);
  selected = 3;
  session.keys({keys::down, keys::tab});
  EXPECT_EQ(dialog_radioset(set), keys::tab);
  // Down from the caller's 3 wraps to 1. A set still working from the first visit's 1 would have
  // moved to 2.
  EXPECT_EQ(selected, 1);
}

// Valid selections are 1 to 3. From 0 or 7 a forward move enters at the first choice and a
// backward move at the last, whichever side the number lies on.
TEST_F(radio_screen, selection_outside_the_set_marks_nothing_until_moved) {
  struct {
    int start;
    key_code move;
    int selected;
  } cases[] = {{0, keys::space, 1}, {0, keys::up, 3}, {7, keys::down, 1}, {7, keys::left, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    open(c.start, {keys::tab});
    const uint8_t rest = color_data.not_select_color;
    for (int i = 0; i < 3; ++i) expect_choice(i, false, rest, rest);
    session.keys({c.move, keys::tab});
    EXPECT_EQ(dialog_radioset(set), keys::tab);
    EXPECT_EQ(selected, c.selected);
    close();
  }
}

TEST_F(radio_screen, help_line_names_the_widget_and_its_keys) {
  is_help_line = 1;
  open(1, {keys::tab});
  // With no keys queued, the visit throws at its first read, leaving the help line on the screen
  // to be examined.
  EXPECT_THROW(dialog_radioset(set), script_exhausted);
  const std::string hint =
      "RADIO BUTTON: Next field<TAB>, Previous<ShftTAB>, Next selection<Spacebar> <\x18\x19>";
  EXPECT_EQ(screen_text(24, 0, int(hint.size())), hint);
  // Column 12 is the colon ending "RADIO BUTTON:", the last cell in the title's colour; the
  // labels' colour starts at column 13 and runs to the screen's edge.
  EXPECT_EQ(attr_at(24, 12), color_data.fkey_numbers_color);
  EXPECT_EQ(attr_at(24, 13), color_data.fkey_labels_color);
  EXPECT_EQ(attr_at(24, 79), color_data.fkey_labels_color);
  close();
  // The flag is global and would carry over into later tests. A failed EXPECT does not leave the
  // function, so this reset is still reached.
  is_help_line = 0;
}

}  // namespace
