// Which receive frequencies and transmit offsets a channel may hold: the radio covers
// 130.0000-173.9950 MHz on a 5 kHz or 12.5 kHz raster, with an offset of at most 15.9999 MHz
// whose transmit frequency must lie on the same raster and range.
//
// A frequency is (integer MHz, fraction in units of 100 Hz, 0-9999): 145.6250 MHz is (145, 6250).
// An offset is the same plus a sign character: ' ' (none), '+' or '-'.
#pragma once
#include <cstdint>

// The largest offset MHz a channel holds (the radio stores it in four bits); any fraction up to
// .9999 goes with it.
constexpr unsigned max_offset_mhz = 15;

// Results of the last conversion, read right after convert_frequency / convert_offset.
extern uint16_t fmhz, fkhz;  // last frequency converted
extern uint16_t omhz, okhz;  // last offset converted
extern char osign;           // its sign: ' ', '+' or '-'

// 1 when 130 <= mhz <= 173, khz <= 9999 and khz is a multiple of 125 or of 50.
int is_valid_frequency(unsigned mhz, unsigned khz);

// Parses "MMM[.FFFF]" (at most 3 integer and 4 fraction digits; the empty text is 0) into
// fmhz/fkhz; 0 when the text does not parse.
int convert_frequency(const char* frequency);
// Parses "[s]MM[.FFFF]" with an optional sign ' ', '-' or '+' (default '+') into osign/omhz/okhz.
int convert_offset(const char* offset);

// 1 when the offset is zero or receive frequency plus offset is a valid frequency.
int validate_both(unsigned fmhz, unsigned fkhz, char osign, unsigned omhz, unsigned okhz);

// The edit panel's field checks. Each returns 1 with the canonical 8-character text in the
// 9-byte `formatted`, or shows its message with error_panel and returns 0. The caller's texts
// are never changed.
int validate_frequency(const char* frequency, const char* offset, char* formatted);
int validate_offset(const char* frequency, const char* offset, char* formatted);
