#include "random_radio.h"

#include <cstring>

#include "sim/sim.h"

bool on_band(long units) {
  return units >= 1300000 && units <= 1739950 && (units % 125 == 0 || units % 50 == 0);
}

// Two fraction digits and an ending code (0-3: 00, 25, 50, 75) on one of the rasters.
void image_maker::fraction(int& d1, int& d2, int& sel) {
  d1 = pick(0, 9);
  sel = pick(0, 3);
  if (sel == 1) d2 = chance(50) ? 1 : 6;       // .x125, .x625
  else if (sel == 3) d2 = chance(50) ? 3 : 8;  // .x375, .x875
  else d2 = pick(0, 9);
}

// A channel block in use that a Read accepts: on the band, its offset keeping it there.
block image_maker::valid_channel() {
  for (;;) {
    int d1, d2, sel, o1, o2, osel;
    const int mhz = pick(130, 173);
    fraction(d1, d2, sel);
    const long f = mhz * 10000L + d1 * 1000 + d2 * 100 + sel * 25;
    if (!on_band(f)) continue;
    const int shift = pick(0, 2);  // none (counts as plus), minus, plus
    int omhz = 0;
    o1 = o2 = osel = 0;
    if (!chance(20)) {
      omhz = pick(0, 15);
      o1 = pick(0, 9);
      o2 = pick(0, 9);
      osel = pick(0, 3);
    }
    const long o = omhz * 10000L + o1 * 1000 + o2 * 100 + osel * 25;
    if (o != 0 && !on_band(shift == 1 ? f - o : f + o)) continue;
    const int modes[] = {0, 1, 3};
    block b;
    b[0] = uint8_t(0x80 | (chance(50) ? 0x40 : 0) | sel << 4 | mhz / 100);
    b[1] = uint8_t((mhz / 10 % 10) << 4 | mhz % 10);
    b[2] = uint8_t(d1 << 4 | d2);
    b[3] = uint8_t(r());
    b[4] = uint8_t(o1 << 4 | o2);
    b[5] = uint8_t((r() & 0xC0) | osel << 4 | omhz);
    b[6] = uint8_t((r() & 0xF0) | modes[pick(0, 2)] << 2 | shift);
    b[7] = uint8_t(2 * pick(0, 37));
    return b;
  }
}

// One field broken the way a damaged or foreign radio breaks it.
void image_maker::damage(block& b) {
  switch (pick(0, 6)) {
    case 0: b[6] |= 0x03; break;                                   // shift 3
    case 1: b[6] = uint8_t((b[6] & ~0x0C) | 0x08); break;          // CTCSS 2
    case 2: b[7] |= 0x01; break;                                   // odd tone
    case 3: b[7] = uint8_t(pick(76, 255)); break;                  // past the list
    case 4: b[1] = uint8_t((b[1] & 0xF0) | pick(10, 15)); break;   // a digit above 9
    case 5: b[4] = uint8_t(pick(0xA0, 0xFF)); break;               // an offset digit above 9
    default:
      for (uint8_t& x : b) x = uint8_t(r());
      b[0] |= 0x80;
  }
}

eeprom_image image_maker::make() {
  eeprom_image m;
  for (uint8_t& b : m) b = uint8_t(r());
  if (!chance(3)) m[0] = 0xA5;  // mostly a radio that answers
  // Capacity: mostly a code the radio does not know (10 channels, and quick to go through),
  // then the three it does.
  switch (pick(0, 39)) {
    case 0: m[6] = 0x01, m[7] = 0x99; break;
    case 1: m[6] = 0x00, m[7] = 0x49; break;
    case 2: m[6] = 0x00, m[7] = 0x39; break;
    default: break;
  }
  if (chance(50)) m[1] = 0x5A;
  if (chance(50)) m[2] = 0x96;
  uint8_t* d = &m[48];
  // Settings mostly in range, sometimes past what a channel file can hold.
  for (int s = 8; s <= 15; ++s)
    if (chance(90)) d[s] = uint8_t(pick(0, 24));
  if (chance(85)) d[21] = uint8_t(pick(0, 15));
  for (int at : {0, 2})
    if (chance(85)) {
      d[at] = uint8_t((d[at] & 0xF0) | pick(0, 9));
      d[at + 1] = uint8_t(pick(0, 9) << 4 | pick(0, 9));
    }
  const int damage_rate = chance(70) ? 0 : pick(1, 10);
  for (int n = 0; n < 200; ++n) {
    block b;
    if (chance(30)) {
      for (uint8_t& x : b) x = uint8_t(r());
      b[0] &= 0x7F;  // not in use, whatever else it holds
    } else {
      b = valid_channel();
      if (chance(damage_rate)) damage(b);
    }
    std::memcpy(&m[size_t(176 + 8 * n)], b.data(), 8);
  }
  return m;
}

eeprom_image image_maker::full_table() {
  eeprom_image full = sim_radio::empty_image();
  for (int n = 0; n < 200; ++n) {
    const block b = valid_channel();
    std::memcpy(&full[size_t(176 + 8 * n)], b.data(), 8);
  }
  return full;
}
