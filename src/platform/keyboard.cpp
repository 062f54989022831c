/*
 * Forwards keyboard input calls to the current screen backend, looked up on each call.
 */
#include "platform/keyboard.h"

#include "platform/video.h"

// Presents before waiting, or the user would answer a stale screen.
uint16_t platform_get_key() {
  screen_backend* b = get_screen_backend();
  if (!b) return 0x011B;
  b->present(video_buffer, video_cursor);
  return b->get_key();
}

std::string platform_take_paste() {
  screen_backend* b = get_screen_backend();
  return b ? b->take_paste() : std::string();
}

// A missing backend reads as no key waiting.
uint16_t platform_poll_key() {
  screen_backend* b = get_screen_backend();
  return b ? b->poll_key() : 0;
}

void platform_discard_input() {
  if (screen_backend* b = get_screen_backend()) b->discard_input();
}
