#include "platform/paste.h"

#include "platform/keydecode.h"

std::vector<uint16_t> paste_keys(std::string_view text) {
  std::vector<uint16_t> out;
  while (!text.empty()) {
    uint8_t first = uint8_t(text[0]);
    if (first < 0x20 || first == 0x7F) {
      // A control byte, or an escape sequence: skip it whole so its tail is not typed.
      size_t n = 1;
      if (first == 0x1B) {
        decoded_key d = decode_key(text, false);
        n = d.used ? d.used : 1;
      }
      text.remove_prefix(n);
      continue;
    }
    decoded_key d = decode_key(text, false);
    size_t n = d.used ? d.used : 1;
    if (d.status == decode_status::key && (d.code & 0xFF) >= 0x20 && (d.code & 0xFF) != 0x7F)
      out.push_back(d.code);
    text.remove_prefix(n);
  }
  return out;
}

void paste_reader::add(std::string_view s) {
  if (text.size() >= paste_limit) return;
  text.append(s.substr(0, paste_limit - text.size()));
}

size_t paste_reader::feed(std::string_view bytes, bool more_may_follow) {
  size_t used = 0;
  while (used < bytes.size()) {
    size_t esc = bytes.find('\033', used);
    if (esc == std::string_view::npos) {
      add(bytes.substr(used));
      used = bytes.size();
      break;
    }
    add(bytes.substr(used, esc - used));
    used = esc;
    std::string_view rest = bytes.substr(esc);
    if (rest.substr(0, paste_end_marker.size()) == paste_end_marker) {
      used += paste_end_marker.size();
      if (--depth_ == 0) {
        active = false;
        return used;
      }
      add(paste_end_marker);
      continue;
    }
    if (rest.substr(0, paste_begin_marker.size()) == paste_begin_marker) {
      used += paste_begin_marker.size();
      ++depth_;
      add(paste_begin_marker);
      continue;
    }
    // A marker cut off by the end of what has arrived so far.
    bool partial = rest.size() < paste_end_marker.size() &&
                   (paste_end_marker.substr(0, rest.size()) == rest ||
                    paste_begin_marker.substr(0, rest.size()) == rest);
    if (partial && more_may_follow) return used;
    add(rest.substr(0, 1));
    ++used;
  }
  if (!more_may_follow) active = false;  // silence: the end marker is not coming
  return used;
}
