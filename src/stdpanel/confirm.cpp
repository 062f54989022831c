/*
 * Asks a yes-or-no question and returns 1 for yes and 0 for no or Esc. The dialog is sized to the
 * message, then a loop moves the focus over three buttons, runs help on request and ends on one of
 * the three answering keys. A panel recorder notes the question first and, in its answer-only
 * mode, replies from its queue without drawing.
 */
#include <iterator>
#include <new>
#include <string>

#include "stdpanel/help_hook.h"
#include "stdpanel/panels.h"
#include "ui/button.h"
#include "platform/keys.h"

// May stay null; help requests then do nothing.
void (*stdpanel_help)(const char* context) = nullptr;

namespace {

const char* const library_name = "Standard Panel Library";
constexpr int widest = 68;  // longest message shown; longer ones are cut
constexpr int narrowest = 25;

bool is_previous_key(key_code key) {
  return key == keys::shift_tab || key == keys::up || key == keys::grey_up || key == keys::left ||
         key == keys::grey_left;
}

bool is_next_key(key_code key) {
  return key == keys::tab || key == keys::right || key == keys::grey_right || key == keys::down ||
         key == keys::grey_down;
}

void show_help(const char* message) {
  if (!stdpanel_help) return;
  std::string context;
  try {
    // The hook gets the whole message behind the prefix, not the copy cut for the screen: "Quit?"
    // becomes "CONFIRM%Quit?".
    context = std::string("CONFIRM%") + message;
  } catch (const std::bad_alloc&) {
    tcua_assertfail(library_name, "CONFIRM", __LINE__);
  }
  stdpanel_help(context.c_str());
}

}  // namespace

int confirmation_panel(int row, const char* message) {
  if (panel_recorder* rec = get_panel_recorder()) {
    rec->questions.emplace_back(message);
    if (rec->answer_only) {
      // An empty queue means no.
      int answer = 0;
      if (!rec->answers.empty()) {
        answer = rec->answers.front();
        rec->answers.pop_front();
      }
      return answer ? 1 : 0;
    }
  }

  std::string copy;
  try {
    copy = message;
  } catch (const std::bad_alloc&) {
    tcua_assertfail(library_name, "CONFIRM", __LINE__);
  }
  // Two extra columns leave room around the text. A message of 40 characters gives w = 42, hence a
  // dialog 44 wide at column 18; one of 10 is widened to 25.
  int w = int(copy.size()) + 2;
  if (w < narrowest) w = narrowest;
  if (w > widest) {
    w = widest;
    copy.resize(widest);
  }

  static const key_code critical[] = {keys::esc,       keys::f1,    keys::tab,
                                      keys::shift_tab, keys::alt_y, keys::alt_n};
  dialog_handle* d = create_dialog(row, (80 - (w + 2)) / 2, 6, w + 2, "CONFIRMATION", critical,
                                   int(std::size(critical)));
  center_dialog(d, 1, 1, w, copy.c_str());

  // Yes, No, Help: a press of each counts as the key it stands for.
  const int c = (w - 21) / 2;
  // The row of buttons is centred by `c`: the narrowest dialog, w = 25, has c = 2 and buttons at
  // columns 3, 10 and 16.
  button_handle* buttons[3] = {create_button(d, 3, c + 1, " |Y|es "),
                               create_button(d, 3, c + 8, " |N|o "),
                               create_button(d, 3, c + 14, "Help|<F1>|")};
  static const key_code press_means[3] = {keys::alt_y, keys::alt_n, keys::f1};
  button_handle* const help = buttons[2];

  int focus = 0;
  key_code key;
  do {
    key = dialog_button(buttons[focus]);
    // Translated before the tests below, so that Space on a button takes the same path as its key,
    // including the end of the loop.
    if (key == keys::space) key = press_means[focus];
    if (is_previous_key(key)) {
      // Adding 2 modulo 3 steps back one without going negative: 0 becomes 2.
      focus = (focus + 2) % 3;
    } else if (is_next_key(key)) {
      focus = (focus + 1) % 3;
    } else if (key == keys::f1) {
      push_button(help);
      show_help(message);
      pull_button(help);
    } else if (key == keys::mouse) {
      const int under = focus_under_click(
          focus, {button_area(buttons[0]), button_area(buttons[1]), button_area(buttons[2])});
      // A negative result leaves the focus where it was.
      if (under >= 0) focus = under;
    }
  } while (key != keys::esc && key != keys::alt_y && key != keys::alt_n);

  for (button_handle* b : buttons) remove_button(b);
  remove_dialog(d);
  return key == keys::alt_y ? 1 : 0;
}
