// The main window's editing keys: marking, the clipboard, inserting, deleting and moving rows,
// undo and redo, and choosing a channel by typing its number. The work is done by the table's
// range edits, the clipboard and the undo history; this module only maps keys to them.
#pragma once
#include <vector>

#include "ui/list.h"

// The keys handled here, for the main window's critical key list.
std::vector<key_code> list_edit_keys();

// The main window's mark: the item (1-based) a marked range started from, 0 for none. The list
// box extends and clears it; the commands here use and clear it.
extern int channel_mark;

// Runs the command of an editing key on the main window's list.
void run_list_edit(key_code key, list_handle* list);
// Any other key ends a channel number being typed.
void end_typed_number();
