// The help viewer: a full-screen hypertext reader for every F1 of the program. A context names a
// help file, a chapter and a search text ([file "^"][chapter]["%" search]); the empty context is
// the table of contents of the main help file.
#pragma once
#include "help/mischelp.h"
#include "ui/string.h"
#include "ui/tcua.h"

// Entries typed in the viewer's help file prompt.
extern _history_data hfile_history;

// The file prompt F7 opens to choose another help file: title, first field, the name buffer
// (holds the starting name, receives the chosen path; help_path_max bytes), the pattern buffer
// (help_path_max bytes), the history, an extra key and its button text. Returns the key that ended it; Esc
// leaves both buffers as they were. Null until start-up installs the file prompt: F7 then does
// nothing.
using help_file_prompt_function = key_code (*)(const char* title, int first_field, char* name,
                                               char* pattern, _history_data* history,
                                               key_code extra_key, const char* extra_text);
extern help_file_prompt_function help_file_prompt;

// Runs the viewer for `context` and returns when the user leaves it; the caller's screen, cursor,
// globals and links come back as they were. Usable from any dialog and from the viewer itself.
void help_system(const char* context);

// One page, named by `link` relative to the page it is followed from, and every page reached from
// it. Returns the key that ended it (Esc or Backspace), or -1 after an error message.
int help(int depth, const char* link, const char* current_path, const char* current_chapter);
