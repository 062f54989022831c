#include "platform/visible.h"

#include <cstdio>

namespace {

void escape(std::string& out, unsigned char c) {
  char code[5];
  std::snprintf(code, sizeof code, "\\%03o", unsigned(c));
  out += code;
}

// The length of the well-formed UTF-8 character starting at text[i], or 0 when there is none.
size_t utf8_length(std::string_view text, size_t i) {
  const unsigned char lead = static_cast<unsigned char>(text[i]);
  size_t n = 0;
  if (lead >= 0xC2 && lead <= 0xDF)
    n = 2;
  else if (lead >= 0xE0 && lead <= 0xEF)
    n = 3;
  else if (lead >= 0xF0 && lead <= 0xF4)
    n = 4;
  else
    return 0;
  if (i + n > text.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
  return n;
}

}  // namespace

std::string visible(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F || c == '\\') {
      escape(out, c);
      ++i;
      continue;
    }
    if (c < 0x80) {
      out += char(c);
      ++i;
      continue;
    }
    const size_t n = utf8_length(text, i);
    if (n == 0) {
      // A byte outside any character: only the C1 range can act on a terminal.
      if (c <= 0x9F)
        escape(out, c);
      else
        out += char(c);
      ++i;
      continue;
    }
    const bool c1 = n == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    for (size_t k = 0; k < n; ++k) {
      if (c1)
        escape(out, static_cast<unsigned char>(text[i + k]));
      else
        out += text[i + k];
    }
    i += n;
  }
  return out;
}
