#include "platform/headless.h"

uint16_t headless_backend::get_key() {
  if (keys.empty()) throw script_exhausted();
  uint16_t k = keys.front();
  keys.pop_front();
  ++keys_read;
  return k;
}
