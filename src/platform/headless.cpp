#include "platform/headless.h"

#include <cstring>

#include "platform/keys.h"

uint16_t headless_backend::get_key() {
  if (keys.empty() && escape_when_exhausted) {
    if (!has_frozen) {
      std::memcpy(frozen, video_buffer, sizeof(screen_element) * size_t(screen_rows * screen_cols));
      frozen_rows = screen_rows;
      frozen_cols = screen_cols;
      frozen_cursor = video_cursor;
      has_frozen = true;
    }
    if (escape_limit-- > 0) return 0x011B;
  }
  if (keys.empty()) throw script_exhausted();
  uint16_t k = keys.front();
  keys.pop_front();
  ++keys_read;
  if (typed_ahead) --typed_ahead;
  if (k == keys::mouse) {
    // A keys::mouse pushed without an event reads as a press nowhere on the screen.
    platform_set_mouse_event(mouse.empty() ? mouse_event{} : mouse.front());
    if (!mouse.empty()) mouse.pop_front();
  }
  if (k == keys::resize && !sizes.empty()) {
    rows = sizes.front().first;
    cols = sizes.front().second;
    sizes.pop_front();
  }
  return k;
}

void headless_backend::discard_input() {
  ++discards;
  // A change of the window's size is no input of the user's: it stays.
  std::deque<uint16_t> kept;
  for (; typed_ahead && !keys.empty(); --typed_ahead) {
    const uint16_t k = keys.front();
    keys.pop_front();
    if (k == keys::resize) kept.push_back(k);
    if (k == keys::mouse && !mouse.empty()) mouse.pop_front();
    if (k == keys::paste && !pastes.empty()) pastes.pop_front();
  }
  typed_ahead = 0;
  keys.insert(keys.begin(), kept.begin(), kept.end());
}

void headless_backend::push_mouse(const mouse_event& e) {
  keys.push_back(keys::mouse);
  mouse.push_back(e);
}

void headless_backend::push_resize(int r, int c) {
  keys.push_back(keys::resize);
  sizes.emplace_back(r, c);
}

std::string headless_backend::take_paste() {
  if (pastes.empty()) return {};
  std::string t = std::move(pastes.front());
  pastes.pop_front();
  return t;
}

void headless_backend::show_frozen() {
  if (!has_frozen) return;
  // The screen as it was then, at the size it had.
  if (frozen_rows != screen_rows || frozen_cols != screen_cols) set_screen_size(frozen_rows, frozen_cols);
  std::memcpy(video_buffer, frozen, sizeof(screen_element) * size_t(frozen_rows * frozen_cols));
  video_cursor = frozen_cursor;
  // Ready for the next look.
  has_frozen = false;
  escape_when_exhausted = false;
  escape_limit = 64;
}
