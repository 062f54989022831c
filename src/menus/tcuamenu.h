// The generic menu layer: pull-down windows of items with hot letters and shortcut labels, the
// highlight bar, the one-line item description on the bottom row, and the keyboard loop of one
// pull-down.
#pragma once
#include "ui/window.h"

// One menu item; the menu bar's entries use the same record.
struct menu_handle {
  int y, x;                 // screen row and first column of the item text
  const char* text;         // item text with its hot letter between bars; "" makes a separator
  const char* hot_key;      // shortcut label drawn right-aligned, such as "<F3>"; "" for none
  key_code key1;            // the item's Alt-letter key; 0 = none
  key_code key2;            // a second key choosing the item (function or Alt key); 0 = none
  int return_value;         // command code returned when the item is chosen
  const char* status_line;  // description shown on row 24 while highlighted; null for separators
};

// Results of dialog_selector besides an item's return_value. menu_clicked_outside: a click landed
// outside the pull-down and its key line; the click is the current mouse event, for the caller to
// place (on the menu bar, say).
constexpr int menu_escape = -1, menu_previous = -2, menu_next = -3, menu_clicked_outside = -4;

// Paints the highlight over the width + 2 cells of row y from column x - 1 (attributes only).
void select_menu_item(int y, int x, int width);
// Draws an item at rest; a non-null hot_key is drawn so that it ends at column x + width - 1.
void put_menu_item(int y, int x, int width, const char* text, const char* hot_key);
// Opens the pull-down window (height rows, width + 4 columns) and draws its count items. The caller
// removes the window with remove_window.
window_handle* create_menu(int y, int x, int height, int width, const menu_handle* menu,
                           int count);
// Clears row 24 and writes " F1 Help | " followed by the text.
void put_menu_status_line(const char* text);
// Runs one pull-down from its first item: an item's return_value, menu_escape (Esc),
// menu_previous (Left) or menu_next (Right). F1 asks for help on help_prefix + "%" + item text.
// A press on an item highlights it and shows its description; the release on it chooses it.
int dialog_selector(const menu_handle* menu, int count, int width, const char* help_prefix);
