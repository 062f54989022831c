// Field histories: the texts entered earlier in one text field, newest first, and the panel that
// lets the user pick one of them (a text field's Down hook).
#pragma once

struct _history_data {
  int count;       // number of entries
  int max_strlen;  // length of the longest entry
  char** list;     // the entries, newest first; allocated here, never freed
};

// Puts a copy of text first, unless it equals the newest entry.
void add_history(_history_data* history, const char* text);
// Shows the history; on Enter copies at most `size` characters of the chosen entry into buffer
// (which holds size + 1 bytes) and returns 1, else returns 0.
int history_panel(char* buffer, int size, _history_data* history);
