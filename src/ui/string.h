// One-line text fields: a caller-owned buffer edited in place through a view that may be
// narrower than the buffer, with insert and overwrite modes and an optional Down-key hook.
#pragma once
#include "ui/history.h"
#include "ui/mouse.h"
#include "ui/window.h"

// A Down-key hook: gets the buffer, the field size and the field's history (null when the field
// has none); returns nonzero when it has changed the buffer.
using down_key_hook = int (*)(char* buffer, int size, _history_data* history);

struct string_handle {
  int y, x;                  // screen position of the field's first cell
  int view_size;             // cells shown
  char* field;               // caller's buffer of field_size + 1 bytes
  int field_size;            // most characters the field takes
  _history_data* history;    // the field's history, or null
  down_key_hook down_key_function;  // called on Down, or null
  // Also takes the code page's characters above ASCII (typed as UTF-8); a character the code
  // page lacks is refused with the error beep. Off for every field but those that name files.
  bool takes_cp437 = false;
};

// Creates a field at dialog position (row, column) and draws it at rest, with the hook's marker
// right of it.
string_handle* create_string(dialog_handle* d, int row, int column, int view_size, char* field,
                             int field_size, _history_data* history, down_key_hook hook);
// Redraws the field at rest (after the caller changed the buffer).
void put_string(string_handle* s);
// One focus visit: edits the buffer until a critical key and returns it. A click on the text puts
// the cursor there, a click on the hook's marker is Down, a click elsewhere ends the visit with
// keys::mouse.
key_code dialog_string(string_handle* s);
key_code dialog_string_help(int row, int column, int view_size, char* field, int field_size,
                            _history_data* history, down_key_hook hook, bool takes_cp437 = false);
void remove_string(string_handle* s);
// The cells of the field and of its hook's marker.
screen_area string_area(const string_handle* s);
