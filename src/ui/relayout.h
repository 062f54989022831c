// A new screen size while windows are open: every open window is laid out anew at once, as the
// main window is, not when it closes. The screen under them is painted anew by its owner (the
// main window), then each window, oldest first, goes where its layout puts it at the new size
// (a centred panel stays centred, a pull-down under its menu entry, a window a widget opened
// inside a dialog with its dialog) and shows what it showed; a window whose content depends on
// the screen's size (the help viewer) fills itself anew there. Every widget position the windows
// hold moves with its window, and the key line stays on the last row.
#pragma once
#include "ui/window.h"

// ---- what moves with a window ------------------------------------------------------------
// A widget's screen position (its first cell), moved with the window in front when it was made.
void track_position(int* y, int* x);
void untrack_position(int* y);

// A widget's visit holds its place in locals while it reads keys: it follows the window in front
// (its dialog) through a new screen size by asking after each key how far that window moved.
struct window_follower {
  const window_handle* window;  // null: no window is open, nothing moves
  int moved_y, moved_x;         // the window's moves when last asked
};
window_follower follow_front_window();
// Adds to (row, column) how far the window moved since the follower was made or last asked.
void keep_up(window_follower& f, int& row, int& column);

// A key line kept aside to be put back later (a dialog's or a panel's own key line over the one
// before): a new width is given to every kept line, so what is put back fits the screen.
struct kept_key_line;
kept_key_line* keep_key_line();
// Puts the line back on the key line's row and frees it.
void put_back_key_line(kept_key_line* line);

// A window that fills itself anew at a new size (after it was placed there, before the windows
// in front of it are): `refill(context)`. Null removes it.
using window_refill = void (*)(void* context);
void set_window_refill(window_handle* w, window_refill refill, void* context);

// Something drawn straight on the screen under the windows, not in a window of its own (the menu
// bar's chosen entry): drawn again over the painter's screen, before the windows. Strictly nested.
using screen_overlay = void (*)(void* context);
void push_screen_overlay(screen_overlay draw, void* context);
void pop_screen_overlay();

// ---- laying out ----------------------------------------------------------------------------
// Paints the screen at the terminal's new size under every window that is not its own (the main
// window paints the main screen and places its own window and list): `base_windows` of the open
// windows, oldest first, are its.
using screen_painter = bool (*)();  // false: the terminal has no usable size; nothing changes
void set_screen_painter(screen_painter paint, int base_windows);

// Whether a painter is installed: my_getch then lays out anew by itself when the size changes.
bool screen_painter_set();
// Lays the screen and every open window out at the terminal's new size. Pre: a painter is set.
void lay_out_open_windows();
// How many times the open windows were laid out anew: a caller that sees it move on across a
// call knows its window was drawn anew meanwhile (and what it pointed into may be gone).
unsigned long screen_layouts();
