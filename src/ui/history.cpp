// Field histories and the history panel. Entries are only ever added: the array grows by one
// for every new text and lives for the rest of the run.
#include "ui/history.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "ui/button.h"
#include "ui/help_hook.h"
#include "platform/keys.h"
#include "ui/list.h"

// Stores the texts entered in a field and offers them in a dialog. add_history puts a text at the
// front of the array, and history_panel shows that array in a list box above three buttons. The
// panel moves the focus among these four fields, turns a pressed button into the key it stands
// for, and ends on Enter or Esc. The help hook defined here starts out null.
void (*tcua_help)(const char* context) = nullptr;

namespace {

constexpr const char* library = "TALVERN SAA/CUA Library";

// The line number goes into the failure report and tells the two call sites apart.
char* copy_of(const char* text, int line) {
  char* copy = strdup(text);
  if (!copy) tcua_assertfail(library, "HISTORY", line);
  return copy;
}

bool is_key(key_code key, key_code plain, key_code grey) { return key == plain || key == grey; }

}  // namespace

void add_history(_history_data* history, const char* text) {
  if (history->count == 0) {
    history->list = static_cast<char**>(std::malloc(sizeof(char*)));
    if (!history->list) tcua_assertfail(library, "HISTORY", 24);
    history->list[0] = copy_of(text, 25);
    history->max_strlen = int(std::strlen(text));
    history->count = 1;
    return;
  }
  // The test covers the newest entry alone, so an older text can appear twice: adding A to B, A
  // gives A, B, A.
  if (std::strcmp(text, history->list[0]) == 0) return;
  auto* grown = static_cast<char**>(
      std::realloc(history->list, sizeof(char*) * size_t(history->count + 1)));
  if (!grown) tcua_assertfail(library, "HISTORY", 31);
  history->list = grown;
  // The ranges overlap, hence memmove; count is still the old number, which is what has to move.
  std::memmove(grown + 1, grown, sizeof(char*) * size_t(history->count));
  grown[0] = copy_of(text, 33);
  history->max_strlen = std::max(history->max_strlen, int(std::strlen(text)));
  ++history->count;
}

int history_panel(char* buffer, int size, _history_data* history) {
  static const key_code panel_keys[] = {keys::enter, keys::keypad_enter, keys::esc,
                                        keys::f1,    keys::tab,          keys::shift_tab};
  // The lower limit of 32 leaves room for the button row, and an empty history still gets one list
  // row. A longest entry of 40 gives W = 41, a dialog 44 wide at column 17.
  const int W = std::clamp(history->max_strlen + 1, 32, 66);
  const int R = std::clamp(history->count, 1, 14);
  dialog_handle* d = create_dialog((23 - (R + 5)) / 2, (78 - (W + 3)) / 2, R + 5, W + 3,
                                   "HISTORY", panel_keys, 6);
  int start = 1, selected = 1;
  list_handle* list =
      create_list(d, 1, 1, R, W + 1, history->list, history->count, &start, &selected, "");
  const int left = (W - 32) / 2;
  button_handle* ok = create_button(d, R + 2, left + 1, "OK|<ENTER>|");
  button_handle* cancel = create_button(d, R + 2, left + 12, "Cancel|<ESC>|");
  button_handle* help = create_button(d, R + 2, left + 25, "Help|<F1>|");

  int field = 1;
  key_code key;
  for (;;) {
    switch (field) {
      case 1:
        key = dialog_list(list);
        break;
      case 2:
        key = dialog_button(ok);
        // dialog_button reports Enter on a focused button as Space too, so on Cancel it becomes
        // Esc and does not accept.
        if (key == keys::space) key = keys::enter;
        break;
      case 3:
        key = dialog_button(cancel);
        if (key == keys::space) key = keys::esc;
        break;
      default:
        key = dialog_button(help);
        if (key == keys::space) key = keys::f1;
        break;
    }
    if (key == keys::esc || key == keys::enter || key == keys::keypad_enter) break;
    if (key == keys::tab) {
      // Tab runs through the list and the buttons, 4 wrapping to 1; the arrow keys below circle
      // through buttons 2 to 4 and leave the list out.
      field = field % 4 + 1;
    } else if (key == keys::shift_tab) {
      field = field == 1 ? 4 : field - 1;
    } else if (key == keys::f1) {
      push_button(help);
      if (tcua_help) tcua_help("");
      pull_button(help);
    } else if (key == keys::mouse) {
      // The areas stand in field order and count from 0, hence the shifts by one; a negative
      // result leaves the focus where it is.
      const int under = focus_under_click(
          field - 1, {list_area(list), button_area(ok), button_area(cancel), button_area(help)});
      if (under >= 0) field = under + 1;
    } else if (field > 1 && (is_key(key, keys::up, keys::grey_up) ||
                             is_key(key, keys::left, keys::grey_left))) {
      field = field == 2 ? 4 : field - 1;
    } else if (field > 1 && (is_key(key, keys::right, keys::grey_right) ||
                             is_key(key, keys::down, keys::grey_down))) {
      field = field == 4 ? 2 : field + 1;
    }
  }

  int copied = 0;
  if (history->count > 0 && (key == keys::enter || key == keys::keypad_enter)) {
    // dialog_list has written the chosen number back to selected by now.
    const char* entry = history->list[selected - 1];
    // An entry of 14 characters with size 10 is cut to 10, and the null goes to buffer[10]; a
    // negative size counts as 0.
    const size_t n = strnlen(entry, size_t(std::max(size, 0)));
    std::memcpy(buffer, entry, n);
    buffer[n] = '\0';
    copied = 1;
  }

  remove_button(help);
  remove_button(cancel);
  remove_button(ok);
  remove_list(list);
  remove_dialog(d);
  return copied;
}
