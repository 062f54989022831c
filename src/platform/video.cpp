#include "platform/video.h"

#include <algorithm>

#include "platform/terminal.h"

int screen_rows = design_rows, screen_cols = design_cols;
screen_element video_buffer[most_rows * most_cols];
cursor_state video_cursor;
screen_focus video_focus;

namespace {
screen_backend* current_backend = nullptr;  // not owned
}

void set_screen_backend(screen_backend* backend) { current_backend = backend; }
screen_backend* get_screen_backend() { return current_backend; }

void set_screen_size(int rows, int cols) {
  screen_rows = std::clamp(rows, least_rows, most_rows);
  screen_cols = std::clamp(cols, least_cols, most_cols);
  std::fill(video_buffer, video_buffer + screen_rows * screen_cols, screen_element{' ', 0x07});
  video_focus = {};
}

bool platform_wanted_screen_size(int& rows, int& cols) {
  if (!current_backend) return false;
  int r = 0, c = 0;
  current_backend->device_size(r, c);
  if (r <= 0 || c <= 0) r = design_rows, c = design_cols;
  if (r < least_rows || c < least_cols) return false;
  rows = std::min(r, most_rows);
  cols = std::min(c, most_cols);
  return true;
}

void platform_present() {
  if (current_backend) current_backend->present(video_buffer, video_cursor);
}

void platform_console_restore() {
  // The program's screen may already be up without anything drawn on it: leave it, so what is
  // printed next lands on the user's own screen and stays there.
  screen_backend* terminal = terminal_screen();
  terminal_close();
  if (terminal && current_backend == terminal) current_backend = nullptr;
}
