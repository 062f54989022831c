// Buttons on the headless screen: the four looks, and which keys end a focus visit with what.
#include "ui/button.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "harness.h"
#include "platform/keys.h"

namespace {

// A dialog whose window starts at (5, 10), so a button at dialog (5, 10) stands at screen (10, 20).
struct button_screen : ::testing::Test {
  headless_session session;
  // Null means no dialog is open. A test that removes the dialog itself must set this back to
  // null, or TearDown would remove it a second time.
  dialog_handle* dialog = nullptr;

  // The critical keys are handed over when the dialog is created, so a test has to choose them
  // before it makes its button. Without an argument the dialog gets none.
  void open(std::vector<key_code> critical = {}) {
    dialog = create_dialog(5, 10, 12, 50, "T", critical.data(), int(critical.size()));
  }
  void TearDown() override {
    if (dialog) remove_dialog(dialog);
  }
};

// The label's cells with the attribute each should have: bar segments in `hot`, the rest in `plain`.
void expect_label(int row, int col, const char* label, uint8_t plain, uint8_t hot) {
  // Each bar flips this state and takes up no screen column. For "OK|<ENTER>|" at column 20, O and
  // K are checked in `plain` at 20 and 21, then the seven cells of <ENTER> in `hot` at 22 to 28.
  bool in_hot = false;
  for (const char* p = label; *p; ++p) {
    if (*p == '|') {
      in_hot = !in_hot;
      continue;
    }
    EXPECT_EQ(screen_text(row, col, 1), std::string(1, *p)) << "column " << col;
    EXPECT_EQ(attr_at(row, col), in_hot ? hot : plain) << "column " << col;
    ++col;
  }
}

TEST_F(button_screen, at_rest_label_and_half_block_shadow) {
  // `len` is the visible width without the bars: "OK|<ENTER>|" gives 2 + 7 = 9. The shadow checks
  // are computed from it, so a new label needs a correct count of its own.
  struct {
    const char* label;
    int len;
  } cases[] = {{"OK|<ENTER>|", 9}, {" |Y|es ", 5}, {"Cancel|<ESC>|", 11}, {"Help|<F1>|", 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    open();
    button_handle* b = create_button(dialog, 5, 10, c.label);
    // The button holds screen positions, not dialog ones: row 5 + 5 = 10 and column 10 + 10 = 20.
    EXPECT_EQ(b->y, 10);
    EXPECT_EQ(b->x, 20);
    expect_label(10, 20, c.label, color_data.button_color, color_data.button_key_color);
    // In code page 437 \xDC is the lower half block and \xDF the upper one. For a 9-wide label the
    // right shadow cell is column 29, and the lower part runs from 21 to 29 on the next row.
    EXPECT_EQ(screen_text(10, 20 + c.len, 1), "\xDC");
    EXPECT_EQ(attr_at(10, 20 + c.len), color_data.button_shadow_color);
    EXPECT_EQ(screen_text(11, 21, c.len), std::string(c.len, '\xDF'));
    for (int col = 21; col <= 20 + c.len; ++col)
      EXPECT_EQ(attr_at(11, col), color_data.button_shadow_color);
    // The shadow is offset: the cell under the label's first column and the ones past its end
    // stay dialog interior.
    EXPECT_EQ(screen_text(11, 20, 1), " ");
    EXPECT_EQ(attr_at(11, 20), color_data.menu_text_color);
    EXPECT_EQ(screen_text(10, 21 + c.len, 1), " ");
    EXPECT_EQ(screen_text(11, 21 + c.len, 1), " ");
    remove_button(b);
    remove_dialog(dialog);
    dialog = nullptr;
  }
}

TEST_F(button_screen, pressed_moves_onto_its_shadow_and_pulling_restores_rest) {
  open();
  button_handle* b = create_button(dialog, 5, 10, "OK|<ENTER>|");
  // The whole 25 by 80 buffer is kept, so the comparison after pulling also catches a stray change
  // outside the button.
  screen_element at_rest[25 * 80];
  std::memcpy(at_rest, video_buffer, sizeof at_rest);

  push_button(b);
  EXPECT_EQ(screen_text(10, 20, 1), " ");
  EXPECT_EQ(attr_at(10, 20), color_data.menu_text_color);
  // The moved label covers columns 21 to 29, including the cell that held the right shadow. The
  // same colour is passed twice because the key part loses its own colour while pressed.
  expect_label(10, 21, "OK|<ENTER>|", color_data.menu_highlight_color,
               color_data.menu_highlight_color);
  EXPECT_EQ(screen_text(11, 21, 9), std::string(9, ' '));
  for (int col = 21; col <= 29; ++col) EXPECT_EQ(attr_at(11, col), color_data.menu_text_color);
  EXPECT_EQ(screen_text(10, 30, 1), " ") << "nothing drawn past the moved label";

  pull_button(b);
  EXPECT_EQ(std::memcmp(at_rest, video_buffer, sizeof at_rest), 0) << screen_dump();
  remove_button(b);
}

TEST_F(button_screen, greyed_label_keeps_its_shadow) {
  open();
  button_handle* b = create_button(dialog, 5, 10, "Cancel|<ESC>|");
  skip_button(b);
  expect_label(10, 20, "Cancel|<ESC>|", color_data.menu_skip_color, color_data.menu_skip_color);
  // The label is 11 cells wide, so the right shadow stands at 20 + 11 = 31.
  EXPECT_EQ(screen_text(10, 31, 1), "\xDC");
  EXPECT_EQ(screen_text(11, 21, 11), std::string(11, '\xDF'));
  remove_button(b);
}

TEST_F(button_screen, focused_while_waiting_then_at_rest_again) {
  // Esc is critical here so that it can end the second visit below.
  open({keys::esc});
  button_handle* b = create_button(dialog, 5, 10, "OK|<ENTER>|");
  // With no keys scripted the visit stops inside its key wait, showing the focused look.
  EXPECT_THROW(dialog_button(b), script_exhausted);
  expect_label(10, 20, "OK|<ENTER>|", color_data.menu_highlight_color,
               color_data.menu_highlight_color);
  // The shadow is still in place, which tells the focused look from the pressed one.
  EXPECT_EQ(screen_text(10, 29, 1), "\xDC");
  EXPECT_EQ(video_cursor.row, 10);
  EXPECT_EQ(video_cursor.col, 20);

  // The same button is visited again after the exception cut the first visit short, and it must be
  // back in its resting colours once Esc ends this one.
  session.keys({keys::esc});
  EXPECT_EQ(dialog_button(b), keys::esc);
  expect_label(10, 20, "OK|<ENTER>|", color_data.button_color, color_data.button_key_color);
  remove_button(b);
}

TEST_F(button_screen, keys_that_end_a_visit) {
  // A key that should be ignored is followed by one that ends the visit. With Tab critical and the
  // script {esc, tab}, a result of Tab shows that Esc did not end it.
  struct {
    const char* what;
    std::vector<key_code> critical;
    std::vector<key_code> script;
    // This can differ from the key typed: both Enters are reported as Space, and 'y' or 'Y' as
    // Alt-Y when Alt-Y is critical.
    key_code result;
  } cases[] = {
      {"Enter is a press", {}, {keys::enter}, keys::space},
      {"keypad Enter is a press", {}, {keys::keypad_enter}, keys::space},
      {"Space is a press", {}, {keys::space}, keys::space},
      {"Esc not critical is ignored", {keys::tab}, {keys::esc, keys::tab}, keys::tab},
      {"Esc critical ends", {keys::esc}, {keys::esc}, keys::esc},
      {"grey Up is the button's own", {}, {keys::grey_up}, keys::grey_up},
      {"Up", {}, {keys::up}, keys::up},
      {"grey Down", {}, {keys::grey_down}, keys::grey_down},
      {"Down", {}, {keys::down}, keys::down},
      {"grey Left", {}, {keys::grey_left}, keys::grey_left},
      {"Left", {}, {keys::left}, keys::left},
      {"grey Right", {}, {keys::grey_right}, keys::grey_right},
      {"Right", {}, {keys::right}, keys::right},
      {"y counts as Alt-Y", {keys::alt_y}, {ascii_key('y')}, keys::alt_y},
      {"Y counts as Alt-Y", {keys::alt_y}, {ascii_key('Y')}, keys::alt_y},
      {"a letter not critical is ignored", {keys::alt_y}, {ascii_key('x'), ascii_key('y')},
       keys::alt_y},
      {"Alt-Y itself", {keys::alt_y}, {keys::alt_y}, keys::alt_y},
      {"F1 not critical is ignored", {}, {keys::f1, keys::left}, keys::left},
      {"F1 critical ends", {keys::f1}, {keys::f1}, keys::f1},
      {"a digit is no letter", {keys::alt_1}, {ascii_key('1'), keys::space}, keys::space},
      {"Tab critical", {keys::tab}, {keys::tab}, keys::tab},
      {"Shift-Tab not critical is ignored", {}, {keys::shift_tab, keys::enter}, keys::space},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    open(c.critical);
    button_handle* b = create_button(dialog, 5, 10, "OK|<ENTER>|");
    for (key_code k : c.script) session.keys({k});
    EXPECT_EQ(dialog_button(b), c.result);
    // A key left over would mean that the visit ended too early.
    EXPECT_EQ(session.keys_left(), 0u);
    remove_button(b);
    remove_dialog(dialog);
    dialog = nullptr;
  }
}

TEST_F(button_screen, help_line_while_focused_and_restored_with_the_dialog) {
  // The bottom row gets known contents before the dialog opens, because these are what must come
  // back when it is removed.
  for (int c = 0; c < 80; ++c) put_char(24, c, 'k', 0x07);
  is_help_line = 1;
  open({keys::esc});
  button_handle* b = create_button(dialog, 5, 10, "OK|<ENTER>|");
  EXPECT_THROW(dialog_button(b), script_exhausted);
  const std::string hint = "BUTTON: Next field<TAB>, Previous<ShftTAB>, Select<Spacebar>";
  EXPECT_EQ(screen_text(24, 0, int(hint.size())), hint);
  // The first colour covers "BUTTON:", columns 0 to 6; the label colour starts at column 7.
  EXPECT_EQ(attr_at(24, 0), color_data.fkey_numbers_color);
  EXPECT_EQ(attr_at(24, 6), color_data.fkey_numbers_color);
  EXPECT_EQ(attr_at(24, 7), color_data.fkey_labels_color);
  // The hint is 60 characters long, so the other 20 columns must be blank, with no 'k' left over.
  EXPECT_EQ(screen_text(24, int(hint.size()), 80 - int(hint.size())),
            std::string(80 - hint.size(), ' '));
  EXPECT_EQ(attr_at(24, 79), color_data.fkey_labels_color);
  remove_button(b);
  // Removed here and not in TearDown, since the restored row is checked right after.
  remove_dialog(dialog);
  dialog = nullptr;
  EXPECT_EQ(screen_row(24), std::string(80, 'k'));
  // The flag is global and would otherwise carry over into later tests.
  is_help_line = 0;
}

TEST_F(button_screen, no_help_line_when_help_lines_are_off) {
  for (int c = 0; c < 80; ++c) put_char(24, c, 'k', 0x07);
  is_help_line = 0;
  open();
  button_handle* b = create_button(dialog, 5, 10, "OK|<ENTER>|");
  session.keys({keys::space});
  dialog_button(b);
  // The dialog is still open at this point, so the intact row is not the result of removing it.
  EXPECT_EQ(screen_row(24), std::string(80, 'k'));
  remove_button(b);
}

}  // namespace
