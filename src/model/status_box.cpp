#include "model/status_box.h"

#include <cstdio>

#include "model/settings.h"
#include "ui/window.h"

namespace {
std::string adapter_label;  // the I2C adapter chosen on the command line; empty: LPTn

// The box keeps its place against the screen's right edge.
int right_edge() { return column_shift(layout_right.left); }
}  // namespace

void set_status_adapter(const std::string& label) { adapter_label = label; }

void draw_status_box() {
  window_handle* w = create_window(5, 55, 5, 24, color_data.menu_border_color,
                                   color_data.menu_border_color, color_data.menu_text_color,
                                   "STATUS", 1, 1, 1, 1, 0, layout_right);
  remove_window(w);  // destructive: the drawing stays
  const int x = right_edge();
  const uint8_t a = color_data.menu_text_color;
  put_text(6, 56 + x, "Printer Port: ", a, a);
  put_text(7, 56 + x, "LCD Display: ", a, a);
  put_text(8, 56 + x, "Protect: ", a, a);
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
  const int x = right_edge();
  if (adapter_label.empty()) {
    put_text(6, 70 + x, port, a, a);
  } else {
    // Not a printer port: the line names the way to the radio, in the room "Printer Port: LPTn"
    // had and the column after it, up to the frame.
    char shown[15];
    std::snprintf(shown, sizeof shown, "%-14.14s", adapter_label.c_str());
    put_text(6, 56 + x, "Radio: ", color_data.menu_text_color, color_data.menu_text_color);
    put_text(6, 63 + x, shown, a, a);
  }
  put_text(7, 69 + x, lcd, a, a);
  put_text(8, 65 + x, protect, a, a);
}
