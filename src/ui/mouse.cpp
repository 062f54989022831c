#include "ui/mouse.h"

#include <string>
#include <string_view>

#include "platform/keys.h"

namespace {

bool has_unread = false;   // a key was put back to be read once more
key_code unread = 0;       // that key
mouse_event unread_event;  // its event, when it is keys::mouse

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

// The slot's key on a line of numbered function key slots: "1" in column 0, the label in the
// six columns after it, "2" in column 8 and so on to "9" in column 64 and "0" (F10) in column 72.
key_code function_slot_key(const screen_element* line, int column) {
  if (line[0].ch != '1' || line[8].ch != '2' || line[16].ch != '3' || line[72].ch != '0') return 0;
  const int slot = column / 8;  // 0 for F1
  if (slot > 9) return 0;
  bool labelled = false;
  for (int c = 8 * slot + 1; c <= 8 * slot + 6 && c < screen_cols; ++c)
    labelled = labelled || line[c].ch != ' ';
  static constexpr key_code fkeys[10] = {keys::f1, keys::f2, keys::f3, keys::f4, keys::f5,
                                         keys::f6, keys::f7, keys::f8, keys::f9, keys::f10};
  return labelled ? fkeys[slot] : 0;
}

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

bool mouse_in(const mouse_event& e, const screen_area& a) {
  return a.width > 0 && a.height > 0 && mouse_in(e, a.row, a.column, a.height, a.width);
}

int area_under(const mouse_event& e, std::initializer_list<screen_area> areas) {
  int i = 0;
  for (const screen_area& a : areas) {
    if (mouse_in(e, a)) return i;
    ++i;
  }
  return -1;
}

int focus_under_click(int current, std::initializer_list<screen_area> areas) {
  if (!is_click(keys::mouse)) return -1;
  const int i = area_under(mouse_now(), areas);
  if (i < 0 || i == current) return -1;
  repost_mouse();
  return i;
}

void repost_mouse() { unread_key(keys::mouse); }

void unread_key(key_code key) {
  has_unread = true;
  unread = key;
  if (key == keys::mouse) unread_event = mouse_now();
}

bool take_unread_key(key_code& key) {
  if (!has_unread) return false;
  has_unread = false;
  key = unread;
  if (key == keys::mouse) platform_set_mouse_event(unread_event);
  return true;
}

void forget_unread_key() { has_unread = false; }

bool released_inside(const screen_area& a) {
  for (;;) {
    const key_code key = my_getch();
    if (key == keys::mouse) {
      const mouse_event& e = mouse_now();
      if (e.action == mouse_action::drag) continue;
      if (e.action == mouse_action::release) return mouse_in(e, a);
    }
    unread_key(key);
    return true;
  }
}

key_code key_line_key(int column) {
  if (!screen || column < 0 || column >= screen_cols) return 0;
  const screen_element* line = screen + key_line_row() * screen_cols;
  if (key_code k = function_slot_key(line, column)) return k;
  // A label runs between gaps of two blanks, the line's ends and the bar that sets a description
  // apart; its first word names the key. The single blanks inside a label ("F1 Help") are part
  // of it.
  auto at = [line](int c) { return c >= 0 && c < screen_cols ? line[c].ch : uint8_t(' '); };
  auto apart = [&at](int c) { return at(c) == ' ' || at(c) == 0xB3; };
  auto gap = [&](int c) { return at(c) == 0xB3 || (at(c) == ' ' && (apart(c - 1) || apart(c + 1))); };
  if (gap(column)) return 0;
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
  if (e.row == key_line_row())
    if (key_code k = key_line_key(e.col)) return k;
  return keys::mouse;
}

key_code mouse_elsewhere() { return is_click(keys::mouse) ? click_key(mouse_now()) : 0; }

key_code my_getch_any() {
  for (;;) {
    key_code key = my_getch();
    if (key != keys::mouse || mouse_now().action == mouse_action::press) return key;
  }
}
