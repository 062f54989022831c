/*
 * Takes snapshots of the channel table and settings and lists where two of them differ. The
 * settings come from splitting the header text that channel_file_text writes, so both sides use
 * the same wording. For the radio's side they are decoded first, and codes and dial strings are
 * then replaced by what the information block holds. Rows are compared as words, so differences in
 * columns the words leave out do not count.
 */
#include "app/verify.h"

#include <cstdio>

#include "files/chanfile.h"
#include "model/channel.h"
#include "model/settings.h"
#include "radio/dtmfcode.h"
#include "radio/eeprom.h"

namespace {

// The text of columns [from, to) of a row without its surrounding blanks.
std::string field(const std::string& row, size_t from, size_t to) {
  // A row that ends inside the field gives an empty text, not a part of it.
  if (row.size() < to) return "";
  std::string f = row.substr(from, to - from);
  const size_t a = f.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  const size_t b = f.find_last_not_of(' ');
  return f.substr(a, b - a + 1);
}

// Digits a dial string keeps in the radio's memory.
constexpr unsigned kept_digits = dial_string_length;

// A three-digit code as its nibbles, above 9 in hex.
std::string code_held(const uint8_t* bytes) {
  // The digits are the low half of the first byte, then both halves of the second: 0x01 0xA3 gives
  // "1A3".
  static const char hex[] = "0123456789ABCDEF";
  return {hex[bytes[0] & 15], hex[bytes[1] >> 4], hex[bytes[1] & 15]};
}

std::string dial_held(const std::string& digits, uint8_t count) {
  if (count <= kept_digits) return digits;
  return digits + " (" + std::to_string(count) + " digits)";
}

void set_value(table_snapshot& s, const std::string& label, const std::string& value) {
  // An unknown label changes nothing and is not reported, so the labels passed in must match those
  // of the channel file's header.
  for (auto& [l, v] : s.settings)
    if (l == label) v = value;
}

}  // namespace

table_snapshot take_radio_snapshot(bool with_settings) {
  if (!with_settings) return take_snapshot(false);
  // Must come before the snapshot, which reads the live settings this call renews.
  decode_settings();
  table_snapshot s = take_snapshot(true);
  const dtmf_info_block_record& db = dtmf_info_block;
  set_value(s, "Self code", code_held(db.self_code));
  set_value(s, "Environmental code", code_held(db.env_code));
  set_value(s, "ANI memory", dial_held(ani_memory, db.ani_column));
  // The block counts the dialers backwards: memory 1 has its count at index 6, memory 7 at index
  // 0.
  for (int k = 0; k < auto_dialer_count; ++k)
    set_value(s, "Auto dialer memory " + std::to_string(k + 1),
              dial_held(auto_dialer_memory[k], db.dial_column[6 - k]));
  return s;
}

table_snapshot take_snapshot(bool with_settings) {
  table_snapshot s;
  // Blank rows are kept, so a row's index is its channel number.
  for (const char* row : channel_list) s.rows.emplace_back(row, channel_row_length);
  if (!with_settings) return s;
  // The channel file's header says every setting once, in its own words.
  const std::string text = channel_file_text();
  size_t at = 0;
  // Stops before the column header, the line just ahead of the first channel row.
  for (int line = 1; line < channel_file_first_row - 1 && at < text.size(); ++line) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    const std::string l = text.substr(at, end - at);
    at = end + 2;
    const size_t colon = l.find(": ");
    // The header's empty lines have no ": " and are skipped.
    if (colon == std::string::npos) continue;
    s.settings.emplace_back(l.substr(0, colon), l.substr(colon + 2));
  }
  return s;
}

std::string channel_words(const std::string& row) {
  if (row.size() < size_t(channel_row_length) || is_blank_channel(row.c_str())) return "not in use";
  std::string words = field(row, 10, 18) + " " + field(row, 22, 30) + " ";
  const std::string mode = field(row, 33, 38);
  words += mode;
  // Without a tone mode the CTCSS column is left out, so rows differing only there compare equal.
  if (mode != "None") words += " " + field(row, 41, 46);
  return words;
}

std::vector<std::string> differences(const table_snapshot& radio, const table_snapshot& file) {
  std::vector<std::string> lines;
  // The longer table sets the count; a row missing on one side reads as "not in use".
  const size_t rows = radio.rows.size() > file.rows.size() ? radio.rows.size() : file.rows.size();
  for (size_t i = 0; i < rows; ++i) {
    const std::string a = i < radio.rows.size() ? radio.rows[i] : "";
    const std::string b = i < file.rows.size() ? file.rows[i] : "";
    const std::string wa = channel_words(a), wb = channel_words(b);
    if (wa == wb) continue;
    char number[24];
    std::snprintf(number, sizeof number, "%3.3zu", i);
    lines.push_back("channel " + std::string(number) + ": radio " + wa + ", file " + wb);
  }
  if (radio.settings.empty() || file.settings.empty()) return lines;
  // The file's labels lead: one missing on the radio shows an empty value, and one found only
  // there is not listed.
  for (const auto& [label, value] : file.settings) {
    std::string on_radio;
    for (const auto& [l, v] : radio.settings)
      if (l == label) on_radio = v;
    if (on_radio != value)
      lines.push_back("setting " + label + ": radio " + on_radio + ", file " + value);
  }
  return lines;
}
