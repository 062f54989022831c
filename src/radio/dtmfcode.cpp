/*
 * Moves the radio's settings between the raw bytes of info_block and dtmf_info_block and the
 * global settings variables. Small helpers handle single bits, two-bit fields and packed digits;
 * the codecs and the decode and encode functions apply them to fixed places in the blocks. Nothing
 * here talks to the radio, so a block must already hold the radio's bytes before it is decoded or
 * encoded. The encoders change it in place, which is how the reserved bits survive. A Read uses
 * decode_read_settings, which decodes first and then limits the results.
 */
#include "radio/dtmfcode.h"

#include <algorithm>

#include "model/settings.h"
#include "radio/eeprom.h"

namespace {

constexpr unsigned packed_digits = 24;  // 12 bytes of an area

// ---- option flags ---------------------------------------------------------------------------
// Each field is cleared and then set, so what the radio held there does not matter; the other
// bits of the byte are kept.

// One bit: set reads 1, clear reads 2; 1 writes set, anything else clear.
int bit_get(uint8_t byte, int bit) { return (byte >> bit) & 1 ? 1 : 2; }
void bit_set(uint8_t& byte, int bit, int setting) {
  byte = uint8_t(byte & ~(1u << bit));
  if (setting == 1) byte = uint8_t(byte | (1u << bit));
}

// One bit the other way round: set reads 2, clear reads 1; 1 writes clear, anything else set.
int bit_get_inverted(uint8_t byte, int bit) { return (byte >> bit) & 1 ? 2 : 1; }
void bit_set_inverted(uint8_t& byte, int bit, int setting) {
  byte = uint8_t(byte & ~(1u << bit));
  if (setting != 1) byte = uint8_t(byte | (1u << bit));
}

// The value must be 0-3: it is not masked, so a larger one would spill into the neighbouring bits.
// With byte 0xFF, shift 2 and value 1, the mask leaves 0xF3 and the result is 0xF7.
void field_store(uint8_t& byte, int shift, unsigned value) {
  byte = uint8_t((byte & ~(3u << shift)) | (value << shift));
}

// Two bits counting from 0: 0-3 read 1-4; 1-3 write 0-2, anything else 3.
int field_get(uint8_t byte, int shift) { return int((byte >> shift) & 3) + 1; }
void field_set(uint8_t& byte, int shift, int setting) {
  field_store(byte, shift, setting >= 1 && setting <= 3 ? unsigned(setting - 1) : 3);
}

// Two bits where 0 is the last choice: 0 reads 4, 1-3 read 1-3; 1-3 write 1-3, anything else 0.
int field_get_zero_last(uint8_t byte, int shift) {
  unsigned v = (byte >> shift) & 3;
  return v == 0 ? 4 : int(v);
}
void field_set_zero_last(uint8_t& byte, int shift, int setting) {
  field_store(byte, shift, setting >= 1 && setting <= 3 ? unsigned(setting) : 0);
}

// ---- packed digit strings ------------------------------------------------------------------

void pack(uint8_t* area, uint8_t& count, const char* text) {
  // "12A" makes the first byte 0x12, puts 0xA in the high nibble of the second and sets the count
  // to 3. Nibbles past the end of the text keep their old contents, since the count alone marks
  // the length.
  unsigned i = 0;
  for (; text[i]; ++i) {
    if (i >= packed_digits) continue;  // counted, not stored
    uint8_t code = dtmf_code(text[i]);
    uint8_t& b = area[i / 2];
    b = i % 2 == 0 ? uint8_t((b & 0x0F) | (code << 4)) : uint8_t((b & 0xF0) | code);
  }
  // Only the low eight bits of the length are kept, so 256 characters would give a count of 0.
  count = uint8_t(i);
}

void unpack(const uint8_t* area, uint8_t count, char* text) {
  // A count byte can hold up to 255, so it is capped to keep the loop inside the 12-byte area. The
  // caller's text needs room for 25 characters.
  unsigned n = std::min<unsigned>(count, packed_digits);
  for (unsigned i = 0; i < n; ++i)
    text[i] = dtmf_char(i % 2 == 0 ? area[i / 2] >> 4 : area[i / 2] & 15);
  text[n] = '\0';
}

// Three decimal digits: the first in the low nibble of the first byte, then the second byte.
void code_get(const uint8_t* bytes, char* text) {
  // Nibbles are not checked here: 10-15 become the characters ':' to '?'. Bytes 0x01 0x2B give
  // "12;", and fit_decimal_code later finds such characters by comparing with '9'.
  text[0] = char('0' + (bytes[0] & 15));
  text[1] = char('0' + (bytes[1] >> 4));
  text[2] = char('0' + (bytes[1] & 15));
  text[3] = '\0';
}

void code_set(uint8_t* bytes, const char* text) {
  // The mask also takes ':' to '?' back to 10-15, so a code that was not adjusted returns to the
  // nibbles it was read from.
  auto nibble = [](char c) { return unsigned(c - '0') & 15; };
  bytes[0] = uint8_t((bytes[0] & 0xF0) | nibble(text[0]));
  bytes[1] = uint8_t(nibble(text[1]) << 4 | nibble(text[2]));
}

}  // namespace

// Letters are matched in upper case only: 'a' gets code 15 and would read back as '#'.
uint8_t dtmf_code(char c) {
  if (c >= '0' && c <= '9') return uint8_t(c - '0');
  if (c >= 'A' && c <= 'D') return uint8_t(c - 'A' + 10);
  if (c == '*') return 14;
  return 15;
}

char dtmf_char(uint8_t code) {
  static const char digits[] = "0123456789ABCD*#";
  // The mask keeps the index within the 16 characters even when the high nibble is set.
  return digits[code & 15];
}

void ani_memory_get() { unpack(dtmf_info_block.ani_memory, dtmf_info_block.ani_column, ani_memory); }

void ani_memory_set() { pack(dtmf_info_block.ani_memory, dtmf_info_block.ani_column, ani_memory); }

void dial_memory_get() {
  // The slots run backwards: k = 0 uses slot 6 and k = 6 uses slot 0. A k above 6 would index
  // before the arrays.
  for (int k = 0; k < auto_dialer_count; ++k)
    unpack(dtmf_info_block.dial_memory[6 - k], dtmf_info_block.dial_column[6 - k],
           auto_dialer_memory[k]);
}

void dial_memory_set() {
  for (int k = 0; k < auto_dialer_count; ++k)
    pack(dtmf_info_block.dial_memory[6 - k], dtmf_info_block.dial_column[6 - k],
         auto_dialer_memory[k]);
}

void self_code_get() { code_get(dtmf_info_block.self_code, self_code); }
void self_code_set() { code_set(dtmf_info_block.self_code, self_code); }
void env_code_get() { code_get(dtmf_info_block.env_code, env_code); }
void env_code_set() { code_set(dtmf_info_block.env_code, env_code); }

void middle_code_get() {
  middle_code[0] = dtmf_char(dtmf_info_block.middle_code & 15);
  middle_code[1] = '\0';
}

// Just the first character counts, and an empty string stores 15, the code of '#'. The high nibble
// is kept.
void middle_code_set() {
  dtmf_info_block.middle_code =
      uint8_t((dtmf_info_block.middle_code & 0xF0) | dtmf_code(middle_code[0]));
}

void decode_settings() {
  const info_block_record& ib = info_block;
  const dtmf_info_block_record& db = dtmf_info_block;
  // Any byte but the marker value reads as 2, so unexpected contents still give a valid setting.
  lcd_display = ib.lcd_display == 0x96 ? 1 : 2;
  write_protect = ib.write_protect == 0x5A ? 1 : 2;
  ani_timing = field_get_zero_last(db.flag_area1, 6);
  ani_memory_get();
  c1wait = field_get(db.flag_area1, 2);
  bptime = field_get(db.flag_area1, 0);
  c1tran = field_get(db.flag_area2, 0);
  dtmfcall = field_get(db.flag_area1, 4);
  self_code_get();
  middle_code_get();
  groupcall = bit_get(db.flag_area0, 0);
  aof = bit_get(db.flag_area2, 4);
  answer = field_get_zero_last(db.flag_area2, 2);
  bcl = bit_get(db.flag_area0, 3);
  bs = bit_get(db.flag_area0, 2);
  // The byte counts from 0 and the setting from 1. The upper limit is applied in
  // decode_read_settings, not here.
  tot = db.tot_timer + 1;
  transfer = bit_get(db.flag_area0, 6);
  monitor = bit_get(db.flag_area0, 7);
  ctcss = bit_get(db.flag_area0, 5);
  scan = bit_get(db.flag_area0, 4);
  beep = bit_get_inverted(ib.flag_area0, 0);
  dial_memory_get();
  env_code_get();
  power = bit_get_inverted(ib.flag_area0, 3);
}

void encode_info_settings() {
  info_block_record& ib = info_block;
  ib.lcd_display = lcd_display == 1 ? 0x96 : 0x00;
  // The fallback differs from the display option above: here any setting but 2 stores the marker,
  // there any setting but 1 stores 0x00.
  ib.write_protect = write_protect == 2 ? 0x00 : 0x5A;
  bit_set_inverted(ib.flag_area0, 0, beep);
  bit_set_inverted(ib.flag_area0, 3, power);
}

void encode_dtmf_settings() {
  dtmf_info_block_record& db = dtmf_info_block;
  field_set_zero_last(db.flag_area1, 6, ani_timing);
  ani_memory_set();
  field_set(db.flag_area1, 2, c1wait);
  field_set(db.flag_area1, 0, bptime);
  field_set(db.flag_area2, 0, c1tran);
  field_set(db.flag_area1, 4, dtmfcall);
  // For the other choices the 0 clears the bit. decode_settings does not read it, because the
  // two-bit field alone identifies the choice.
  bit_set(db.flag_area2, 5, dtmfcall == 4 ? 1 : 0);  // "7 columns and answer" also needs this bit
  self_code_set();
  middle_code_set();
  bit_set(db.flag_area0, 0, groupcall);
  bit_set(db.flag_area2, 4, aof);
  field_set_zero_last(db.flag_area2, 2, answer);
  bit_set(db.flag_area0, 3, bcl);
  bit_set(db.flag_area0, 2, bs);
  // Undoes the + 1 of decode_settings. A tot of 0 would wrap to 255, so it must be at least 1.
  db.tot_timer = uint8_t(tot - 1);
  bit_set(db.flag_area0, 6, transfer);
  bit_set(db.flag_area0, 7, monitor);
  bit_set(db.flag_area0, 5, ctcss);
  bit_set(db.flag_area0, 4, scan);
  dial_memory_set();
  env_code_set();
}

// ---- values a channel file cannot hold -------------------------------------------------------

namespace {

// Lowers each of the three characters above '9' to '9'; true when one was lowered.
bool fit_decimal_code(char* code) {
  bool changed = false;
  for (int i = 0; i < 3; ++i) {
    // Works because ':' to '?' directly follow '9' in the character set.
    if (code[i] > '9') {
      code[i] = '9';
      changed = true;
    }
  }
  return changed;
}

}  // namespace

read_adjustments decode_read_settings() {
  decode_settings();
  const dtmf_info_block_record& db = dtmf_info_block;
  read_adjustments a;
  // The raw count is tested because unpack has already cut the text to 24 digits, which hides the
  // excess.
  if (db.ani_column > packed_digits) a.names.emplace_back("ANI");
  if (fit_decimal_code(self_code)) a.names.emplace_back("Self Code");
  if (tot > tot_codes) {
    tot = tot_codes;
    a.names.emplace_back("Timer");
  }
  std::string dialers;
  // Collects dialer numbers as the user counts them, so slot 6 is reported as 1.
  for (int k = 0; k < auto_dialer_count; ++k)
    if (db.dial_column[6 - k] > packed_digits) dialers += char('1' + k);
  if (dialers.size() == size_t(auto_dialer_count)) {
    a.names.emplace_back("Dial 1-7");
  } else if (!dialers.empty()) {
    // If slots 6 and 4 have counts above 24, dialers is "13" and the name becomes "Dial 1,3".
    std::string name = "Dial ";
    for (size_t i = 0; i < dialers.size(); ++i) {
      if (i > 0) name += ',';
      name += dialers[i];
    }
    a.names.push_back(name);
  }
  if (fit_decimal_code(env_code)) a.names.emplace_back("Env Code");
  return a;
}

std::string read_adjustments::message() const {
  if (names.empty()) return {};
  std::string text = "Values Adjusted: ";
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += ", ";
    text += names[i];
  }
  return text;
}
