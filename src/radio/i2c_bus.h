// The radio's EEPROM through an I2C adapter the kernel drives (--i2c DEVICE), beside the writer
// link: the same transfers, carried by i2c-dev. The adapter cannot switch the radio: it is
// switched by hand (hand_power.h).
//
// The commands word a transfer that did not go through as the radio not answering; when the
// adapter itself failed (a busy bus, an adapter unplugged) its reason is said first, once per
// command.
#pragma once
#include <cstdint>
#include <string>

#include "platform/i2c.h"
#include "radio/hand_power.h"

// The 24C16's first device address, answering for block 0; block b answers at first + b.
constexpr uint8_t i2c_default_address = 0x50;

struct i2c_bus : hand_powered_bus {
  std::string device;                      // a path or a bus number, as given
  uint8_t first_address = i2c_default_address;

  i2c_bus(std::string device_, uint8_t first) : device(std::move(device_)), first_address(first) {}

  int claim() override;
  std::string claim_failure() const override { return claim_error; }
  void wind_down() override {}
  int release() override;

  bus_status write(unsigned addr, const uint8_t* data, unsigned len) override;
  bus_status read(unsigned addr, uint8_t* data, unsigned len) override;
  bus_status poll(unsigned addr) override;
  bool read_began() const override { return began; }
  std::string error() const override { return last_error; }

  // "I2C-N" as the adapter calls itself once opened, before that from its path.
  std::string label() const override;

 private:
  i2c_adapter adapter;
  std::string last_error;
  std::string claim_error;    // why the last claim failed; empty after one that succeeded
  bool failure_said = false;  // the adapter's failure was told in this command
  bool began = false;         // the last read stopped after a piece had come
  uint8_t adapter_address(unsigned addr) const {
    return uint8_t(first_address + ((addr >> 8) & 7));
  }
  // The transfer's status; a failure keeps its reason and tells it once per command.
  bus_status result(i2c_result r, const std::string& error);
};
