#include "radio/eeprom.h"

#include <cstdio>
#include <cstring>

#include "model/channel.h"
#include "model/frequency.h"
#include "platform/clock.h"
#include "radio/bus.h"
#include "radio/seqread.h"
#include "stdpanel/panels.h"

bool compatible_write = false;
info_block_record info_block;
dtmf_info_block_record dtmf_info_block;
uint16_t max_channel = 0;

namespace {

constexpr unsigned write_cycle_ms = 10;  // the EEPROM's longest byte write cycle

// One random read: a dummy write sets the address pointer, a repeated start reads the byte.
bool random_read(unsigned a, uint8_t& value) {
  return radio_bus().read(a, &value, 1) == bus_status::ok;
}

// One byte write; its write cycle starts at the end of the transfer.
bool byte_write(unsigned a, uint8_t value) {
  return radio_bus().write(a, &value, 1) == bus_status::ok;
}

}  // namespace

unsigned calc_addr(int number) { return 176 + 8 * unsigned(number); }

int block_read(void* buf, unsigned addr, unsigned len) {
  auto* out = static_cast<uint8_t*>(buf);
  for (unsigned i = 0; i < len; ++i)
    if (!random_read(addr + i, out[i])) return 0;
  return 1;
}

int block_write(const void* buf, unsigned addr, unsigned len) {
  const auto* in = static_cast<const uint8_t*>(buf);
  for (unsigned i = 0; i < len; ++i) {
    if (!byte_write(addr + i, in[i])) return 0;
    delay_ms(write_cycle_ms);
    uint8_t back = 0;
    if (!random_read(addr + i, back)) return 0;
    if (back != in[i]) return 0;
  }
  return 1;
}

uint16_t capacity(uint8_t size1, uint8_t size2) {
  if (size1 == 0x00 && size2 == 0x49) return 50;
  if (size1 == 0x01 && size2 == 0x99) return 200;
  if (size1 == 0x00 && size2 == 0x39) return 40;
  return 10;
}

namespace {
// One block of the preparation: random reads the compatible way, else one sequential read.
int read_info(void* block, unsigned addr, unsigned len) {
  return compatible_write ? block_read(block, addr, len) : answered_read(block, addr, len);
}
}  // namespace

int parse_info_block() {
  if (!read_info(&info_block, info_block_address, sizeof info_block) &&
      !read_info(&info_block, info_block_address, sizeof info_block)) {
    error_panel(eeprom_messages::not_responding);
    return 0;
  }
  if (info_block.check_byte != 0xA5 &&
      (!read_info(&info_block, info_block_address, sizeof info_block) ||
       info_block.check_byte != 0xA5)) {
    error_panel(eeprom_messages::not_responding);
    return 0;
  }
  // A half-read DTMF block would be taken for the radio's settings by Read and written back
  // over its reserved bytes by Write, so it gets the information block's one retry too.
  if (!read_info(&dtmf_info_block, dtmf_info_block_address, sizeof dtmf_info_block) &&
      !read_info(&dtmf_info_block, dtmf_info_block_address, sizeof dtmf_info_block)) {
    error_panel(eeprom_messages::not_responding);
    return 0;
  }
  max_channel = capacity(info_block.size1, info_block.size2);
  return 1;
}

int parse_info_image(const eeprom_image& image) {
  std::memcpy(&info_block, &image[info_block_address], sizeof info_block);
  std::memcpy(&dtmf_info_block, &image[dtmf_info_block_address], sizeof dtmf_info_block);
  if (info_block.check_byte != 0xA5) {
    error_panel(eeprom_messages::not_responding);
    return 0;
  }
  max_channel = capacity(info_block.size1, info_block.size2);
  return 1;
}

// ---- channel blocks -------------------------------------------------------------------------
//  byte 0  7 used, 6 lock, 5-4 freq_select, 3-0 hundreds of MHz
//       1  7-4 tens of MHz, 3-0 units of MHz
//       2  7-4 100 kHz, 3-0 10 kHz
//       3  nothing
//       4  7-4 offset 100 kHz, 3-0 offset 10 kHz
//       5  5-4 offset_select, 3-0 offset MHz (binary)
//       6  3-2 ctcss (0 none, 1 tone, 3 tone squelch), 1-0 shift (0 none, 1 minus, 2 plus)
//       7  tone code, 76 - 2 * tone_select

int decode_channel(const uint8_t block[channel_block_size], int number, char* row) {
  if (!(block[0] & 0x80)) return 0;
  unsigned freq_select = (block[0] >> 4) & 3;
  unsigned mhz_100 = block[0] & 15, mhz_10 = block[1] >> 4, mhz_1 = block[1] & 15;
  unsigned khz_10 = block[2] >> 4, khz_1 = block[2] & 15;
  unsigned offset_khz_10 = block[4] >> 4, offset_khz_1 = block[4] & 15;
  unsigned offset_select = (block[5] >> 4) & 3, offset_mhz = block[5] & 15;
  unsigned ctcss_mode = (block[6] >> 2) & 3, shift = block[6] & 3;
  unsigned tone = block[7];

  if (mhz_100 > 9 || mhz_10 > 9 || mhz_1 > 9 || khz_10 > 9 || khz_1 > 9) return -1;
  unsigned mhz = 100 * mhz_100 + 10 * mhz_10 + mhz_1;
  unsigned khz = 1000 * khz_10 + 100 * khz_1 + 25 * freq_select;
  if (!is_valid_frequency(mhz, khz)) return -1;
  unsigned offset_khz = 1000 * offset_khz_10 + 100 * offset_khz_1 + 25 * offset_select;
  if (offset_khz_10 > 9 || offset_khz_1 > 9 || offset_khz > 9999) return -1;
  if (ctcss_mode == 2 || shift == 3) return -1;
  static const char signs[] = {' ', '-', '+'};
  char sign = signs[shift];
  if (!validate_both(mhz, khz, sign, offset_mhz, offset_khz)) return -1;
  if (tone % 2 != 0 || tone > 74) return -1;

  char frequency[16], offset[16];
  std::snprintf(frequency, sizeof frequency, "%1.1d%1.1d%1.1d.%1.1d%1.1d", mhz_100, mhz_10, mhz_1,
                khz_10, khz_1);
  std::snprintf(offset, sizeof offset, "%c%2.2d.%1.1d%1.1d", sign, offset_mhz, offset_khz_10,
                offset_khz_1);
  int ctcss_select = ctcss_mode == 3 ? 3 : int(ctcss_mode) + 1;
  int tone_select = int(74 - tone) / 2 + 1;
  merge_channel(row, number, frequency, int(freq_select) + 1, offset, int(offset_select) + 1,
                ctcss_select, tone_select);
  return 1;
}

int encode_channel(const char* row, uint8_t block[channel_block_size]) {
  std::memset(block, 0, channel_block_size);  // also what the unused bits carry
  if (is_blank_channel(row)) return 1;        // used 0, lock 0

  // split_channel sets only what the row holds; a part it cannot recognise stays 0 and is
  // refused below, as the file reader refuses it. A tone column of "None " (always so with the
  // mode None) is the first tone.
  char frequency[frequency_text_size] = "";
  char offset[frequency_text_size] = "";
  int frequency_select = 0, offset_select = 0, ctcss_select = 0, tone_select = 0;
  split_channel(row, frequency, frequency_select, offset, offset_select, ctcss_select,
                tone_select);

  // A field is never cut to its bits: a row they cannot hold is refused, not stored as
  // something else.
  auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  for (int i : {0, 1, 2, 4, 5})
    if (!is_digit(frequency[i])) return 0;
  unsigned offset_mhz = 0;  // the number from character 1 up to the point
  const char* p = offset + 1;
  for (; is_digit(*p); ++p) offset_mhz = offset_mhz * 10 + unsigned(*p - '0');
  if (p == offset + 1 || offset_mhz > max_offset_mhz || !is_digit(offset[4]) ||
      !is_digit(offset[5]))
    return 0;
  if (frequency_select < 1 || frequency_select > 4 || offset_select < 1 || offset_select > 4 ||
      ctcss_select < 1 || ctcss_select > 3 || tone_select < 1 || tone_select > tone_count)
    return 0;

  auto digit = [](char c) { return uint8_t(c - '0'); };
  block[0] = uint8_t(0x80 | (frequency_select - 1) << 4 | digit(frequency[0]));
  block[1] = uint8_t(digit(frequency[1]) << 4 | digit(frequency[2]));
  block[2] = uint8_t(digit(frequency[4]) << 4 | digit(frequency[5]));
  block[4] = uint8_t(digit(offset[4]) << 4 | digit(offset[5]));
  block[5] = uint8_t((offset_select - 1) << 4 | offset_mhz);
  unsigned shift = offset[0] == ' ' ? 0 : offset[0] == '-' ? 1 : 2;
  unsigned ctcss_mode = ctcss_select == 3 ? 3 : unsigned(ctcss_select - 1);
  block[6] = uint8_t(ctcss_mode << 2 | shift);
  block[7] = uint8_t(76 - 2 * tone_select);
  return 1;
}

int check_channels_fit() {
  uint8_t block[channel_block_size];
  for (int i = 0; i < max_channel && i < channel_count; ++i) {
    if (!encode_channel(channel_list[i], block)) {
      diagnostic_error(eeprom_messages::invalid_data, i);
      return 0;
    }
  }
  return 1;
}

int read_channel(int number) {
  uint8_t block[channel_block_size];
  if (!block_read(block, calc_addr(number), sizeof block) &&
      !block_read(block, calc_addr(number), sizeof block)) {
    diagnostic_error(eeprom_messages::read_failed, number);
    return 0;
  }
  char row[channel_row_size];
  int result = decode_channel(block, number, row);
  if (result < 0) {
    diagnostic_error(eeprom_messages::invalid_data, number);
    return 0;
  }
  if (result > 0) replace_channel(number, row);
  return 1;
}

int write_channel(int number) {
  uint8_t block[channel_block_size];
  if (!encode_channel(channel_list[number], block)) {
    diagnostic_error(eeprom_messages::invalid_data, number);
    return 0;
  }
  if (!block_write(block, calc_addr(number), sizeof block) &&
      !block_write(block, calc_addr(number), sizeof block)) {
    diagnostic_error(eeprom_messages::write_failed, number);
    return 0;
  }
  return 1;
}
