#include "model/status_box.h"

#include <cstdio>

#include "model/settings.h"
#include "ui/window.h"

namespace {
std::string adapter_label;  // the I2C adapter chosen on the command line; empty: LPTn
}

void set_status_adapter(const std::string& label) { adapter_label = label; }

void draw_status_box() {
  window_handle* w = create_window(5, 55, 5, 24, color_data.menu_border_color,
                                   color_data.menu_border_color, color_data.menu_text_color,
                                   "STATUS", 1, 1, 1, 1, 0);
  remove_window(w);  // destructive: the drawing stays
  put_text(6, 56, "Printer Port: ", color_data.menu_text_color, color_data.menu_text_color);
  put_text(7, 56, "LCD Display: ", color_data.menu_text_color, color_data.menu_text_color);
  put_text(8, 56, "Protect: ", color_data.menu_text_color, color_data.menu_text_color);
}

void update_status() {
  // Every value of a column has the same width, so a new one always covers the old.
  const uint8_t a = color_data.menu_bold_color;
  const char* port = printer_port == 1   ? "LPT1"
                     : printer_port == 2 ? "LPT2"
                     : printer_port == 3 ? "LPT3"
                                         : "???";
  const char* lcd = lcd_display == 1 ? "Channel  " : lcd_display == 2 ? "Frequency" : "???      ";
  const char* protect = write_protect == 1 ? "Yes" : write_protect == 2 ? "No " : "???";
  if (adapter_label.empty()) {
    put_text(6, 70, port, a, a);
  } else {
    // The line has room for seven characters before the frame.
    char shown[8];
    std::snprintf(shown, sizeof shown, "%-7.7s", adapter_label.c_str());
    put_text(6, 70, shown, a, a);
  }
  put_text(7, 69, lcd, a, a);
  put_text(8, 65, protect, a, a);
}
