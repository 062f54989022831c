#include "radio/pagewrite.h"

#include "platform/clock.h"
#include "radio/bus.h"
#include "radio/seqread.h"

namespace {
constexpr unsigned poll_interval_ms = 1;
}

int page_write(const void* buf, unsigned addr, unsigned len) {
  return radio_bus().write(addr, static_cast<const uint8_t*>(buf), len) == bus_status::ok;
}

int ack_poll(unsigned addr) {
  const uint64_t begin = clock_now_us();
  for (;;) {
    if (radio_bus().poll(addr) == bus_status::ok) return 1;
    if (clock_now_us() - begin >= uint64_t(poll_limit_ms) * 1000) return 0;
    delay_ms(poll_interval_ms);
  }
}

int page_cycle(const void* buf, unsigned addr, unsigned len, uint8_t* back) {
  bus_status s = bus_status::ok;
  if (radio_bus().page_cycle(addr, static_cast<const uint8_t*>(buf), len, back, poll_limit_ms, s))
    return s == bus_status::ok;
  return page_write(buf, addr, len) && ack_poll(addr) && sequential_read(back, addr, len);
}
