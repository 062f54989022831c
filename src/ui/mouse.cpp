#include "ui/mouse.h"

#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.h"
#include "ui/window.h"

namespace {

bool reposted = false;  // the current event is to be read once more

struct click_zone {
  int row, column, width;
  key_code key;
  int level;  // the dialog level in front when it was set
};
std::vector<click_zone> zones;

// The names the key lines give their keys.
struct key_name {
  std::string_view name;
  key_code key;
};
constexpr key_name key_names[] = {
    {"F1", keys::f1},   {"F2", keys::f2},   {"F3", keys::f3},          {"F4", keys::f4},
    {"F5", keys::f5},   {"F6", keys::f6},   {"F7", keys::f7},          {"F8", keys::f8},
    {"F9", keys::f9},   {"F10", keys::f10}, {"Del", keys::del},        {"Esc", keys::esc},
    {"Tab", keys::tab}, {"Shift-Tab", keys::shift_tab},                {"Alt-X", keys::alt_x},
    {"\x11\xC4\xD9", keys::enter},
};

}  // namespace

const mouse_event& mouse_now() { return platform_mouse_event(); }

bool is_click(key_code key) {
  if (key != keys::mouse) return false;
  const mouse_event& e = mouse_now();
  return e.action == mouse_action::press && e.button == mouse_button::left;
}

bool mouse_in(const mouse_event& e, int row, int column, int height, int width) {
  return e.row >= row && e.row < row + height && e.col >= column && e.col < column + width;
}

void repost_mouse() { reposted = true; }

bool take_reposted_mouse() {
  if (!reposted) return false;
  reposted = false;
  return true;
}

void set_click_zone(int row, int column, int width, key_code key) {
  zones.push_back({row, column, width, key, dialog_level});
}

void drop_click_zones_above(int level) {
  std::erase_if(zones, [level](const click_zone& z) { return z.level > level; });
}

key_code key_line_key(int column) {
  if (!screen || column < 0 || column >= screen_cols) return 0;
  const screen_element* line = screen + 24 * screen_cols;
  // A label runs between gaps of two blanks, the line's ends and the bar that sets a description
  // apart; its first word names the key.
  auto at = [line](int c) { return c >= 0 && c < screen_cols ? line[c].ch : uint8_t(' '); };
  auto gap = [&at](int c) { return at(c) == 0xB3 || (at(c) == ' ' && (at(c - 1) == ' ' || at(c + 1) == ' ')); };
  if (at(column) == ' ' || gap(column)) return 0;
  int start = column;
  while (start > 0 && !gap(start - 1)) --start;
  while (at(start) == ' ') ++start;
  int end = start;
  while (end < screen_cols && at(end) != ' ') ++end;
  std::string word;
  for (int c = start; c < end; ++c) word += char(at(c));
  for (const key_name& k : key_names)
    if (word == k.name) return k.key;
  return 0;
}

key_code click_key(const mouse_event& e) {
  for (auto z = zones.rbegin(); z != zones.rend(); ++z)
    if (z->level == dialog_level && mouse_in(e, z->row, z->column, 1, z->width)) return z->key;
  if (e.row == 24)
    if (key_code k = key_line_key(e.col)) return k;
  return keys::mouse;
}

key_code my_getch_any() {
  for (;;) {
    key_code key = my_getch();
    if (key != keys::mouse || mouse_now().action == mouse_action::press) return key;
  }
}
