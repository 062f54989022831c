/*
 * Draws a transfer's progress in a fixed dialog. A command opens the dialog and then reports
 * through the sink: phase stores the stage and sets the text line, and item and done check that
 * stored stage before they draw, so phase must come first.
 */
#include "radio/progress.h"

#include <cstdio>

#include "platform/signals.h"

namespace {
constexpr int bar_row = 4, bar_column = 2;       // dialog-relative
constexpr int percent_row = 3, percent_column = 31;
constexpr unsigned char bar_cell = 0xB0;
}  // namespace

float progress_fraction(int done, int total) {
  // Nothing to do counts as complete, which also avoids dividing by zero.
  if (total <= 0) return 1.0f;
  float f = float(done) / float(total);
  return f > 1.0f ? 1.0f : f;
}

// Both go through double on purpose: 29 of 50 is 0.57999998f, which shows as 57 %, the figure
// users of the radio know.
int progress_cells(float fraction) { return int(34.0 * fraction); }
int progress_percent(float fraction) { return int(fraction * 100.0); }

dialog_handle* open_progress(const char* title) {
  dialog_handle* d = create_dialog(8, 20, 6, 38, title, nullptr, 0);
  put_dialog(d, percent_row, 3, "Channels Complete");
  put_dialog(d, percent_row, percent_column, "  0%");
  put_area(d->win->y + bar_row, d->win->x + bar_column, 1, progress_bar_cells, 3, ' ',
           color_data.menu_highlight_color);
  my_setcursor(0x2000);
  return d;
}

void progress_line(dialog_handle* d, const char* text) { put_dialog(d, 1, 3, text); }

// Draws only the filled cells and clears none, so the bar can grow but not shrink. 29 of 50 fills
// 19 cells.
void show_progress(dialog_handle* d, int done, int total) {
  float f = progress_fraction(done, total);
  // Only the characters: the bar keeps the colour it was cleared to.
  put_area(d->win->y + bar_row, d->win->x + bar_column, 1, progress_cells(f), 1, bar_cell, 0);
  printf_dialog(d, percent_row, percent_column, "%3d%%", progress_percent(f));
}

void dialog_progress::phase(radio_phase p) {
  current = p;
  switch (p) {
    case radio_phase::power_up:
      progress_line(d, "Initialization and Power Up ...");
      break;
    case radio_phase::backup:
      // Padded to 33 characters like the lines after it, to cover a longer text left in the row.
      progress_line(d, "      Backing Up Radio ...       ");
      break;
    case radio_phase::blocks:
      // The information blocks have always gone under the power-up line.
      progress_line(d, "Initialization and Power Up ...  ");
      break;
    case radio_phase::resetting:
      progress_line(d, "       Resetting Radio ...       ");
      break;
    case radio_phase::reading:
    case radio_phase::writing:
    case radio_phase::restoring:
      break;
  }
}

void dialog_progress::item(int number) {
  const char* format = current == radio_phase::reading   ? "     Reading Channel %3.3d ...     "
                       : current == radio_phase::writing ? "     Writing Channel %3.3d ...     "
                                                         : nullptr;
  // While backing up or restoring, number is a byte address, so the stage's line stays as it is.
  if (!format) return;
  char line[40];
  std::snprintf(line, sizeof line, format, number);
  progress_line(d, line);
}

// Other stages may count bytes, which would move a bar meant for channels.
void dialog_progress::done(int done, int total) {
  if (current == radio_phase::reading || current == radio_phase::writing)
    show_progress(d, done, total);
}

bool dialog_progress::stop_requested() { return shutdown_waiting(); }
