// An interface that cannot switch the radio (a kernel I2C adapter, a USB programmer): the radio
// is switched by hand. bring_up looks for the chip instead of waiting a fixed power-up time, and
// asks for the radio to be switched on when it does not answer; where the writer would restart
// the radio (off, then on) or leave it off, the user is asked to. Each such interface derives
// from hand_powered_bus and gives its transfers and its label; the asking is written once here.
// Where a GPIO line switches the radio instead, gpio_powered_bus (gpio_power.h) wraps the
// interface and takes power over, and none of this is asked.
#pragma once
#include <string>

#include "radio/bus.h"

// How long bring_up looks for the chip after asking for the radio, and how often.
constexpr unsigned hand_power_find_chip_ms = 5000;
constexpr unsigned hand_power_find_chip_every_ms = 50;

struct hand_powered_bus : eeprom_bus {
  void bring_up() override;
  bool switches_power() const override { return false; }
  void power_on() override;
  void power_off() override;

  // The interface's name in messages and in the STATUS box ("I2C-7", "CH341A").
  virtual std::string label() const = 0;

 protected:
  // Called by claim: a new command has asked nothing yet.
  void reset_power_asks() { off_asked = false; }
  // Called by release: a Write stopped half-way leaves the radio off on the writer, so here the
  // user is asked to switch it off.
  void ask_off_if_stopped();

 private:
  bool off_asked = false;  // power_off came: the radio should go off (and on, if power_on follows)
};
