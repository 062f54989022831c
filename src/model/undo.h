// Undo and redo of changes to the channel table and the radio settings.
//
// A change is whatever one command did between change_begins() and change_ends(): the history
// compares the table and the settings before and after and keeps, as one step, only the rows and
// the settings that differ, in their other version. Undoing a step swaps those back in, and the
// step then holds what redo puts back, so a step of the whole table costs one table. The history
// also carries the name the table goes by (the caller's file name), so undoing an Open gives back
// the old name with the old table; a change of the name alone is no step.
//
// The printer port is not part of it: it belongs to this PC (RMP.CFG), not to the radio's data.
#pragma once
#include <cstddef>
#include <string>

// Steps kept; the oldest go first.
constexpr int undo_limit = 1000;

// Forgets every step. The table as it stands is what the file `name` holds when is_saved is 1.
void clear_undo_history(const char* name);
// Notes the table, the settings and `name` before a command.
void change_begins(const char* name);
// Records what the command changed as one step (nothing when nothing changed) and drops the steps
// that could be redone. When is_saved is 1 afterwards, the state now is what the file `name`
// holds.
// Pre: change_begins was called.
void change_ends(const char* name);

// Takes back the last step; 0 when there is none (nothing happens then). `name` holds the current
// name and receives the name of the state now current. is_saved becomes 1 exactly when that
// state is the one last saved under that name or opened from it, or one reached from such a
// state by changes that left the table saved (File New, the LCD display and protect panels).
int undo_change(std::string& name);
// Puts back the step last taken back; 0 when there is none.
int redo_change(std::string& name);

int undo_steps();  // steps that can be taken back
int redo_steps();  // steps that can be put back
// Bytes the history holds, its bookkeeping included.
size_t undo_memory();
