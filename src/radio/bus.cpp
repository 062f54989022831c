#include "radio/bus.h"

#include <algorithm>

#include "platform/clock.h"
#include "radio/link.h"

namespace {
eeprom_bus* chosen = nullptr;  // null: the writer link
}

eeprom_bus& radio_bus() { return chosen ? *chosen : writer_link(); }

void use_radio_bus(eeprom_bus* bus) { chosen = bus; }

uint8_t device_address(unsigned addr) { return uint8_t(0xA0 | ((addr >> 7) & 0x0E)); }

bus_status finish_page_cycle(eeprom_bus& bus, unsigned addr, uint8_t* back, unsigned len,
                             unsigned waited_ms, unsigned limit_ms) {
  const uint64_t until = clock_now_us() + uint64_t(limit_ms - std::min(limit_ms, waited_ms)) * 1000;
  for (;;) {
    const bus_status p = bus.poll(addr);
    if (p == bus_status::failed) return p;
    if (p == bus_status::ok) break;
    if (clock_now_us() >= until) return bus_status::no_ack;
    delay_ms(1);
  }
  return bus.read(addr, back, len);
}
