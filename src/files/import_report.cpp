// The import report panel: a summary line, the report in a list box, OK and Help.
#include "files/import_report.h"

#include <algorithm>
#include <cstdlib>

#include "platform/keys.h"
#include "stdpanel/help_hook.h"
#include "ui/button.h"
#include "ui/list.h"
#include "ui/mouse.h"
#include "ui/window.h"

namespace {

// List rows: 14 at 80 x 25, as many more or fewer as the screen has rows; a longer report scrolls.
int report_rows() { return 14 + row_shift(edge_follows::full); }
// The list takes panel_width - 2 = 76 columns.
constexpr int panel_width = 78;

bool is_key(key_code key, key_code plain, key_code grey) { return key == plain || key == grey; }

}  // namespace

// Runs the panel as its own key loop: the focused field reads the key, then the chain below closes
// the panel, moves the focus or opens the help. The texts are not copied here; items points into
// `lines`, which must stay unchanged until the list is removed.
void import_report_panel(int imported, const std::vector<std::string>& lines) {
  static const key_code panel_keys[] = {keys::enter, keys::keypad_enter, keys::esc,
                                        keys::f1,    keys::tab,          keys::shift_tab};
  std::vector<const char*> items;
  items.reserve(lines.size());
  for (const std::string& l : lines) items.push_back(l.c_str());
  // The cap keeps the conversion from size_t to int in range.
  const int count = int(std::min<size_t>(items.size(), 1u << 30));
  // An empty report still gets one row, and a long one stops at report_rows() and scrolls: 3 lines
  // give 3 rows and a height of 9, 40 lines at 80 x 25 give 14 and 20.
  const int rows = std::clamp(count, 1, report_rows());

  // Centred above the key line, as tall as the report needs.
  const int height = rows + 6;
  dialog_handle* d = create_dialog((key_line_row() - height) / 2,
                                   1 + column_shift(edge_follows::half), height, panel_width,
                                   "IMPORT REPORT", panel_keys, int(std::size(panel_keys)),
                                   layout_fixed);
  printf_dialog(d, 1, 2, "%d line%s imported; left out or changed:", imported,
                imported == 1 ? "" : "s");
  // The list gets the addresses of both, so they have to live as long as it does.
  int start = 1, selected = 1;
  list_handle* list = create_list(d, 2, 1, rows, panel_width - 2, items.data(), count, &start,
                                  &selected, nullptr);
  // At width 78 left is 27, which puts OK at column 27 and Help at 40.
  const int left = (panel_width - 23) / 2;
  button_handle* ok = create_button(d, rows + 3, left, "OK|<ENTER>|");
  button_handle* help = create_button(d, rows + 3, left + 13, "Help|<F1>|");

  screen_element* key_line = get_screen(key_line_row(), 0, 1, screen_cols);
  put_area(key_line_row(), 0, 1, screen_cols, 3, ' ', color_data.menu_text_color);
  put_text(key_line_row(), 0, " |F1| Help  |Tab| Next Field  |Shift-Tab| Previous Field",
           color_data.menu_text_color, color_data.menu_bold_color);

  // The order here is the Tab order, and field_count is the modulus that wraps it.
  enum { list_field, ok_field, help_field, field_count };
  int field = list_field;
  for (;;) {
    key_code key;
    if (field == list_field) {
      key = dialog_list(list);
    } else if (field == ok_field) {
      key = dialog_button(ok);
      // Space on OK is turned into Enter so that the test below the branches closes the panel.
      if (key == keys::space) key = keys::enter;
    } else {
      key = dialog_button(help);
      if (key == keys::space) key = keys::f1;
    }
    if (key == keys::esc || key == keys::enter || key == keys::keypad_enter) break;
    if (key == keys::tab) {
      field = (field + 1) % field_count;
    } else if (key == keys::shift_tab) {
      // Adding field_count - 1 steps back without going negative: from the list, (0 + 2) % 3 is 2,
      // the Help button.
      field = (field + field_count - 1) % field_count;
    } else if (key == keys::f1) {
      push_button(help);
      // The help hook may be null; F1 then only pushes and releases the button.
      if (stdpanel_help) stdpanel_help("IMPORT_REPORT");
      pull_button(help);
    } else if (key == keys::mouse) {
      // A click on another field takes the focus there, and that field then takes the click.
      const int under =
          focus_under_click(field, {list_area(list), button_area(ok), button_area(help)});
      if (under >= 0) field = under;
    } else if (field != list_field && (is_key(key, keys::left, keys::grey_left) ||
                                       is_key(key, keys::right, keys::grey_right) ||
                                       is_key(key, keys::up, keys::grey_up) ||
                                       is_key(key, keys::down, keys::grey_down))) {
      // With two buttons, each arrow key means the other one; Tab leads back to the list.
      field = field == ok_field ? help_field : ok_field;  // the two buttons
    }
  }

  // The key line is put back from the copy taken before the loop, then the controls go before the
  // dialog they were created on.
  put_screen(key_line, key_line_row(), 0, 1, screen_cols);
  std::free(key_line);
  remove_button(help);
  remove_button(ok);
  remove_list(list);
  remove_dialog(d);
}
