// Names between UTF-8 and code page 437 cells: every character with a glyph becomes its one
// cell, anything else one visible stand-in, and cells turn back into the very name.
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

TEST(Cp437Names, NamesAsCells) {
  struct {
    const char* what;
    std::string name, cells;
  } const cases[] = {
      {"ASCII", "Club 2.rmp", "Club 2.rmp"},
      {"two-byte letter", "caf\xC3\xA9.rmp", "caf\x82.rmp"},
      {"box drawing", "\xE2\x95\x94x", "\xC9x"},
      {"no-break space", "a\xC2\xA0" "b", "a\xFF" "b"},
      {"a character the code page lacks", "\xE2\x82\xAC.rmp", "?.rmp"},
      {"four bytes, one stand-in", "\xF0\x9F\x93\xBB.rmp", "?.rmp"},
      {"a byte that is no UTF-8", "a\xFF" "b", "a?b"},
      {"a lone continuation byte", "a\x80", "a?"},
      {"a cut sequence", "a\xC3", "a?"},
      {"a sequence cut by ASCII", "\xE2\x82x", "??x"},
      {"an overlong slash", "\xC0\xAF", "??"},
      {"a surrogate", "\xED\xA0\x80", "???"},
      {"above the last code point", "\xF4\x90\x80\x80", "????"},
      {"control bytes stay cells", "a\nb\x1B" "c", "a\nb\x1B" "c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(name_to_cp437(c.name), c.cells);
  }
}

TEST(Cp437Names, EachHighCellIsTheGlyphOfOneCodePoint) {
  for (int ch = 0x80; ch <= 0xFF; ++ch) {
    SCOPED_TRACE(ch);
    EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(uint8_t(ch))), ch);
  }
  EXPECT_EQ(unicode_to_cp437(U'A'), 0);
  EXPECT_EQ(unicode_to_cp437(U'\u20AC'), 0);  // euro sign
}

// Any cells turn into a name and back unchanged; any name made of characters with glyphs turns
// into cells and back unchanged.
TEST(Cp437Names, RoundTrips) {
  std::mt19937 rng(20261224);
  std::uniform_int_distribution<int> byte(1, 255), length(0, 40);
  for (int i = 0; i < 5000; ++i) {
    std::string cells;
    for (int n = length(rng); n > 0; --n) cells += char(byte(rng));
    const std::string name = cp437_to_name(cells);
    ASSERT_EQ(name_to_cp437(name), cells) << i;
    ASSERT_EQ(cp437_to_name(name_to_cp437(name)), name) << i;
  }
}

}  // namespace
