// The bus of a USB programmer chosen with --i2c KIND[:PATH]: one interface per kind, made in one
// place for the commands and for --list-ports --probe.
#pragma once
#include <memory>
#include <string>

#include "platform/usb_device.h"
#include "radio/hand_power.h"

// The interface for `programmer` at `khz` (100 or 400); null with the message when this build
// has none for its kind.
std::unique_ptr<hand_powered_bus> make_programmer_bus(const usb_programmer& programmer,
                                                      unsigned khz, std::string& error);
