// An interface that cannot switch the radio (a kernel I2C adapter, a USB programmer) with a GPIO
// line that can (--power-gpio): the radio's supply through a relay or a MOSFET on the line. The
// transfers are the interface's own; power is the line's, switched and waited for as the writer
// switches it, so that switches_power() holds and nobody is asked to switch the radio by hand.
//
// The line is requested when the command claims the interface, at the level that powers the
// radio, and given back when the command releases it: between commands the program holds no
// line. A Write that ends half-way leaves it off before it is given back.
#pragma once
#include <string>

#include "platform/gpio.h"
#include "radio/bus.h"

// The writer's waits: the radio starts up, and goes down.
constexpr unsigned radio_power_up_ms = 3000;
constexpr unsigned radio_power_down_ms = 1000;

struct gpio_powered_bus final : eeprom_bus {
  eeprom_bus& inner;  // the transfers, claim and release; the caller's, and must outlive this
  gpio_power_line line;

  gpio_powered_bus(eeprom_bus& inner_, const gpio_line_name& name) : inner(inner_) {
    line.name = name;
  }
  ~gpio_powered_bus() override { gpio_release(line); }

  // The interface first, then the line: when either cannot be had, nothing was sent to the
  // radio, and whatever was had is given back.
  int claim() override;
  std::string claim_failure() const override;
  void bring_up() override { power_on(); }
  void wind_down() override { inner.wind_down(); }
  int release() override;

  bool switches_power() const override { return true; }
  void power_on() override;
  void power_off() override;

  bus_status write(unsigned addr, const uint8_t* data, unsigned len) override {
    return inner.write(addr, data, len);
  }
  bus_status read(unsigned addr, uint8_t* data, unsigned len) override {
    return inner.read(addr, data, len);
  }
  bus_status poll(unsigned addr) override { return inner.poll(addr); }
  std::string error() const override { return inner.error(); }

 private:
  std::string line_failure;  // why the line could not be had at the last claim
  bool switch_failure_said = false;  // a refused level change was told in this command
  void switch_to(bool on);
};
