#include "radio/seqread.h"

#include "model/channel.h"
#include "radio/eeprom.h"
#include "radio/link.h"

int sequential_read(void* buf, unsigned addr, unsigned len) {
  if (len == 0) return 1;
  auto* out = static_cast<uint8_t*>(buf);
  const uint8_t slave = device_address(addr);
  start();
  send_byte(slave);
  if (!isack()) return 0;
  send_byte(uint8_t(addr & 0xFF));
  if (!isack()) return 0;
  start();
  send_byte(uint8_t(slave | 1));
  if (!isack()) return 0;
  for (unsigned i = 0; i < len; ++i) {
    if (i > 0) send_ack();
    out[i] = get_byte();
  }
  stop();  // the last byte is not acknowledged: the EEPROM lets go of the line
  return 1;
}

int current_read(unsigned addr, uint8_t& value) {
  start();
  // The read form ends in a 1 bit, so SDA is released through the acknowledge clock and only the
  // EEPROM can pull it low (the write form's 0 bit would pass for an acknowledge).
  send_byte(uint8_t(device_address(addr) | 1));
  if (!isack()) {
    stop();
    return 0;
  }
  value = get_byte();
  stop();
  return 1;
}

int answered_read(void* buf, unsigned addr, unsigned len, bool* answered) {
  const bool acknowledged = sequential_read(buf, addr, len);
  if (answered) *answered = acknowledged;
  uint8_t ignored = 0;
  return acknowledged && current_read(addr, ignored);
}

int read_channel_sequential(int number) {
  uint8_t block[channel_block_size];
  const unsigned a = calc_addr(number);
  if (sequential_read(block, a, sizeof block) || sequential_read(block, a, sizeof block)) {
    char row[channel_row_size];
    const int result = decode_channel(block, number, row);
    if (result > 0) replace_channel(number, row);
    if (result >= 0) return 1;
  }
  return read_channel(number);
}
