#include "radio/pagewrite.h"

#include "platform/clock.h"
#include "radio/eeprom.h"
#include "radio/link.h"
#include "radio/seqread.h"

namespace {
constexpr unsigned poll_interval_ms = 1;
}

int page_write(const void* buf, unsigned addr, unsigned len) {
  const auto* in = static_cast<const uint8_t*>(buf);
  start();
  send_byte(device_address(addr));
  if (!isack()) return 0;
  send_byte(uint8_t(addr & 0xFF));
  if (!isack()) return 0;
  for (unsigned i = 0; i < len; ++i) {
    send_byte(in[i]);
    if (!isack()) return 0;
  }
  stop();
  return 1;
}

int ack_poll(unsigned addr) {
  const uint64_t begin = clock_now_us();
  for (;;) {
    uint8_t ignored = 0;
    if (current_read(addr, ignored)) return 1;
    if (clock_now_us() - begin >= uint64_t(poll_limit_ms) * 1000) return 0;
    delay_ms(poll_interval_ms);
  }
}
