// Push buttons: a label with a half-block shadow that takes the focus, can be shown pressed while
// its action runs, and reports a press as Space.
#pragma once
#include "ui/mouse.h"
#include "ui/window.h"

struct button_handle {
  int y, x;          // screen position of the label's first cell
  const char* text;  // the label with hot-key markup; owned by the caller
};

// Allocates a button at (row, column) of the dialog and draws it at rest.
button_handle* create_button(dialog_handle* d, int row, int column, const char* label);
// Draws a button at rest at a screen position.
void put_button(int row, int column, const char* label);
// One focus visit: Space for a press (Space, Enter, keypad Enter, or a click: the button is drawn
// pressed while the mouse button is held and counts when it comes up on it), else the arrow or
// critical key that moved the focus away, or keys::mouse for a click elsewhere.
key_code dialog_button(button_handle* b);
void push_button(button_handle* b);  // pressed: moved one column right onto its shadow
void pull_button(button_handle* b);  // at rest again
void skip_button(button_handle* b);  // greyed
void remove_button(button_handle* b);
// The cells a click presses the button on: the label and the shadow's end beside it.
screen_area button_area(const button_handle* b);
