// Boxed lists: a list box inside a full single-line frame with a title; the whole frame lights
// up while the list has the focus.
#pragma once
#include "ui/list.h"

// A frame of height x width at dialog position (row, column) around a list of height - 2 rows.
list_handle* create_xlist(dialog_handle* d, int row, int column, int height, int width,
                          const char* title, const char* const* list, int count, int* start,
                          int* selected, const char* prefix);
key_code dialog_xlist(list_handle* l);
void remove_xlist(list_handle* l);
