// What a radio's 2048-byte EEPROM means, field by field, written down from the radio's memory map
// on its own (not from the program's codecs), for tests that send an image through the program
// and back: a Read, a Save, an Open and a Write must give the radio back every field that
// carries meaning.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

using eeprom_image = std::array<uint8_t, 2048>;

// Channel blocks the capacity code (bytes 6 and 7) gives: 200, 50 or 40, any other pair 10.
int image_channels(const eeprom_image& image);

// Brings every value a channel file cannot hold to the nearest one it can, as a Read must before
// the table is saved: a time-out timer above 15 (450 s) to 15, a self or environmental code digit
// above 9 to 9, a digit count above 24 to 24. The bit that goes with the call mode "7 columns and
// answer" is set to follow the mode, as every Write stores it. Returns the names the Read's
// message gives them, in its order.
std::vector<std::string> fit_image(eeprom_image& image);

// Where `actual` differs from `expected` in what carries meaning, one line per field; empty when
// nowhere. Ignored: the display and protect bytes beyond what they select, the lock bit, the
// bits of a channel block that carry nothing, everything but the in-use bit of a channel not in
// use, and the tone of a channel whose CTCSS mode is None. Every other byte, reserved or not,
// must be equal.
std::vector<std::string> meaning_differences(const eeprom_image& expected,
                                             const eeprom_image& actual);
