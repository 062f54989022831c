// Radio-button sets: a group of "( )" choices of which exactly one is marked; moving in the
// group moves the mark.
#pragma once
#include "ui/mouse.h"
#include "ui/window.h"

struct radio_handle {
  int relative_y, relative_x;  // 1-based row and column of the choice's "( )" within the set
  const char* text;            // the label with hot-key markup; owned by the caller
};

struct radioset_handle {
  int y, x;                // screen position of the set's top-left cell
  radio_handle* list;      // the choices, in order; owned by the caller
  int count;
  int* element_selected;   // caller's 1-based marked choice, read on entry, written on exit
};

// Allocates a set at (row, column) of the dialog, blanks its height x width area and draws it.
radioset_handle* create_radioset(dialog_handle* d, int row, int column, int height, int width,
                                 radio_handle* choices, int count, int* selected);
// Draws every choice at rest with the mark on choice `selected`.
void put_radioset(int row, int column, const radio_handle* choices, int count, int selected);
// One focus visit; the caller's selected number holds the marked choice afterwards. A click on a
// choice marks it; a click elsewhere ends the visit with keys::mouse.
key_code dialog_radioset(radioset_handle* r);
key_code dialog_radioset_help(int row, int column, const radio_handle* choices, int count,
                              int* selected);
void remove_radioset(radioset_handle* r);
// The cells a click on the set lands in: from the first "( )" to the end of the widest label.
screen_area radioset_area(const radioset_handle* r);
// The 1-based choice whose "( )" or label is under the event, or 0.
int radio_choice_at(int row, int column, const radio_handle* choices, int count,
                    const mouse_event& e);
