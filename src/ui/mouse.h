// The mouse in the text UI library. Every widget reads keys; a mouse event arrives as the key
// keys::mouse, and the widget that drew the cells under the pointer decides what it means there.
// What lands outside the focused widget goes back to the dialog's loop as keys::mouse, unless it
// lands on a label of the bottom key line, which stands for its key. A loop that can move the focus finds the field under the click, moves the focus
// there and reposts the click, so the field handles it as if it had the focus all along.
#pragma once
#include <initializer_list>

#include "platform/mouse.h"
#include "ui/tcua.h"

// The event of the keys::mouse just read.
const mouse_event& mouse_now();
// A left press, the only event that selects, focuses and presses.
bool is_click(key_code key);
// Whether the event lies in the height x width cells from (row, column).
bool mouse_in(const mouse_event& e, int row, int column, int height, int width);

// A block of screen cells a widget answers clicks on; an empty one (width 0) holds nothing.
struct screen_area {
  int row = 0, column = 0, height = 0, width = 0;
};
bool mouse_in(const mouse_event& e, const screen_area& a);
// The index of the first area holding the event, or -1.
int area_under(const mouse_event& e, std::initializer_list<screen_area> areas);

// For a focus loop whose field `current` (an index into areas) handed back keys::mouse: the index
// of another field under the click, which is reposted so that the field takes it once it has the
// focus; -1 when the click is on no other field (it then does nothing).
int focus_under_click(int current, std::initializer_list<screen_area> areas);

// The next my_getch answers keys::mouse with the event just read, once.
void repost_mouse();
// The next my_getch answers `key` once more; a keys::mouse comes back with the event just read.
void unread_key(key_code key);
// For my_getch: true (once) when a key was put back, which is then in `key` (and a mouse event
// the current event).
bool take_unread_key(key_code& key);

// Drops a key put back and not read yet (a new run of the library, a test, starts afresh).
void forget_unread_key();

// After a left press on something that acts when the button comes up (a button, a menu item):
// waits for the release and says whether it came inside `a`. Anything that comes first (a
// terminal that reports no releases, a key) counts as a release inside and is read again next.
bool released_inside(const screen_area& a);

// What a left press outside the focused widget stands for: the key of the key line label under
// it, or keys::mouse when it stands for nothing.
key_code click_key(const mouse_event& e);
// For a widget's loop, a keys::mouse that the widget itself has no use for: 0 (nothing, wait on)
// for anything but a left press, else what click_key makes of the press.
key_code mouse_elsewhere();
// The key of the bottom line's label at column, as the line is drawn now; 0 for none. Labels
// are the key's name (F1 to F10, Del, Esc, Tab, Shift-Tab, Alt-X, the Enter arrow) and a word;
// a line of numbered function key slots (as the help viewer shows) gives the slot's key when
// the slot has a label.
key_code key_line_key(int column);

// Waits for a key, as "press any key" means it: mouse events other than a press (a release still
// on its way from the click that led here, a wheel step) do not count.
key_code my_getch_any();
