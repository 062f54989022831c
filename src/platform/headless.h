// The headless screen backend: no terminal at all. Keys come from a script queued by the caller;
// the screen is read back from video_buffer. Tests and the soak run use it.
#pragma once
#include <cstdint>
#include <deque>
#include <stdexcept>

#include "platform/video.h"

// Thrown by get_key() when the script has run out, so that a test whose keys do not lead where it
// expected fails instead of waiting for ever.
struct script_exhausted : std::runtime_error {
  script_exhausted() : std::runtime_error("key script exhausted") {}
};

struct headless_backend : screen_backend {
  std::deque<uint16_t> keys;  // the script, front first
  bool mono = false;          // what monochrome() answers
  unsigned presents = 0;      // how many times the program presented
  unsigned keys_read = 0;     // how many keys the program consumed

  void present(const screen_element*, const cursor_state&) override { ++presents; }
  uint16_t get_key() override;
  uint16_t poll_key() override { return keys.empty() ? 0 : keys.front(); }
  bool monochrome() const override { return mono; }
};
