// The import report panel: a summary line, the report in a list box, OK and Help.
#include "files/import_report.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "platform/keys.h"
#include "stdpanel/help_hook.h"
#include "ui/relayout.h"
#include "ui/button.h"
#include "ui/list.h"
#include "ui/mouse.h"
#include "ui/window.h"

namespace {

// List rows: 14 at 80 x 25, as many more or fewer as the screen has rows; a longer report scrolls.
int report_rows() { return 14 + row_shift(edge_follows::full); }
// 78 columns at 80 x 25; on a wider screen as wide as the longest line needs, up to the screen's
// width less a column each side.
constexpr int least_width = 78;

// How far a line's continuation rows are indented.
constexpr size_t continued = 2;

bool is_key(key_code key, key_code plain, key_code grey) { return key == plain || key == grey; }

}  // namespace

std::vector<std::string> wrapped_report(const std::vector<std::string>& lines, size_t width) {
  std::vector<std::string> rows;
  rows.reserve(lines.size());
  if (width <= continued + 1) width = continued + 2;
  for (const std::string& line : lines) {
    std::string_view rest = line;
    size_t room = width;
    std::string indent;
    for (;;) {
      if (rest.size() <= room) {
        rows.push_back(indent + std::string(rest));
        break;
      }
      // At the last blank that fits, or hard at the edge in a word longer than the row.
      size_t cut = rest.rfind(' ', room);
      if (cut == std::string_view::npos || cut == 0) cut = room;
      std::string_view row = rest.substr(0, cut);
      while (!row.empty() && row.back() == ' ') row.remove_suffix(1);
      rows.push_back(indent + std::string(row));
      rest.remove_prefix(cut);
      while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
      if (rest.empty()) break;
      indent.assign(continued, ' ');
      room = width - continued;
    }
  }
  return rows;
}

void import_report_panel(int imported, const std::vector<std::string>& lines) {
  static const key_code panel_keys[] = {keys::enter, keys::keypad_enter, keys::esc,
                                        keys::f1,    keys::tab,          keys::shift_tab};
  size_t longest = 0;
  for (const std::string& l : lines) longest = std::max(longest, l.size());
  // The list's text is four columns narrower than the panel: the frame, the list's side column
  // and its scroll bar.
  const int panel_width =
      std::max(least_width, std::min(screen_cols - 2, int(std::min<size_t>(longest, 1000)) + 4));
  // Every word of a line stays in sight: a line wider than the list goes on, indented, below.
  const std::vector<std::string> shown = wrapped_report(lines, size_t(panel_width - 4));
  std::vector<const char*> items;
  items.reserve(shown.size());
  for (const std::string& l : shown) items.push_back(l.c_str());
  const int count = int(std::min<size_t>(items.size(), 1u << 30));
  const int rows = std::clamp(count, 1, report_rows());

  // Centred above the key line, as tall as the report needs.
  const int height = rows + 6;
  // Given as its place at 80 x 25 less the centring, so that a new screen size keeps it centred.
  const int row = (key_line_row() - height) / 2, column = (screen_cols - panel_width) / 2;
  dialog_handle* d = create_dialog(row - row_shift(edge_follows::half),
                                   column - column_shift(edge_follows::half), height, panel_width,
                                   "IMPORT REPORT", panel_keys, int(std::size(panel_keys)),
                                   layout_centred);
  printf_dialog(d, 1, 2, "%d line%s imported; left out or changed:", imported,
                imported == 1 ? "" : "s");
  int start = 1, selected = 1;
  list_handle* list = create_list(d, 2, 1, rows, panel_width - 2, items.data(), count, &start,
                                  &selected, nullptr);
  const int left = (panel_width - 23) / 2;
  button_handle* ok = create_button(d, rows + 3, left, "OK|<ENTER>|");
  button_handle* help = create_button(d, rows + 3, left + 13, "Help|<F1>|");

  kept_key_line* key_line = keep_key_line();
  put_area(key_line_row(), 0, 1, screen_cols, 3, ' ', color_data.menu_text_color);
  put_text(key_line_row(), 0, " |F1| Help  |Tab| Next Field  |Shift-Tab| Previous Field",
           color_data.menu_text_color, color_data.menu_bold_color);

  enum { list_field, ok_field, help_field, field_count };
  int field = list_field;
  for (;;) {
    key_code key;
    if (field == list_field) {
      key = dialog_list(list);
    } else if (field == ok_field) {
      key = dialog_button(ok);
      if (key == keys::space) key = keys::enter;
    } else {
      key = dialog_button(help);
      if (key == keys::space) key = keys::f1;
    }
    if (key == keys::esc || key == keys::enter || key == keys::keypad_enter) break;
    if (key == keys::tab) {
      field = (field + 1) % field_count;
    } else if (key == keys::shift_tab) {
      field = (field + field_count - 1) % field_count;
    } else if (key == keys::f1) {
      push_button(help);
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
      field = field == ok_field ? help_field : ok_field;  // the two buttons
    }
  }

  put_back_key_line(key_line);
  remove_button(help);
  remove_button(ok);
  remove_list(list);
  remove_dialog(d);
}
