#include "radio/seqread.h"

#include "model/channel.h"
#include "radio/eeprom.h"
#include "radio/bus.h"

int sequential_read(void* buf, unsigned addr, unsigned len) {
  if (len == 0) return 1;
  return radio_bus().read(addr, static_cast<uint8_t*>(buf), len) == bus_status::ok;
}

int answered_read(void* buf, unsigned addr, unsigned len, bool* answered) {
  const bool acknowledged = sequential_read(buf, addr, len);
  if (answered) *answered = acknowledged || radio_bus().read_began();
  return acknowledged && radio_bus().poll(addr) == bus_status::ok;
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
