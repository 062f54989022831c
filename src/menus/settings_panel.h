// What the settings panels share: the key line of row 24, the run of one focused item (field or
// button) and the keys that step the focus.
#pragma once
#include "ui/relayout.h"
#include "ui/button.h"
#include "ui/list.h"
#include "ui/radio.h"
#include "ui/string.h"

// Row 24 while a settings panel is open; the old line comes back when it goes.
class panel_key_line {
 public:
  panel_key_line();
  ~panel_key_line();
  panel_key_line(const panel_key_line&) = delete;
  panel_key_line& operator=(const panel_key_line&) = delete;

 private:
  kept_key_line* saved_;
};

// One focusable item of a panel; exactly one of the handles is set.
struct panel_item {
  radioset_handle* radioset = nullptr;
  list_handle* list = nullptr;
  string_handle* field = nullptr;
  int (*validate)(char* text) = nullptr;  // the field's check, run before the focus may leave
  key_code own_key = 0;                   // the field's hot key, which leaves it unchecked
  button_handle* button = nullptr;
  key_code pressed = 0;                   // what a press of the button stands for
};

// Runs one focus visit of the item and returns the key the panel acts on. A field with a
// validator keeps the focus until its text passes, unless left with F1, Esc or its own hot key.
key_code run_panel_item(const panel_item& item);

// A hot key of a panel: moves the focus to `item` (1-based) and, when `selection` is set, also
// marks choice `value` there.
struct panel_hot_key {
  key_code key;
  int item;
  int* selection = nullptr;
  int value = 0;
};

// The focus loop every settings panel runs, starting on item 1, until Enter or Esc, which it
// returns. Tab and Shift-Tab cycle through all items. The arrows (which only buttons hand back)
// step through all items too, unless `first_button` is given: then they cycle among the buttons
// from that item to the last. F1 opens help on the context and keeps the focus.
key_code run_panel_loop(const panel_item* items, int count, const panel_hot_key* hot_keys,
                        int hot_count, const char* help_context, int first_button = 0);

// Removes the items' fields and buttons, last first, so that each gives back what was under it
// when it was created; the dialog is left to the caller.
void remove_panel_items(const panel_item* items, int count);
