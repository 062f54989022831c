// Random radios for property tests: EEPROM images made from a seed, mostly radios a Read takes
// (channels on the band, settings in range), some with damaged fields, some that do not answer.
#pragma once
#include <array>
#include <cstdint>
#include <random>

#include "radio/backup.h"

using block = std::array<uint8_t, 8>;

// Transmit or receive frequency in units of 100 Hz on the band and a raster.
bool on_band(long units);

struct image_maker {
  std::mt19937 r;
  explicit image_maker(unsigned seed) : r(seed) {}
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(r); }
  bool chance(int percent) { return pick(0, 99) < percent; }

  // Two fraction digits and an ending code (0-3: 00, 25, 50, 75) on one of the rasters.
  void fraction(int& d1, int& d2, int& sel);
  // A channel block in use that a Read accepts: on the band, its offset keeping it there.
  block valid_channel();
  // One field broken the way a damaged or foreign radio breaks it.
  void damage(block& b);
  eeprom_image make();
  // An empty radio's image whose 200 channels all hold valid_channel()s, drawn in channel order:
  // a Write of its table into an empty radio has every block to write.
  eeprom_image full_table();
};
