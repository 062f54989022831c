// The configuration file RMP.CFG beside the program: one line naming the default printer port,
// "Default Printer Port: LPTn".
#pragma once

// Reads the file at `path` once at start-up and sets printer_port from it. A missing, empty or
// foreign file leaves printer_port as it is; a digit other than 1-3 after the prefix gives 1.
void read_config(const char* path);

// Writes the line for the current printer_port to `path`, replacing the file. A file that cannot
// be written is left alone and nothing is reported: the setting still holds for this run.
void write_config(const char* path);
