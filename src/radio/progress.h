// The progress dialog of the Read and Write commands: a line saying what is being done, the
// "Channels Complete" percentage and a 34-cell bar. It takes no keys, so the user cannot
// interrupt a transfer half-way; only the program being told to end stops it.
#pragma once
#include "radio/sinks.h"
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

// A command's progress shown in its dialog: the power-up line, one line per channel with the bar
// and the percentage, the restart line. The backup shows as its own line before the write; the
// bar counts channels only.
struct dialog_progress : progress_sink {
  explicit dialog_progress(dialog_handle* dialog) : d(dialog) {}
  void phase(radio_phase p) override;
  void item(int number) override;
  void done(int done, int total) override;
  // A termination signal or a hang-up waits: the command stops where the radio is left in a
  // known state, and the program ends after it.
  bool stop_requested() override;

 private:
  dialog_handle* d;
  radio_phase current = radio_phase::power_up;
};
