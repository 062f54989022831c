// Terminal key decoding: the bytes a terminal sends for one key press, turned into the 16-bit BIOS
// key code (scan code high, character low) the rest of the program works with.
//
// Decoding is a pure function over a byte buffer, so the terminal backend only has to collect
// bytes and wait out the escape delay, and tests can feed it byte strings directly.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/mouse.h"

enum class decode_status {
  key,        // a key was decoded: code and used are set
  ignored,    // used bytes form something that is no key (an unknown sequence, a stray byte)
  need_more,  // the bytes may be the start of a longer sequence: wait for more or for the delay
  paste_begin,  // used bytes are the bracketed-paste begin marker: what follows is pasted text
};

struct decoded_key {
  decode_status status;
  uint16_t code;  // the BIOS key code when status is key, else 0
  size_t used;    // bytes consumed; 0 with need_more
  mouse_event mouse{};  // the event when code is keys::mouse
};

// How long a lone Esc (or an unfinished sequence) waits for the rest of a sequence. Terminals
// send a whole sequence in one write, so this only has to cover the gap inside one write burst.
constexpr int escape_delay_ms = 50;

// Decodes the first key in bytes. With more_may_follow set, a buffer that could still grow into a
// longer known sequence answers need_more. Without it (the escape delay has passed) the bytes are
// taken as they stand: a lone Esc is Esc, Esc followed by a character is that Alt key, and an
// unfinished control sequence is dropped.
// Pre: bytes is not empty.
decoded_key decode_key(std::string_view bytes, bool more_may_follow);

// Teaches the decoder a sequence the terminal's description (terminfo) gives for a key, for a
// terminal that spells it unlike the tables. A sequence the tables already decode keeps its
// meaning; one that does not begin with Esc is ignored.
void add_described_key(std::string_view seq, uint16_t code);
