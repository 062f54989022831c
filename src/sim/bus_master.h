// A master on the simulated 24C16's two lines, as a programmer or an adapter drives them bit by
// bit: each line change takes a quarter of a bit at the bus speed on the program's clock, and
// the chip sees the wired level of SDA (the master's and its own pull).
#pragma once
#include <cstdint>

#include "sim/eeprom24c16.h"

struct bus_master {
  eeprom_24c16& chip;
  unsigned khz = 100;
  bool scl = true, sda = true;  // what the master drives (true: released)

  explicit bus_master(eeprom_24c16& c) : chip(c) {}

  void lines(bool new_scl, bool new_sda);
  bool sda_wire() const { return sda && !chip.sda_pulled_low(); }
  void start();                   // a repeated one when SCL is low
  void stop();
  bool write_byte(uint8_t byte);  // true when acknowledged
  uint8_t read_byte(bool ack);
};
