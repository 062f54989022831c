// The file commands: Open, Save and Save As, the current file's name as the main window's title.
#pragma once
#include "stdpanel/filehelp.h"
#include "ui/history.h"
#include "ui/layout.h"

// Longest path the program keeps, with its terminator (the platform's PATH_MAX).
constexpr int path_size = file_path_size;

// The current channel file as the user named it (its case kept), "UNTITLED" at load.
extern char filename[path_size];
extern char filespec[path_size];  // the pattern last used in the file prompt, "*.*" at load
extern _history_data* filename_history;  // names accepted in the file prompt (Open, Save As)

// Open: `file` is a name from the command line, or null to prompt for one.
void open_file(const char* file);
void save_file();
void saveas_file();
// Redraws the main window's frame and title from filename; a name too long for the frame shows
// its end.
void update_title();
// The main window's frame, whose title is the file's name: drawn at (1, 1), 12 x 50, on the
// 80 x 25 screen; it grows with the screen's height.
constexpr screen_area main_window_design{1, 1, 12, 50};
screen_area main_window_area();
// 1 when the name is an existing directory.
int is_directory(const char* name);
