#include "ui/button.h"

#include <new>

#include "platform/keys.h"
#include "ui/relayout.h"

namespace {

const char* const library_name = "TALVERN SAA/CUA Library";

// The keys that end a visit whether or not the dialog lists them.
bool is_button_key(key_code key) {
  switch (key) {
    case keys::left: case keys::grey_left:
    case keys::right: case keys::grey_right:
    case keys::up: case keys::grey_up:
    case keys::down: case keys::grey_down:
    case keys::space: case keys::enter: case keys::keypad_enter:
      return true;
    default:
      return false;
  }
}

void put_label_at_rest(const button_handle* b) {
  put_text(b->y, b->x, b->text, color_data.button_color, color_data.button_key_color);
}

}  // namespace

button_handle* create_button(dialog_handle* d, int row, int column, const char* label) {
  auto* b = new (std::nothrow) button_handle{};
  if (!b) tcua_assertfail(library_name, "BUTTON", 53);
  b->y = d->win->y + row;
  b->x = d->win->x + column;
  track_position(&b->y, &b->x);
  b->text = label;
  put_button(b->y, b->x, b->text);
  return b;
}

void put_button(int row, int column, const char* label) {
  const int len = text_length(label);
  put_text(row, column, label, color_data.button_color, color_data.button_key_color);
  put_char(row, column + len, 0xDC, color_data.button_shadow_color);
  put_area(row + 1, column + 1, 1, len, 3, 0xDF, color_data.button_shadow_color);
}

key_code dialog_button(button_handle* b) {
  if (is_help_line)
    put_field_help("|BUTTON:| Next field<TAB>, Previous<ShftTAB>, Select<Spacebar>");
  put_text(b->y, b->x, b->text, color_data.menu_highlight_color, color_data.menu_highlight_color);
  key_code key;
  do {
    key = my_getch_at(b->y, b->x);
    if (is_click(key) && mouse_in(mouse_now(), button_area(b))) {
      push_button(b);
      const bool pressed = released_inside(button_area(b));
      pull_button(b);
      put_text(b->y, b->x, b->text, color_data.menu_highlight_color,
               color_data.menu_highlight_color);
      if (pressed) key = keys::space;
      else continue;
    } else if (key == keys::mouse) {
      key = mouse_elsewhere();
      if (key == keys::mouse) break;
    }
    // A plain letter stands for its Alt key, so a panel's hot letters work without Alt here.
    if (my_isalpha(key)) key = toalt(key);
  } while (!is_button_key(key) && !is_member(key, critical_key_list, critical_key_count));
  put_label_at_rest(b);
  return key == keys::enter || key == keys::keypad_enter ? keys::space : key;
}

void push_button(button_handle* b) {
  const int len = text_length(b->text);
  put_area(b->y + 1, b->x + 1, 1, len, 3, ' ', color_data.menu_text_color);
  put_char(b->y, b->x, ' ', color_data.menu_text_color);
  put_text(b->y, b->x + 1, b->text, color_data.menu_highlight_color,
           color_data.menu_highlight_color);
}

void pull_button(button_handle* b) { put_button(b->y, b->x, b->text); }

void skip_button(button_handle* b) {
  put_text(b->y, b->x, b->text, color_data.menu_skip_color, color_data.menu_skip_color);
}

void remove_button(button_handle* b) {
  if (b) untrack_position(&b->y);
  delete b;
}

screen_area button_area(const button_handle* b) {
  if (!b) return {};
  return {b->y, b->x, 1, text_length(b->text) + 1};
}
