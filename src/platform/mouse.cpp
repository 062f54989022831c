#include "platform/mouse.h"

namespace {
mouse_event last_event;  // what platform_mouse_event answers
}

mouse_event mouse_press(int row, int col, bool double_click) {
  mouse_event e;
  e.action = mouse_action::press;
  e.button = mouse_button::left;
  e.row = row;
  e.col = col;
  e.double_click = double_click;
  return e;
}

mouse_event mouse_release(int row, int col) {
  mouse_event e = mouse_press(row, col);
  e.action = mouse_action::release;
  return e;
}

mouse_event mouse_wheel(int row, int col, bool down) {
  mouse_event e;
  e.action = down ? mouse_action::wheel_down : mouse_action::wheel_up;
  e.row = row;
  e.col = col;
  return e;
}

const mouse_event& platform_mouse_event() { return last_event; }
void platform_set_mouse_event(const mouse_event& e) { last_event = e; }

void click_tracker::observe(mouse_event& e, uint64_t now_ms) {
  if (e.action != mouse_action::press || e.button != mouse_button::left) return;
  e.double_click = have_last_ && !last_double_ && e.row == row_ && e.col == col_ &&
                   now_ms - at_ms_ <= double_click_ms;
  have_last_ = true;
  row_ = e.row;
  col_ = e.col;
  at_ms_ = now_ms;
  last_double_ = e.double_click;
}
