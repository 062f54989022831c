#include "platform/video.h"

#include "platform/terminal.h"

screen_element video_buffer[screen_rows * screen_cols];
cursor_state video_cursor;

namespace {
screen_backend* current_backend = nullptr;  // not owned
}

void set_screen_backend(screen_backend* backend) { current_backend = backend; }
screen_backend* get_screen_backend() { return current_backend; }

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
