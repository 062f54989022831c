// Fuzz target for terminal input: any bytes, as keys and mouse reports arrive from a terminal.
// The first byte says where the input is split into two reads; the rest is the input. Decoding
// must always make progress, never take more than it was given, and give the same keys and
// mouse events whether the bytes came in one read or two.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keydecode.h"
#include "platform/keys.h"

namespace {

struct decoded {
  uint16_t code;
  mouse_event mouse;
  bool operator==(const decoded&) const = default;
};

// As the terminal backend does: decode each read as far as it goes, then, once the escape delay
// has passed, what is left as it stands.
std::vector<decoded> decode_reads(std::string_view first, std::string_view second) {
  std::vector<decoded> out;
  std::string input;
  auto run = [&](bool more) {
    while (!input.empty()) {
      decoded_key d = decode_key(input, more);
      if (d.status == decode_status::need_more) {
        if (!more || d.used != 0) std::abort();
        return;
      }
      if (d.used == 0 || d.used > input.size()) std::abort();
      if (d.status == decode_status::key) {
        if (d.code == keys::mouse && (d.mouse.row < 0 || d.mouse.col < 0)) std::abort();
        out.push_back({d.code, d.code == keys::mouse ? d.mouse : mouse_event{}});
      }
      input.erase(0, d.used);
    }
  };
  input.append(first);
  run(true);
  input.append(second);
  run(true);
  run(false);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  size_t cut = data[0] % (bytes.size() + 1);
  if (decode_reads(bytes, {}) != decode_reads(bytes.substr(0, cut), bytes.substr(cut)))
    std::abort();
  return 0;
}
