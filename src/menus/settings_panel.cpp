#include "menus/settings_panel.h"

#include <cstdlib>

#include "menus/menu_commands.h"
#include "platform/keys.h"
#include "ui/relayout.h"

panel_key_line::panel_key_line() : saved_(keep_key_line()) {
  put_area(key_line_row(), 0, 1, screen_cols, 3, ' ', color_data.menu_text_color);
  put_text(key_line_row(), 0, " |F1| Help  |Tab| Next Field  |Shift-Tab| Previous Field",
           color_data.menu_text_color, color_data.menu_bold_color);
}

panel_key_line::~panel_key_line() {
  put_back_key_line(saved_);
}

key_code run_panel_item(const panel_item& item) {
  if (item.radioset) return dialog_radioset(item.radioset);
  if (item.list) return dialog_list(item.list);
  if (item.field) {
    for (;;) {
      const key_code key = dialog_string(item.field);
      if (key == keys::f1 || key == keys::esc || (item.own_key && key == item.own_key)) return key;
      if (!item.validate || item.validate(item.field->field)) {
        put_string(item.field);  // the check may have raised letters
        return key;
      }
    }
  }
  if (item.button) {
    const key_code key = dialog_button(item.button);
    return key == keys::space ? item.pressed : key;
  }
  return keys::esc;
}

namespace {

bool is_next_key(key_code k) {
  return k == keys::right || k == keys::grey_right || k == keys::down || k == keys::grey_down;
}

bool is_previous_key(key_code k) {
  return k == keys::left || k == keys::grey_left || k == keys::up || k == keys::grey_up;
}

screen_area item_area(const panel_item& item) {
  if (item.radioset) return radioset_area(item.radioset);
  if (item.list) return list_area(item.list);
  if (item.field) return string_area(item.field);
  return button_area(item.button);
}

// The item (1-based) under a click that the focused item handed back, or 0.
int item_under_click(const panel_item* items, int count, int focused) {
  if (!is_click(keys::mouse)) return 0;
  const mouse_event& e = mouse_now();
  for (int i = 0; i < count; ++i) {
    if (i + 1 == focused || !mouse_in(e, item_area(items[i]))) continue;
    repost_mouse();
    return i + 1;
  }
  return 0;
}

}  // namespace

key_code run_panel_loop(const panel_item* items, int count, const panel_hot_key* hot_keys,
                        int hot_count, const char* help_context, int first_button) {
  int item = 1;
  // A click handed on to the item under it goes there once: should that item hand it back too
  // (items whose areas overlap, each taking the click as beside it), it is dropped rather than
  // passed back and forth for ever.
  bool handed_on = false;
  mouse_event handed{};  // the click handed on
  for (;;) {
    const key_code key = run_panel_item(items[item - 1]);
    const bool handed_back = handed_on && key == keys::mouse && mouse_now() == handed;
    handed_on = false;
    if (key == keys::enter || key == keys::esc) return key;
    if (key == keys::tab) {
      item = item % count + 1;
    } else if (key == keys::shift_tab) {
      item = item == 1 ? count : item - 1;
    } else if (key == keys::f1) {
      menu_help(help_context);
    } else if (key == keys::mouse) {
      if (handed_back) continue;
      if (int under = item_under_click(items, count, item)) {
        item = under;
        handed_on = true;
        handed = mouse_now();
      }
    } else if (is_next_key(key)) {
      if (first_button && item == count)
        item = first_button;
      else
        item = item % count + 1;
    } else if (is_previous_key(key)) {
      if (first_button && item <= first_button)
        item = count;
      else
        item = item == 1 ? count : item - 1;
    } else {
      for (int i = 0; i < hot_count; ++i) {
        if (key != hot_keys[i].key) continue;
        if (hot_keys[i].selection) *hot_keys[i].selection = hot_keys[i].value;
        item = hot_keys[i].item;
        break;
      }
    }
  }
}

void remove_panel_items(const panel_item* items, int count) {
  for (int i = count - 1; i >= 0; --i) {
    const panel_item& item = items[i];
    if (item.button)
      remove_button(item.button);
    else if (item.list)
      remove_list(item.list);
    else if (item.field)
      remove_string(item.field);
    else if (item.radioset)
      remove_radioset(item.radioset);
  }
}
