// The progress dialog of the Read and Write commands: a line saying what is being done, the
// "Channels Complete" percentage and a 34-cell bar. It takes no keys, so a transfer cannot be
// interrupted half-way.
#pragma once
#include "ui/window.h"

constexpr int progress_bar_cells = 34;

// The share of a transfer done after `done` of `total` channels, in single precision as the
// radio commands have always shown it, at most 1.
float progress_fraction(int done, int total);
// Bar cells and whole per cent for a share.
int progress_cells(float fraction);
int progress_percent(float fraction);

// Opens the dialog with `title` at 0 % and an empty bar, and hides the cursor.
dialog_handle* open_progress(const char* title);
// Shows the text of dialog row 1 (what is being done now).
void progress_line(dialog_handle* d, const char* text);
// Redraws the percentage and the bar after `done` of `total` channels.
void show_progress(dialog_handle* d, int done, int total);
