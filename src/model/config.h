// The configuration file RMP.CFG: one line naming the default printer port,
// "Default Printer Port: LPTn". The copy beside the program is only read (it may be shared by
// every user of an installed program); each user's choice goes into their own.
#pragma once
#include <string>

// Reads the file at `path` once at start-up and sets printer_port from it. A missing, empty or
// foreign file leaves printer_port as it is; a digit other than 1-3 after the prefix gives 1.
// A FIFO or a device is not read (nor waited on).
void read_config(const char* path);

// Writes the line for the current printer_port to `path`, replacing the file. A file that cannot
// be written is left alone and nothing is reported: the setting still holds for this run. 1 when
// written, else 0. Written as every file the program writes: never through another user's link.
int write_config(const char* path);

// Each user's own copy, in the same format: $XDG_CONFIG_HOME/rmp/RMP.CFG, else
// ~/.config/rmp/RMP.CFG. Empty when there is no home directory.
std::string user_config_file();
// Reads the program's copy at `program_copy`, then the user's own, which wins when present. The
// program's copy is read only when it is a regular file in that directory: a link to a file
// elsewhere, a FIFO or a device there is passed over.
void load_config(const char* program_copy);
// Writes the current port to the user's own copy, its directory created when missing. Empty
// when written or when there is no home directory, else the reason ("PATH: why"): a directory
// that is not the user's own or that others may write, a file that cannot be written.
std::string store_config();
