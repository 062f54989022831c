// The configuration file RMP.CFG beside the program: one line naming the default printer port,
// "Default Printer Port: LPTn".
#pragma once
#include <string>

// Reads the file at `path` once at start-up and sets printer_port from it. A missing, empty or
// foreign file leaves printer_port as it is; a digit other than 1-3 after the prefix gives 1.
void read_config(const char* path);

// Writes the line for the current printer_port to `path`, replacing the file. A file that cannot
// be written is left alone and nothing is reported: the setting still holds for this run. 1 when
// written, else 0.
int write_config(const char* path);

// The program's copy beside it may be read-only once installed, so each user may also have one
// of their own, in the same format: $XDG_CONFIG_HOME/rmp/RMP.CFG, else ~/.config/rmp/RMP.CFG.
// Empty when there is no home directory.
std::string user_config_file();
// Reads the program's copy at `program_copy`, then the user's own, which wins when present.
void load_config(const char* program_copy);
// Writes the program's copy; the user's own (its directory created when missing) is written when
// the program's cannot be, and whenever it exists, so that the choice holds at the next start.
void store_config(const char* program_copy);
