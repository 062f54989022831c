#include "sim/bus_master.h"

#include "platform/clock.h"

void bus_master::lines(bool new_scl, bool new_sda) {
  scl = new_scl;
  sda = new_sda;
  clock_advance_ns(250000 / (khz ? khz : 100));  // a quarter of a bit
  chip.bus(scl, sda_wire(), clock_now_us());
}

void bus_master::start() {
  if (!scl) {
    lines(false, true);
    lines(true, true);
  }
  lines(true, false);
  lines(false, false);
}

void bus_master::stop() {
  lines(false, false);
  lines(true, false);
  lines(true, true);
}

bool bus_master::write_byte(uint8_t byte) {
  for (int bit = 7; bit >= 0; --bit) {
    const bool level = (byte >> bit) & 1;
    lines(false, level);
    lines(true, level);
    lines(false, level);
  }
  lines(false, true);  // released for the acknowledge
  lines(true, true);
  const bool acked = !sda_wire();
  lines(false, true);
  return acked;
}

uint8_t bus_master::read_byte(bool ack) {
  uint8_t value = 0;
  for (int bit = 7; bit >= 0; --bit) {
    lines(false, true);
    lines(true, true);
    if (sda_wire()) value = uint8_t(value | (1u << bit));
    lines(false, true);
  }
  lines(false, !ack);
  lines(true, !ack);
  lines(false, !ack);
  lines(false, true);
  return value;
}
