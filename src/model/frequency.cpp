// Frequency and offset rules: parsing the typed texts, the range and raster test, the
// transmit-frequency test, and the edit panel's field checks with their messages.
#include "model/frequency.h"

#include <cstdio>

#include "stdpanel/panels.h"

uint16_t fmhz, fkhz;
uint16_t omhz, okhz;
char osign = '+';

int is_valid_frequency(unsigned mhz, unsigned khz) {
  return mhz >= 130 && mhz <= 173 && khz <= 9999 && (khz % 125 == 0 || khz % 50 == 0);
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads "I[.FFFF]" from p into mhz (at most max_mhz) and khz (4 fraction digits); false when the
// text does not fit that form.
bool parse_number(const char* p, unsigned max_mhz, uint16_t& mhz, uint16_t& khz) {
  unsigned whole = 0;
  for (; *p && *p != '.'; ++p) {
    if (whole * 10 > max_mhz || !is_digit(*p)) return false;
    whole = whole * 10 + static_cast<unsigned>(*p - '0');
    mhz = static_cast<uint16_t>(whole);
  }
  if (*p == '.') ++p;
  unsigned weight = 1000, fraction = 0;
  for (; *p; ++p) {
    if (weight == 0 || !is_digit(*p)) return false;
    fraction += static_cast<unsigned>(*p - '0') * weight;
    khz = static_cast<uint16_t>(fraction);
    weight /= 10;
  }
  return true;
}

}  // namespace

int convert_frequency(const char* frequency) {
  fmhz = fkhz = 0;
  return parse_number(frequency, 999, fmhz, fkhz) ? 1 : 0;
}

int convert_offset(const char* offset) {
  omhz = okhz = 0;
  osign = '+';
  const char* p = offset;
  if (*p == ' ' || *p == '-' || *p == '+') osign = *p++;
  return parse_number(p, 99, omhz, okhz) ? 1 : 0;
}

int validate_both(unsigned mhz, unsigned khz, char sign, unsigned offset_mhz,
                  unsigned offset_khz) {
  if (offset_mhz == 0 && offset_khz == 0) return 1;
  if (sign == '-') {
    if (khz < offset_khz) {
      mhz -= 1;
      khz += 10000;
    }
    // Unsigned on purpose: a transmit frequency below 0 wraps far out of range and fails.
    mhz -= offset_mhz;
    khz -= offset_khz;
  } else {
    khz += offset_khz;
    if (khz > 9999) {
      khz -= 10000;
      mhz += 1;
    }
    mhz += offset_mhz;
  }
  return is_valid_frequency(mhz, khz);
}

namespace frequency_messages {
constexpr const char* frequency_form = "Expecting <digit><digit><digit>.<digit><digit><digit><digit>";
constexpr const char* frequency_range = "Range: 130.0000-173.9950 in 5/12.5KHz Steps";
constexpr const char* combination = "Frequency/Offset Combination Invalid";
constexpr const char* offset_form =
    "Expecting \"+\",\"-\",\" \"<digit><digit>.<digit><digit><digit><digit>";
constexpr const char* offset_range = "Range: -15.9975 to +15.9975";
}  // namespace frequency_messages

int validate_frequency(const char* frequency, const char* offset, char* formatted) {
  if (!convert_frequency(frequency)) {
    error_panel(frequency_messages::frequency_form);
    return 0;
  }
  if (!is_valid_frequency(fmhz, fkhz)) {
    error_panel(frequency_messages::frequency_range);
    return 0;
  }
  // Whatever part of the offset parses is what the combination is tested with.
  convert_offset(offset);
  if (!validate_both(fmhz, fkhz, osign, omhz, okhz)) {
    error_panel(frequency_messages::combination);
    return 0;
  }
  std::snprintf(formatted, 9, "%3.3d.%4.4d", fmhz % 1000, fkhz % 10000);
  return 1;
}

int validate_offset(const char* frequency, const char* offset, char* formatted) {
  if (!convert_offset(offset)) {
    error_panel(frequency_messages::offset_form);
    return 0;
  }
  if (omhz > max_offset_mhz || okhz > 9999) {
    error_panel(frequency_messages::offset_range);
    return 0;
  }
  if (omhz == 0 && okhz == 0) osign = ' ';  // a zero offset never carries a sign
  convert_frequency(frequency);
  if (!validate_both(fmhz, fkhz, osign, omhz, okhz)) {
    error_panel(frequency_messages::combination);
    return 0;
  }
  std::snprintf(formatted, 9, "%c%2.2d.%4.4d", osign, omhz % 100, okhz % 10000);
  return 1;
}
