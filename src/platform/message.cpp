#include "platform/message.h"

#include <cctype>
#include <vector>

std::string message_fill(std::string_view text, std::initializer_list<std::string_view> parts) {
  std::string out;
  out.reserve(text.size() + 32);
  const std::string_view* next = parts.begin();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == 's' || text[i + 1] == 'd')) {
      if (next != parts.end()) out += *next++;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

namespace {
// The fixed parts of a message, around its placeholders ("%s", "%d" and printf's "%3.3d").
std::vector<std::string_view> fixed_parts(std::string_view message) {
  std::vector<std::string_view> parts;
  size_t from = 0;
  for (size_t i = 0; i < message.size(); ++i) {
    if (message[i] != '%') continue;
    size_t j = i + 1;
    while (j < message.size() && (std::isdigit(static_cast<unsigned char>(message[j])) ||
                                  message[j] == '.' || message[j] == '-'))
      ++j;
    if (j < message.size() && (message[j] == 's' || message[j] == 'd' || message[j] == 'u')) {
      parts.push_back(message.substr(from, i - from));
      from = j + 1;
      i = j;
    }
  }
  parts.push_back(message.substr(from));
  return parts;
}
}  // namespace

bool message_matches(std::string_view message, std::string_view text) {
  const std::vector<std::string_view> parts = fixed_parts(message);
  if (parts.size() == 1) return text == message;
  if (!text.starts_with(parts.front()) || !text.ends_with(parts.back())) return false;
  size_t at = parts.front().size();
  const size_t end = text.size() - parts.back().size();
  if (at > end) return false;
  for (size_t k = 1; k + 1 < parts.size(); ++k) {
    const size_t found = text.substr(0, end).find(parts[k], at);
    if (found == std::string_view::npos) return false;
    at = found + parts[k].size();
  }
  return true;
}
