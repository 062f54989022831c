#include <cstdlib>
#include <iterator>

#include "platform/clock.h"
#include "stdpanel/help_hook.h"
#include "stdpanel/panels.h"
#include "ui/button.h"
#include "ui/mouse.h"
#include "platform/keys.h"

namespace {

// Leaving through exit() runs the handlers that give the terminal back to the user.
void exit_with_failure() { std::exit(EXIT_FAILURE); }

const char* const messages[] = {
    "Write Protect",      "Unknown Unit",         "Drive Not Ready",      "Unknown Command",
    "Data Error (Bad CRC)", "Bad Request Length", "Seek Error",           "Unknown Media Type",
    "Sector Not Found",   "Printer Out Of Paper", "Write Fault",          "Read Fault",
    "General Failure",
};
constexpr int message_count = int(std::size(messages));
const char* const no_message = "(no message available)";

void beep_once() {
  sound(100);
  delay_ms(250);
  nosound();
}

// The panel stays on the screen and the program does nothing more: the user reads it, presses a
// key, and the program ends.
[[noreturn]] void stop_unrecoverable(bool wait_for_key) {
  if (wait_for_key) my_getch_any();
  stdpanel_fatal_exit();
  std::exit(EXIT_FAILURE);  // an exit hook that returns still ends the program
}

struct response_button {
  unsigned allow;      // the bit that offers it
  const char* label;
  int column;          // on dialog row 4
  int response;        // what choosing it answers
};
const response_button responses[] = {
    {cerror_allow_ignore, " |I|gnore ", 4, cerror_ignore},
    {cerror_allow_retry, " |R|etry ", 14, cerror_retry},
    {cerror_allow_fail, "Cancel|<ESC>|", 23, cerror_fail},
};

}  // namespace

void (*stdpanel_fatal_exit)() = exit_with_failure;

const char* cerror_message(int code) {
  return code >= 0 && code < message_count ? messages[code] : no_message;
}

int cerror_panel(int code, unsigned ax) {
  const unsigned allowed = (ax >> 8) & (cerror_allow_fail | cerror_allow_retry |
                                        cerror_allow_ignore);
  if (panel_recorder* rec = get_panel_recorder()) {
    rec->cerrors.push_back(code);
    if (rec->answer_only) {
      if (!allowed) stop_unrecoverable(false);
      int answer = cerror_fail;
      if (!rec->cerror_answers.empty()) {
        answer = rec->cerror_answers.front();
        rec->cerror_answers.pop_front();
      }
      return answer;
    }
  }

  key_code critical[5] = {keys::tab, keys::shift_tab};
  int count = 2;
  if (allowed & cerror_allow_fail) critical[count++] = keys::esc;
  if (allowed & cerror_allow_retry) critical[count++] = keys::alt_r;
  if (allowed & cerror_allow_ignore) critical[count++] = keys::alt_i;

  drop_typed_input();
  dialog_handle* d = create_dialog(8, 19, 7, 40, "SYSTEM MESSAGE", critical, count);
  const unsigned cursor = my_getcursor();
  my_setcursor(0x2000);

  printf_center_dialog(d, 1, 1, 39, "Critical Error #%d", code);
  if (code >= 0 && code < message_count)
    printf_center_dialog(d, 2, 1, 39, "\"%s\"", messages[code]);
  else
    printf_center_dialog(d, 2, 1, 39, "%s", no_message);

  if (!allowed) {
    printf_center_dialog(d, 4, 1, 39, "%s", "CANNOT CONTINUE, ERROR UNRECOVERABLE");
    if (beep_errors) {
      beep_once();
      delay_ms(500);
      for (int i = 0; i < 4; ++i) {
        sound(1000);
        delay_ms(100);
        nosound();
        delay_ms(100);
      }
    }
    stop_unrecoverable(true);
  }

  // Only the allowed responses get a button; the focus cycles through them in this order.
  button_handle* buttons[3];
  int responses_of[3];
  int offered = 0;
  for (const response_button& r : responses) {
    if (!(allowed & r.allow)) continue;
    buttons[offered] = create_button(d, 4, r.column, r.label);
    responses_of[offered] = r.response;
    ++offered;
  }

  if (beep_errors) beep_once();
  my_setcursor(cursor);

  int focus = 0;
  int answer = -1;
  while (answer < 0) {
    switch (dialog_button(buttons[focus])) {
      case keys::esc: answer = cerror_fail; break;
      case keys::alt_r: answer = cerror_retry; break;
      case keys::alt_i: answer = cerror_ignore; break;
      case keys::space: answer = responses_of[focus]; break;
      case keys::tab: case keys::grey_right: case keys::grey_down:
        focus = (focus + 1) % offered;
        break;
      case keys::shift_tab: case keys::grey_up: case keys::grey_left:
        focus = (focus + offered - 1) % offered;
        break;
      case keys::mouse: {
        const int under = focus_under_click(
            focus, {button_area(buttons[0]), offered > 1 ? button_area(buttons[1]) : screen_area{},
                    offered > 2 ? button_area(buttons[2]) : screen_area{}});
        if (under >= 0) focus = under;
        break;
      }
      default:  // the keypad arrows and anything else do nothing here
        break;
    }
  }

  for (int i = 0; i < offered; ++i) remove_button(buttons[i]);
  remove_dialog(d);
  return answer;
}
