// The file commands: Open, Save and Save As, the current file's name as the main window's title.
#pragma once
#include "ui/history.h"

// Longest path the program keeps (the platform's PATH_MAX).
constexpr int path_size = 4096;

extern char filename[path_size];  // the current channel file, "UNTITLED" at load
extern char filespec[path_size];  // the pattern last used in the file prompt, "*.*" at load
extern _history_data* filename_history;  // names accepted in the file prompt (Open, Save As)

// Open: `file` is a name from the command line, or null to prompt for one.
void open_file(const char* file);
void save_file();
void saveas_file();
// Redraws the main window's frame and title from filename.
void update_title();
// 1 when the name is an existing directory.
int is_directory(const char* name);
