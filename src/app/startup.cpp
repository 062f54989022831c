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
  put_area(row, 0, 1, 80, 3, ' ', color_data.menu_text_color);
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
  fill_row(24);
  put_text(24, 0, key_line_text, color_data.menu_text_color, color_data.menu_bold_color);
}

void heading() {
  const uint8_t a = color_data.menu_highlight_color;
  window_handle* w = create_window(15, 17, 8, 44, a, a, a, "", 0, 2, 1, 1, 0);
  remove_window(w);  // destructive: the drawing stays
  put_char(16, 18, 0x09, a);
  put_char(16, 59, 0x09, a);
  put_char(21, 18, 0x09, a);
  put_char(21, 59, 0x09, a);
  put_text(16, 26, "EEPROM Programmer Software", a, a);
  put_text(17, 27, "For EEPROM Writer MBT-5", a, a);
  put_text(19, 28, "Version 6.0 (QV-318)", a, a);
  put_text(21, 20, notice_line, a, a);
}

void status() {
  load_config(default_dir("RMP.CFG"));
  draw_status_box();
  update_status();
}

void run_program(const char* file) {
  screen_element* saved = get_screen(0, 0, 25, 80);
  int cursor_row = my_wherey(), cursor_col = my_wherex();
  unsigned cursor_shape = my_getcursor();

  put_area(0, 0, 25, 80, 3, 0xB0, background_attr());
  display_menu_bar();
  display_status_line();
  heading();
  status();

  run_app(file);

  put_screen(saved, 0, 0, 25, 80);
  std::free(saved);
  my_gotoyx(cursor_row, cursor_col);
  my_setcursor(cursor_shape);
}
