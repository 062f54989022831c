// The emergency copy: when the program is told to end (hang-up, termination) with unsaved
// changes, the table and settings go into a channel file of their own beside the current file, so
// nothing is lost and nothing existing is overwritten.
#pragma once
#include <string>

// The name the copy gets for the current file `current` ("UNTITLED" when there is none): the name
// plus ".save", or ".save.1", ".save.2" ... when that exists already.
std::string emergency_save_name(const std::string& current);

// Writes the live table and settings as a channel file next to `current` (or, when that cannot be
// written, under the same name in the current directory, then in $HOME), never over an existing
// file. Returns the path written, or an empty string when nothing was unsaved or nothing could be
// written.
std::string emergency_save(const std::string& current);
