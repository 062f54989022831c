// Bracketed paste: with mode 2004 set the terminal wraps pasted text in ESC [ 200 ~ and
// ESC [ 201 ~, so the program can tell a paste from typing. Pasted text is never keys: it goes
// whole to the text field that has the focus, or nowhere.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

constexpr std::string_view paste_begin_marker = "\033[200~";
constexpr std::string_view paste_end_marker = "\033[201~";
// A paste keeps at most this much text; the rest, up to its end, is dropped.
constexpr size_t paste_limit = size_t(1) << 20;
// A paste whose end marker never comes ends after this much silence.
constexpr int paste_silence_ms = 1000;

// The characters of pasted text as the keys that type them: printable ASCII, and the code page 437
// characters of UTF-8 text (scan code 0, as typed on the keypad). Line ends, tabs, other control
// characters, escape sequences and bytes that are no character are dropped: a paste holds no keys.
std::vector<uint16_t> paste_keys(std::string_view text);

// Collects one paste after its begin marker. The text is taken as bytes, escape sequences and
// all; a begin marker inside it nests (pasted text that itself holds a marker pair stays text),
// and the paste ends at the end marker that closes the first one.
struct paste_reader {
  bool active = false;
  std::string text;  // what was pasted, at most paste_limit bytes

  void begin() {
    active = true;
    depth_ = 1;
    text.clear();
  }
  // Pre: active. Takes from bytes what belongs to the paste and returns how many bytes it used.
  // When the bytes end in what may be the start of a marker and more_may_follow is set, those
  // bytes are left for the next call; without it (the silence has passed) the paste ends with
  // what it has. active is false once the paste has ended.
  size_t feed(std::string_view bytes, bool more_may_follow);

 private:
  int depth_ = 0;
  void add(std::string_view s);
};
