// The program's clipboard: copies of channel rows, kept apart from the table and from the file
// they came from, so they can still be pasted after another file was opened or the table emptied.
#pragma once

// Replaces the clipboard by the rows first..last (channel numbers, both included).
void copy_channels(int first, int last);
// How many rows the clipboard holds (0 before the first copy).
int clipboard_size();
// Puts the clipboard's rows from channel `number` down, renumbered to their new places. Refused
// with a message (0) when they would run past channel 199; 0 also when the clipboard is empty.
int paste_channels(int number);
// Empties the clipboard.
void clear_clipboard();
