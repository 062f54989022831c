// File lists: two columns of 12-character names in a 31-column double frame, an information line
// elsewhere in the dialog showing the selected entry, and a linked text field that follows the
// selection. An entry's first 12 characters are its name in the list; its first blank ends the
// file name; as many characters as the information line is wide (44 in the prompt at 80 x 25)
// show there.
#pragma once
#include "ui/mouse.h"
#include "ui/string.h"
#include "ui/window.h"

struct flist_handle {
  window_handle* win;       // the frame window (31 columns, double line, destructive)
  const char* const* list;  // the entries
  int count;                // number of entries; 0 shows "No Files Found..."; -1 = placeholder
  int* start;               // caller's first-shown entry number (kept odd)
  int* element_selected;    // caller's selected entry number
  int info_y, info_x;       // screen position of the information line
  int info_width;           // its cells
  const char* dir_path;     // put in front of the selected name in the linked field
  string_handle* name_field;  // the linked text field
};

// A count of -1 draws only a placeholder frame inviting the user to select it; such a handle
// never takes the focus and is only removed.
flist_handle* create_flist(dialog_handle* d, int row, int column, int height, const char* title,
                           const char* footer, const char* const* list, int count, int* start,
                           int* selected, int info_row, int info_column, int info_width,
                           const char* dir_path, string_handle* name_field);
// One focus visit. A click picks the entry under it, a double click on the picked one is Enter,
// the wheel moves three rows, the scroll bar's arrows a row and its track a page; a click outside
// ends the visit with keys::mouse.
key_code dialog_flist(flist_handle* f);
// The cells of the frame and what it holds.
screen_area flist_area(const flist_handle* f);
void remove_flist(flist_handle* f);

// Draws the entries from (row, column), the first inside column of the frame, and the
// information line at its screen position.
void put_flist(int row, int column, int rows, const char* const* list, int count, int start,
               int selected, int info_row, int info_column, int info_width);
key_code dialog_flist_help(int row, int column, int rows, const char* const* list, int count,
                           int* start, int* selected, int info_row, int info_column,
                           int info_width, const char* dir_path, string_handle* name_field);
