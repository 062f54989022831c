// Code page 437 shown with its usual Unicode glyphs (NUL shows blank).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

char32_t cp437_to_unicode(uint8_t ch);
// The glyph of ch as UTF-8.
std::string cp437_utf8(uint8_t ch);
// The character (0x80-0xFF) whose glyph is the code point u above ASCII, or 0 when none is.
uint8_t unicode_to_cp437(char32_t u);

// File names are UTF-8 bytes on this system; the screen shows code page 437 cells.
// A name as cells: ASCII bytes (control bytes included, which the screen shows as glyphs) stay
// as they are, every other character becomes the cell of the same glyph, and a character code
// page 437 lacks, or a byte that is not UTF-8, becomes the stand-in '?'. One cell per character.
std::string name_to_cp437(std::string_view name);
// Cells back to a name: ASCII as it is, every other cell as the UTF-8 of its glyph. Gives back
// the name name_to_cp437 was given whenever that used no stand-in.
std::string cp437_to_name(std::string_view cells);
// The stand-in for a character of a name the screen cannot show.
constexpr char cp437_stand_in = '?';
