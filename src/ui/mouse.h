// The mouse in the text UI library. Every widget reads keys; a mouse event arrives as the key
// keys::mouse, and the widget that drew the cells under the pointer decides what it means there.
// What lands outside the focused widget goes back to the dialog's loop as keys::mouse, unless it
// lands on something that stands for a key: a label of the bottom key line, or a click zone (the
// menu bar, say). A loop that can move the focus finds the field under the click, moves the focus
// there and reposts the click, so the field handles it as if it had the focus all along.
#pragma once
#include "platform/mouse.h"
#include "ui/tcua.h"

// The event of the keys::mouse just read.
const mouse_event& mouse_now();
// A left press, the only event that selects, focuses and presses.
bool is_click(key_code key);
// Whether the event lies in the height x width cells from (row, column).
bool mouse_in(const mouse_event& e, int row, int column, int height, int width);

// The next my_getch answers keys::mouse with the event just read, once.
void repost_mouse();
// For my_getch: true (once) when a reposted event is waiting; it is then the current event.
bool take_reposted_mouse();

// Click zones: height-1 areas standing for a key while the dialog level they were set at is the
// one in front. remove_dialog drops the zones of the levels that close.
void set_click_zone(int row, int column, int width, key_code key);
void drop_click_zones_above(int level);

// What a left press outside the focused widget stands for: the key of a zone or of the key line
// label under it, or keys::mouse when it stands for nothing.
key_code click_key(const mouse_event& e);
// The key of the bottom line's label at column, as the line is drawn now; 0 for none. Labels
// are the key's name (F1 to F10, Del, Esc, Tab, Shift-Tab, Alt-X, the Enter arrow) and a word.
key_code key_line_key(int column);

// Waits for a key, as "press any key" means it: mouse events other than a press (a release still
// on its way from the click that led here, a wheel step) do not count.
key_code my_getch_any();
