#include "app/startup.h"

#include <cstdlib>

#include "app/main_window.h"
#include "model/config.h"
#include "model/status_box.h"
#include "platform/progdir.h"
#include "ui/window.h"

namespace {
const char menu_bar_text[] = "  |F|ile  |R|adio  |O|ptions  |H|elp";
// The Enter key is drawn as the three CP437 characters of a bent arrow.
const char key_line_text[] =
    " |F1| Help  |F2| Save  |F3| Open  |Del| Blank Channel  |\x11\xC4\xD9| Edit  |Alt-X| Exit  "
    "|F10| Menu";
const char notice_line[] = "   (C) Tarvos. All rights reserved.   ";  // 38 characters
static_assert(sizeof notice_line - 1 == 38);

void fill_row(int row) {
  put_area(row, 0, 1, screen_cols, 3, ' ', color_data.menu_text_color);
}

// The light-shade background takes the highlight colour with foreground and background swapped,
// without intensity and blink.
uint8_t background_attr() {
  uint8_t a = color_data.menu_highlight_color;
  return uint8_t(((a & 0x70) >> 4) | ((a & 0x07) << 4));
}
}  // namespace

void display_menu_bar() {
  fill_row(0);
  put_text(0, 0, menu_bar_text, color_data.menu_text_color, color_data.menu_bold_color);
}

void display_status_line() {
  fill_row(key_line_row());
  put_text(key_line_row(), 0, key_line_text, color_data.menu_text_color, color_data.menu_bold_color);
}

void heading() {
  const uint8_t a = color_data.menu_highlight_color;
  window_handle* w = create_window(15, 17, 8, 44, a, a, a, "", 0, 2, 1, 1, 0,
                                   layout_bottom_centred);
  // The box keeps its place above the key line, centred across the screen.
  const int y = row_shift(layout_bottom_centred.top) , x = column_shift(layout_bottom_centred.left);
  remove_window(w);  // destructive: the drawing stays
  put_char(16 + y, 18 + x, 0x09, a);
  put_char(16 + y, 59 + x, 0x09, a);
  put_char(21 + y, 18 + x, 0x09, a);
  put_char(21 + y, 59 + x, 0x09, a);
  put_text(16 + y, 26 + x, "EEPROM Programmer Software", a, a);
  put_text(17 + y, 27 + x, "For EEPROM Writer MBT-5", a, a);
  put_text(19 + y, 28 + x, "Version 6.0 (QV-318)", a, a);
  put_text(21 + y, 20 + x, notice_line, a, a);
}

void paint_main_screen() {
  put_area(0, 0, screen_rows, screen_cols, 3, 0xB0, background_attr());
  display_menu_bar();
  display_status_line();
  heading();
  draw_status_box();
  update_status();
}

void status() {
  load_config(default_dir("RMP.CFG"));
  draw_status_box();
  update_status();
}

void run_program(const char* file) {
  const int saved_rows = screen_rows, saved_cols = screen_cols;
  screen_element* saved = get_screen(0, 0, saved_rows, saved_cols);
  int cursor_row = my_wherey(), cursor_col = my_wherex();
  unsigned cursor_shape = my_getcursor();

  // The screen takes the terminal's size; a terminal smaller than the least keeps the size the
  // screen has (the notice shows) until it is enlarged.
  int rows, cols;
  if (platform_wanted_screen_size(rows, cols) && (rows != screen_rows || cols != screen_cols))
    set_screen_size(rows, cols);
  put_area(0, 0, screen_rows, screen_cols, 3, 0xB0, background_attr());
  display_menu_bar();
  display_status_line();
  heading();
  status();

  run_app(file);

  if (screen_rows != saved_rows || screen_cols != saved_cols)
    set_screen_size(saved_rows, saved_cols);
  put_screen(saved, 0, 0, saved_rows, saved_cols);
  std::free(saved);
  my_gotoyx(cursor_row, cursor_col);
  my_setcursor(cursor_shape);
}
