// Modal dialogs: a window plus the cursor, the bottom line and the critical key list in force
// when it opened, all given back when it closes, so dialogs nest strictly.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ui/relayout.h"
#include "ui/window.h"

int dialog_level = 0;

namespace {
void draw_dialog(const window_handle* w, const char* title, int frame_mode) {
  draw_window(w, color_data.menu_border_color, color_data.menu_highlight_color,
              color_data.menu_text_color, title, 1, 3, frame_mode);
}
}  // namespace

dialog_handle* create_dialog(int row, int column, int height, int width, const char* title,
                             const key_code* keys, int key_count, layout_flags layout) {
  auto* d = new (std::nothrow) dialog_handle{};
  if (!d) tcua_assertfail("TALVERN SAA/CUA Library", "DIALOG", 68);
  d->cursor_y = my_wherey();
  d->cursor_x = my_wherex();
  d->cursor_type = my_getcursor();
  // The cursor to go back to is in the window behind this one, and moves with it.
  track_position(&d->cursor_y, &d->cursor_x);
  d->win = create_window(row, column, height, width, color_data.menu_border_color,
                         color_data.menu_highlight_color, color_data.menu_text_color, title, 1, 3,
                         exploding_boxes ? 2 : 1, 0, 1, layout);
  if (dialog_level == 0) insert_status = default_insert_mode;
  ++dialog_level;
  const video_record& v = video_data[video_adapter];
  my_setcursor(insert_status ? v.insert_cursor : v.overwrite_cursor);
  d->save_line = is_help_line ? keep_key_line() : nullptr;
  d->save_critical_key_list = critical_key_list;
  d->save_critical_key_count = critical_key_count;
  set_critical_key_list(keys, key_count);
  return d;
}

void remove_dialog(dialog_handle* d) {
  if (!d) return;
  --dialog_level;
  const video_record& v = video_data[video_adapter];
  if (dialog_level == 0)
    my_setcursor(d->cursor_type);
  else if (d->cursor_type == 0x2000)
    my_setcursor(0x2000);
  else
    my_setcursor(insert_status ? v.insert_cursor : v.overwrite_cursor);
  remove_window(d->win);
  clear_critical_key_list();
  critical_key_list = d->save_critical_key_list;
  critical_key_count = d->save_critical_key_count;
  put_back_key_line(d->save_line);
  untrack_position(&d->cursor_y);
  my_gotoyx(d->cursor_y, d->cursor_x);
  delete d;
}

void place_dialog(dialog_handle* d, const screen_area& at, const char* title) {
  place_window(d->win, at);
  draw_dialog(d->win, title, 1);
}

void put_dialog(dialog_handle* d, int row, int column, const char* text) {
  put_text(d->win->y + row, d->win->x + column, text, color_data.menu_text_color,
           color_data.menu_bold_color);
}

void center_dialog(dialog_handle* d, int row, int from_column, int to_column, const char* text) {
  center_text(d->win->y + row, d->win->x + from_column, to_column - from_column, text,
              color_data.menu_text_color, color_data.menu_bold_color);
}

int printf_dialog(dialog_handle* d, int row, int column, const char* format, ...) {
  char buffer[256];
  va_list ap;
  va_start(ap, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, ap);
  va_end(ap);
  put_dialog(d, row, column, buffer);
  return n;
}

int printf_center_dialog(dialog_handle* d, int row, int from_column, int to_column,
                         const char* format, ...) {
  char buffer[256];
  va_list ap;
  va_start(ap, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, ap);
  va_end(ap);
  int cut = to_column - from_column;
  if (cut >= 0 && cut < int(sizeof buffer) && n > cut) buffer[cut] = '\0';
  center_dialog(d, row, from_column, to_column, buffer);
  return n;
}
