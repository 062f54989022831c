// The headless screen backend: no terminal at all. Keys come from a script queued by the caller;
// the screen is read back from video_buffer. Tests and the soak run use it.
#pragma once
#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/mouse.h"
#include "platform/video.h"

// Thrown by get_key() when the script has run out, so that a test whose keys do not lead where it
// expected fails instead of waiting for ever.
struct script_exhausted : std::runtime_error {
  script_exhausted() : std::runtime_error("key script exhausted") {}
};

struct headless_backend : screen_backend {
  std::deque<uint16_t> keys;  // the script, front first
  std::deque<mouse_event> mouse;  // the events of the script's keys::mouse entries, in order
  std::deque<std::string> pastes;  // the text of each keys::paste in the script, in order
  bool mono = false;          // what monochrome() answers
  unsigned presents = 0;      // how many times the program presented
  unsigned keys_read = 0;     // how many keys the program consumed
  // How many keys at the front of the script the user has typed already, while the program was
  // busy: discard_input drops those (and the clicks and pastes among them).
  size_t typed_ahead = 0;
  unsigned discards = 0;      // how many times the program discarded input
  // The size of the pretend terminal; a script changes it with push_resize.
  int rows = design_rows, cols = design_cols;
  std::deque<std::pair<int, int>> sizes;  // the size of each keys::resize in the script, in order

  // A test that wants to look at a panel while it waits for a key, and still let the panel close
  // the normal way (so nothing it allocated is left behind), sets escape_when_exhausted: when the
  // script runs out the screen and cursor are kept in `frozen`, and Esc is answered from then on
  // (at most escape_limit times; then the script counts as exhausted after all).
  bool escape_when_exhausted = false;
  unsigned escape_limit = 64;
  bool has_frozen = false;
  screen_element frozen[most_rows * most_cols];
  int frozen_rows = 0, frozen_cols = 0;
  cursor_state frozen_cursor;
  // Puts the kept screen and cursor back into the video buffer, for the test's assertions, and
  // ends the escape mode.
  void show_frozen();

  void present(const screen_element*, const cursor_state&) override { ++presents; }
  // Appends a mouse event to the script.
  void push_mouse(const mouse_event& e);
  // Appends a change of the terminal's size to the script: when the program reads that far, the
  // size becomes rows x cols (any size, also below the least) and the program reads keys::resize.
  void push_resize(int rows, int cols);
  void device_size(int& r, int& c) const override {
    r = rows;
    c = cols;
  }

  uint16_t get_key() override;
  uint16_t poll_key() override { return keys.empty() ? 0 : keys.front(); }
  std::string take_paste() override;
  void discard_input() override;
  bool monochrome() const override { return mono; }
};
