#include "menus/tcuamenu.h"

#include <string>

#include "menus/menu_commands.h"
#include "platform/keys.h"
#include "ui/mouse.h"

namespace {

constexpr uint8_t tee_left = 0xC3, tee_right = 0xB4, horizontal = 0xC4;

bool is_up(key_code k) { return k == keys::up || k == keys::grey_up; }
bool is_down(key_code k) { return k == keys::down || k == keys::grey_down; }
bool is_left(key_code k) { return k == keys::left || k == keys::grey_left; }
bool is_right(key_code k) { return k == keys::right || k == keys::grey_right; }

bool is_separator(const menu_handle& item) { return item.text[0] == '\0'; }

// The help context of an item: the menu's chapter, searched for the item text without its bars.
std::string item_context(const char* help_prefix, const char* text) {
  std::string context = help_prefix ? help_prefix : "";
  context += '%';
  for (const char* p = text; *p; ++p)
    if (*p != '|') context += *p;
  return context;
}

}  // namespace

void select_menu_item(int y, int x, int width) {
  put_area(y, x - 1, 1, width + 2, 2, 0, color_data.menu_highlight_color);
}

void put_menu_item(int y, int x, int width, const char* text, const char* hot_key) {
  put_area(y, x - 1, 1, width + 2, 2, 0, color_data.menu_text_color);
  put_text(y, x, text, color_data.menu_text_color, color_data.menu_bold_color);
  if (hot_key) {
    const uint8_t bold = color_data.menu_bold_color;
    put_text(y, x + width - text_length(hot_key), hot_key, bold, bold);
  }
}

window_handle* create_menu(int y, int x, int height, int width, const menu_handle* menu,
                           int count) {
  window_handle* w = create_window(y, x, height, width + 4, color_data.menu_border_color,
                                   color_data.menu_border_color, color_data.menu_text_color, "",
                                   0, 1, 1, 0, 1);
  for (int i = 0; i < count; ++i) {
    const menu_handle& item = menu[i];
    if (!is_separator(item)) {
      put_menu_item(item.y, item.x, width, item.text, item.hot_key);
    } else {
      put_char(item.y, x, tee_left, color_data.menu_border_color);
      put_area(item.y, x + 1, 1, width + 2, 1, horizontal, 0);
      put_char(item.y, x + width + 3, tee_right, color_data.menu_border_color);
    }
  }
  return w;
}

void put_menu_status_line(const char* text) {
  const uint8_t normal = color_data.menu_text_color;
  put_area(key_line_row(), 0, 1, screen_cols, 3, ' ', normal);
  // put_text clips at the screen edge, so a long description is simply cut there.
  const std::string line = std::string(" |F1| Help \xB3 ") + (text ? text : "");
  put_text(key_line_row(), 0, line.c_str(), normal, color_data.menu_bold_color);
}

int dialog_selector(const menu_handle* menu, int count, int width, const char* help_prefix) {
  if (count < 1) return menu_escape;
  int current = 0;
  // The item whose line holds the event, or -1.
  auto item_under = [&](const mouse_event& e) {
    for (int i = 0; i < count; ++i)
      if (!is_separator(menu[i]) && mouse_in(e, menu[i].y, menu[i].x - 1, 1, width + 2)) return i;
    return -1;
  };
  // After a press on item `at`: the highlight follows the held button over the items; the item
  // the button comes up on, or -1 when it comes up on none. Anything that comes before a release
  // (a terminal that reports none, a key) counts as one on the highlighted item and is read
  // again next.
  auto follow_held_button = [&](int& at) {
    for (;;) {
      const menu_handle& m = menu[at];
      select_menu_item(m.y, m.x, width);
      put_menu_status_line(m.status_line);
      const key_code k = my_getch_at(m.y, m.x);
      put_menu_item(m.y, m.x, width, m.text, m.hot_key);
      const mouse_action action = k == keys::mouse ? mouse_now().action : mouse_action::press;
      if (action == mouse_action::drag) {
        if (const int under = item_under(mouse_now()); under >= 0) at = under;
        continue;
      }
      if (action == mouse_action::release) return item_under(mouse_now());
      unread_key(k);
      return at;
    }
  };
  for (;;) {
    const menu_handle& item = menu[current];
    select_menu_item(item.y, item.x, width);
    put_menu_status_line(item.status_line);
    key_code key = my_getch_at(item.y, item.x);
    put_menu_item(item.y, item.x, width, item.text, item.hot_key);

    if (key == keys::mouse) {
      const mouse_event& e = mouse_now();
      const int under = item_under(e);
      // With the button held (pressed on the menu bar, or on an item), the highlight and the
      // description follow the pointer over the items, and the item the button comes up on
      // runs; it coming up anywhere else runs nothing and closes nothing.
      if (e.action == mouse_action::drag || e.action == mouse_action::release) {
        if (under < 0) continue;
        current = under;
        if (e.action == mouse_action::release) return menu[current].return_value;
        continue;
      }
      if (!is_click(key)) continue;
      if (under >= 0) {
        current = under;
        if (const int chosen = follow_held_button(current); chosen >= 0)
          return menu[chosen].return_value;
        continue;
      }
      const bool in_frame = mouse_in(e, menu[0].y - 1, menu[0].x - 2, count + 2, width + 4);
      if (in_frame) continue;  // the frame or a separator
      key = e.row == key_line_row() ? key_line_key(e.col) : 0;
      if (key == 0 && e.row == key_line_row()) continue;
      if (key == 0) return menu_clicked_outside;
    }

    if (key == keys::esc) return menu_escape;
    if (key == keys::enter) return item.return_value;
    if (key == keys::f1) {
      menu_help(item_context(help_prefix, item.text).c_str());
    } else if (is_up(key)) {
      if (--current >= 0 && is_separator(menu[current])) --current;
      if (current < 0) current = count - 1;
    } else if (is_down(key)) {
      if (++current < count && is_separator(menu[current])) ++current;
      if (current >= count) current = 0;
    } else if (is_left(key)) {
      return menu_previous;
    } else if (is_right(key)) {
      return menu_next;
    } else {
      // "n", "N" and Alt-N are one key.
      if (my_isalpha(key)) key = toalt(key);
      for (int i = 0; i < count; ++i) {
        const menu_handle& m = menu[i];
        if ((m.key1 != 0 && m.key1 == key) || (m.key2 != 0 && m.key2 == key))
          return m.return_value;
      }
    }
  }
}
