// Mouse events. They travel with the keys: a backend that has a mouse event ready hands out the
// key code keys::mouse, and the event itself is then read with platform_mouse_event(). Code that
// only knows keys sees one more code it does not act on.
#pragma once
#include <cstdint>

enum class mouse_action : uint8_t {
  press,       // a button went down
  release,     // a button went up (terminals do not always say which)
  wheel_up,    // the wheel turned away from the user
  wheel_down,  // the wheel turned towards the user
  drag,        // the pointer moved with a button held
};

enum class mouse_button : uint8_t { none, left, middle, right };

// Modifier bits held with the event.
constexpr uint8_t mouse_shift = 1, mouse_alt = 2, mouse_ctrl = 4;

struct mouse_event {
  mouse_action action = mouse_action::press;
  mouse_button button = mouse_button::none;
  int row = -1, col = -1;     // the cell, 0-based; may lie outside the 80 x 25 screen
  uint8_t mods = 0;           // mouse_shift | mouse_alt | mouse_ctrl
  bool double_click = false;  // a left press that follows the last one closely on the same cell

  bool operator==(const mouse_event&) const = default;
};

// A left press on (row, col), and the others, as scripts and tests write them.
mouse_event mouse_press(int row, int col, bool double_click = false);
mouse_event mouse_release(int row, int col);
mouse_event mouse_wheel(int row, int col, bool down);

// The event of the last keys::mouse taken from the keyboard.
const mouse_event& platform_mouse_event();
// Backends: the event that goes with the keys::mouse being handed out.
void platform_set_mouse_event(const mouse_event& e);

// Tells a double click from two clicks: a left press is a double click when the previous left
// press was on the same cell no more than double_click_ms earlier and was not itself the second
// press of a double click.
constexpr unsigned double_click_ms = 400;
struct click_tracker {
  // Sets e.double_click for a left press seen at now_ms; other events pass unchanged.
  void observe(mouse_event& e, uint64_t now_ms);

 private:
  bool have_last_ = false;  // a left press has been seen
  int row_ = 0, col_ = 0;   // where it was
  uint64_t at_ms_ = 0;      // when
  bool last_double_ = false;  // it ended a double click, so the next press starts afresh
};
