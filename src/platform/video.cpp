#include "platform/video.h"

#include <unistd.h>

#include <cstdio>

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

void platform_console_clear() {
  if (isatty(STDOUT_FILENO)) std::fputs("\033[H\033[2J", stdout);
}
