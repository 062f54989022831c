#include "platform/keys.h"

#include <cctype>

namespace {
// Scan codes of the US layout, by the unshifted and shifted character each key gives.
struct key_cap {
  char plain, shifted;
  uint8_t scan;
};
constexpr key_cap caps[] = {
    {'1', '!', 0x02}, {'2', '@', 0x03}, {'3', '#', 0x04}, {'4', '$', 0x05}, {'5', '%', 0x06},
    {'6', '^', 0x07}, {'7', '&', 0x08}, {'8', '*', 0x09}, {'9', '(', 0x0A}, {'0', ')', 0x0B},
    {'-', '_', 0x0C}, {'=', '+', 0x0D}, {'q', 'Q', 0x10}, {'w', 'W', 0x11}, {'e', 'E', 0x12},
    {'r', 'R', 0x13}, {'t', 'T', 0x14}, {'y', 'Y', 0x15}, {'u', 'U', 0x16}, {'i', 'I', 0x17},
    {'o', 'O', 0x18}, {'p', 'P', 0x19}, {'[', '{', 0x1A}, {']', '}', 0x1B}, {'a', 'A', 0x1E},
    {'s', 'S', 0x1F}, {'d', 'D', 0x20}, {'f', 'F', 0x21}, {'g', 'G', 0x22}, {'h', 'H', 0x23},
    {'j', 'J', 0x24}, {'k', 'K', 0x25}, {'l', 'L', 0x26}, {';', ':', 0x27}, {'\'', '"', 0x28},
    {'`', '~', 0x29}, {'\\', '|', 0x2B}, {'z', 'Z', 0x2C}, {'x', 'X', 0x2D}, {'c', 'C', 0x2E},
    {'v', 'V', 0x2F}, {'b', 'B', 0x30}, {'n', 'N', 0x31}, {'m', 'M', 0x32}, {',', '<', 0x33},
    {'.', '>', 0x34}, {'/', '?', 0x35}, {' ', ' ', 0x39},
};
}  // namespace

uint16_t ascii_key(char c) {
  for (const key_cap& k : caps)
    if (k.plain == c || k.shifted == c) return uint16_t(k.scan << 8 | uint8_t(c));
  return 0;
}

uint16_t unshifted_key(uint16_t code) {
  switch (code) {
    case keys::shift_up: return keys::grey_up;
    case keys::shift_down: return keys::grey_down;
    case keys::shift_home: return keys::grey_home;
    case keys::shift_end: return keys::grey_end;
    case keys::shift_pgup: return keys::grey_pgup;
    case keys::shift_pgdn: return keys::grey_pgdn;
    default: return 0;
  }
}
