// List boxes: one column of caller-owned strings between two side lines, a pointer at the
// selected item, a scroll bar on the right side, and type-ahead by prefix. Item numbers are
// 1-based; the caller owns the strings and the first-shown and selected numbers.
#pragma once
#include "ui/mouse.h"
#include "ui/window.h"

struct list_handle {
  window_handle* win;       // the list's window (destructive, side lines only)
  const char* const* list;  // the items; never changed by the list
  int count;                // number of items; 0 shows "(none available)", -1 = not loaded
  int* start;               // caller's first-shown item number
  int* element_selected;    // caller's selected item number
  int view_x;               // prefix length matched by create_list, used by the next visit only
  int* mark;                // caller's mark: the item a marked range started from, 0 for none;
                            // null when the list marks nothing (set_list_mark)
  int typed;                // type-ahead length when the last visit ended
};

// Creates a list of `rows` items at dialog position (row, column), `width` columns including
// both sides. `prefix` (may be null) preselects the first item it matches.
list_handle* create_list(dialog_handle* d, int row, int column, int rows, int width,
                         const char* const* list, int count, int* start, int* selected,
                         const char* prefix);
// Draws the list at rest where its window is (as create_list leaves it).
void put_list_at_rest(const list_handle* l);
// Moves the list to dialog position (row, column) with `rows` items shown, after the screen
// under it was drawn anew (a new screen size); the first-shown item moves as far as it takes to
// keep the selected one in view and no empty rows below the last item; drawn at rest.
void place_list(list_handle* l, dialog_handle* d, int row, int column, int rows);
// One focus visit: runs until a critical key and returns it.
key_code dialog_list(list_handle* l);
// The cells of the list's window.
screen_area list_area(const list_handle* l);
// Frees the handle; the drawing stays until the dialog goes.
void remove_list(list_handle* l);
// Lets the list mark a range in the caller's `mark` (null: no marking). Shift with a move key
// starts the range at the selected item or extends it; a move without Shift clears it. The range
// runs from the mark to the selected item, both included.
void set_list_mark(list_handle* l, int* mark);
// Selects `item`, scrolling only as far as it takes to show it; the caller redraws.
void select_list_item(list_handle* l, int item);

// Draws the list at rest: items from (row, column), the side column left of it and the scroll
// bar right of the text. With a mark (not 0), the items from it to the selected one other than
// the selected one are drawn in the marked colour.
void put_list(int row, int column, int rows, int text_width, const char* const* list, int count,
              int start, int selected, int mark = 0);
// The visit itself; `prefix_length` characters of the selected item start the type-ahead. `mark`
// as in set_list_mark; `typed` (may be null) receives the type-ahead length at the end.
key_code dialog_list_help(int row, int column, int rows, int text_width, const char* const* list,
                          int count, int* start, int* selected, int prefix_length,
                          int* mark = nullptr, int* typed = nullptr);
