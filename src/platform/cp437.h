// Code page 437 shown with its usual Unicode glyphs (NUL shows blank).
#pragma once
#include <cstdint>
#include <string>

char32_t cp437_to_unicode(uint8_t ch);
// The glyph of ch as UTF-8.
std::string cp437_utf8(uint8_t ch);
