#include "platform/headless.h"

#include <cstring>

#include "platform/keys.h"

uint16_t headless_backend::get_key() {
  if (keys.empty() && escape_when_exhausted) {
    if (!has_frozen) {
      std::memcpy(frozen, video_buffer, sizeof frozen);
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
  return k;
}

void headless_backend::discard_input() {
  ++discards;
  for (; typed_ahead && !keys.empty(); --typed_ahead) {
    if (keys.front() == keys::mouse && !mouse.empty()) mouse.pop_front();
    if (keys.front() == keys::paste && !pastes.empty()) pastes.pop_front();
    keys.pop_front();
  }
  typed_ahead = 0;
}

void headless_backend::push_mouse(const mouse_event& e) {
  keys.push_back(keys::mouse);
  mouse.push_back(e);
}

std::string headless_backend::take_paste() {
  if (pastes.empty()) return {};
  std::string t = std::move(pastes.front());
  pastes.pop_front();
  return t;
}

void headless_backend::show_frozen() {
  if (!has_frozen) return;
  std::memcpy(video_buffer, frozen, sizeof frozen);
  video_cursor = frozen_cursor;
  // Ready for the next look.
  has_frozen = false;
  escape_when_exhausted = false;
  escape_limit = 64;
}
