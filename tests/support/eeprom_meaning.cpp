/*
 * Brings a radio memory image within its allowed values and compares two images by what their
 * bytes mean. Fitting lowers counts, code digits and the timer in place and returns the names of
 * the settings it changed. Comparing walks the bytes of the expected image, masks out bits that
 * carry no meaning there and returns a line of text for each remaining difference. Both rely on
 * the offsets below, and the channel area's length comes from the image's own capacity bytes.
 */
#include "eeprom_meaning.h"

#include <algorithm>
#include <cstdio>

namespace {

// ---- the memory map ----
constexpr size_t protect_byte = 1, display_byte = 2;
constexpr size_t dtmf = 48;                           // the DTMF information block
constexpr size_t self_code = dtmf + 0, env_code = dtmf + 2;
constexpr size_t dial_counts = dtmf + 8;              // slot s at dial_counts + s
constexpr size_t ani_count = dtmf + 15;
constexpr size_t call_mode = dtmf + 17;               // bits 5-4
constexpr size_t answer_bit = dtmf + 18;              // bit 5 goes with call mode 3
constexpr size_t timer = dtmf + 21;
constexpr size_t channels_at = 176;
constexpr int digits_held = 24;

// Lowers the three code digits (the low nibble of the first byte, both of the second) to 9.
bool fit_code(eeprom_image& m, size_t at) {
  bool changed = false;
  // Shift 0 picks the low nibble and 4 the high one. Bytes 0x3C 0xA5 become 0x39 0x95; the first
  // byte's high nibble is no digit and stays.
  auto fit = [&](uint8_t& b, int shift) {
    if (((b >> shift) & 15) > 9) {
      b = uint8_t((b & ~(15 << shift)) | (9 << shift));
      changed = true;
    }
  };
  fit(m[at], 0);
  fit(m[at + 1], 4);
  fit(m[at + 1], 0);
  return changed;
}

bool fit_count(uint8_t& count) {
  if (count <= digits_held) return false;
  count = digits_held;
  return true;
}

// Meaningful bits of channel block byte i, for the block as it was meant.
uint8_t channel_mask(const uint8_t* block, int i) {
  if (!(block[0] & 0x80)) return i == 0 ? 0x80 : 0x00;  // not in use: only the in-use bit
  static const uint8_t used[8] = {0xBF, 0xFF, 0xFF, 0x00, 0xFF, 0x3F, 0x0F, 0xFF};
  // The selector is bits 3-2 of byte 6: 0x03 gives 0 and drops byte 7 from the comparison, 0x04
  // gives 1 and keeps it.
  if (i == 7 && ((block[6] >> 2) & 3) == 0) return 0x00;  // no CTCSS: the tone is not used
  return used[i];
}

}  // namespace

// Any other pair of bytes counts as 10 channels, so the channel area ends between 176 + 80 = 256
// and 176 + 1600 = 1776.
int image_channels(const eeprom_image& m) {
  if (m[6] == 0x01 && m[7] == 0x99) return 200;
  if (m[6] == 0x00 && m[7] == 0x49) return 50;
  if (m[6] == 0x00 && m[7] == 0x39) return 40;
  return 10;
}

std::vector<std::string> fit_image(eeprom_image& m) {
  // Names come out in the order of the checks below, so moving a check changes the result.
  std::vector<std::string> names;
  if (fit_count(m[ani_count])) names.emplace_back("ANI");
  if (fit_code(m, self_code)) names.emplace_back("Self Code");
  if (m[timer] > 15) {
    m[timer] = 15;
    names.emplace_back("Timer");
  }
  std::string memories;
  // Memory 1 is at offset 62 and memory 7 at 56. Counting k upwards keeps the digits ascending,
  // which the test for 1234567 needs.
  for (int k = 1; k <= 7; ++k)  // memory k lives in slot 7 - k
    if (fit_count(m[dial_counts + size_t(7 - k)])) memories += char('0' + k);
  if (memories == "1234567") {
    names.emplace_back("Dial 1-7");
  } else if (!memories.empty()) {
    std::string name = "Dial ";
    // Memories 2 and 5 give "Dial 2,5".
    for (size_t i = 0; i < memories.size(); ++i) {
      if (i) name += ',';
      name += memories[i];
    }
    names.push_back(name);
  }
  if (fit_code(m, env_code)) names.emplace_back("Env Code");
  const bool answering = ((m[call_mode] >> 4) & 3) == 3;
  // The bit is made to follow the call mode without adding a name, so an image can change while
  // the list stays empty.
  m[answer_bit] = uint8_t(answering ? m[answer_bit] | 0x20 : m[answer_bit] & ~0x20);
  return names;
}

std::vector<std::string> meaning_differences(const eeprom_image& expected,
                                             const eeprom_image& actual) {
  std::vector<std::string> out;
  auto report = [&](size_t at, const char* what, unsigned e, unsigned a) {
    char line[120];
    std::snprintf(line, sizeof line, "byte %zu (%s): expected 0x%02x, got 0x%02x", at, what, e, a);
    out.emplace_back(line);
  };
  // What counts is whether the byte equals 0x5A; 0x00 against 0xFF is no difference.
  if ((expected[protect_byte] == 0x5A) != (actual[protect_byte] == 0x5A))
    report(protect_byte, "protect", expected[protect_byte], actual[protect_byte]);
  if ((expected[display_byte] == 0x96) != (actual[display_byte] == 0x96))
    report(display_byte, "display", expected[display_byte], actual[display_byte]);

  const size_t channels_end = channels_at + 8 * size_t(image_channels(expected));
  for (size_t at = 0; at < expected.size(); ++at) {
    if (at == protect_byte || at == display_byte) continue;
    uint8_t mask = 0xFF;
    const char* what = "reserved or setting";
    // Declared outside the branch because what may point to it until the report.
    char name[40];
    if (at >= channels_at && at < channels_end) {
      const size_t n = (at - channels_at) / 8, i = (at - channels_at) % 8;
      // The mask comes from the expected block, so leftovers in a channel it marks as not in use
      // are ignored.
      mask = channel_mask(&expected[channels_at + 8 * n], int(i));
      std::snprintf(name, sizeof name, "channel %zu byte %zu", n, i);
      what = name;
    } else if (at >= channels_end) {
      what = "past the capacity";
    }
    // The report shows whole bytes, so ignored bits may differ in it too.
    if ((expected[at] & mask) != (actual[at] & mask)) report(at, what, expected[at], actual[at]);
  }
  return out;
}
