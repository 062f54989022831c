#include "platform/mousedecode.h"

#include "platform/keys.h"

namespace {

// A coordinate or button number longer than this is no report a terminal sends.
constexpr int max_digits = 5;

decoded_key dropped(size_t used) { return {decode_status::ignored, 0, used, {}}; }

bool is_final(char c) { return c >= 0x40 && c <= 0x7E; }
bool is_parameter(char c) { return c >= 0x20 && c <= 0x3F; }  // parameter or intermediate bytes

// The event of a well-formed Cb, or false for one the program does not use.
bool event_of(int cb, bool release, mouse_event& e) {
  e.mods = uint8_t(((cb & 4) ? mouse_shift : 0) | ((cb & 8) ? mouse_alt : 0) |
                   ((cb & 16) ? mouse_ctrl : 0));
  if (cb & 128) return false;  // buttons 8 to 11
  int low = cb & 3;
  if (cb & 64) {
    // Wheel steps come as presses only; 66 and 67 are the horizontal wheel.
    if (release || (cb & 32) || low > 1) return false;
    e.action = low == 0 ? mouse_action::wheel_up : mouse_action::wheel_down;
    e.button = mouse_button::none;
    return true;
  }
  static constexpr mouse_button buttons[4] = {mouse_button::left, mouse_button::middle,
                                              mouse_button::right, mouse_button::none};
  e.button = buttons[low];
  if (cb & 32) {
    if (e.button == mouse_button::none) return false;  // motion with no button held
    e.action = mouse_action::drag;
    return true;
  }
  e.action = release ? mouse_action::release : mouse_action::press;
  return release || e.button != mouse_button::none;
}

}  // namespace

decoded_key decode_mouse_report(std::string_view bytes, bool more_may_follow) {
  int value[3] = {0, 0, 0};
  int digits = 0, index = 0;
  bool well_formed = true;
  size_t i = sgr_mouse_prefix.size();
  for (; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c >= '0' && c <= '9') {
      if (++digits > max_digits) well_formed = false;
      if (well_formed) value[index] = value[index] * 10 + (c - '0');
    } else if (c == ';') {
      if (digits == 0 || index == 2) well_formed = false;
      if (well_formed) ++index;
      digits = 0;
    } else if (c == 'M' || c == 'm') {
      if (!well_formed || index != 2 || digits == 0 || value[1] < 1 || value[2] < 1)
        return dropped(i + 1);
      decoded_key d{decode_status::key, keys::mouse, i + 1, {}};
      if (!event_of(value[0], c == 'm', d.mouse)) return dropped(i + 1);
      d.mouse.col = value[1] - 1;
      d.mouse.row = value[2] - 1;
      return d;
    } else if (is_final(c)) {
      return dropped(i + 1);  // some other control sequence that began the same way
    } else if (is_parameter(c)) {
      well_formed = false;
    } else {
      return dropped(i);  // a byte no sequence holds: the report was cut short, the byte is new
    }
  }
  return more_may_follow ? decoded_key{decode_status::need_more, 0, 0, {}} : dropped(i);
}
