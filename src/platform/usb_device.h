// A USB programmer found on the bus, as the commands, --i2c KIND:PATH and --list-ports name it.
// Finding them is usb.*'s; opening one is its programmer's platform object (libusb for the
// CH341A, libftdi1 for the FT232H).
#pragma once
#include <cstdint>
#include <string>

struct usb_programmer {
  std::string kind;       // "ch341a", "ft232h": the name --i2c takes
  uint16_t vendor = 0;    // the USB vendor and product ids it was found by
  uint16_t product = 0;
  int bus = -1;           // the bus number and the address on it, as /dev/bus/usb/BBB/DDD
  int address = -1;
  std::string path;       // the port path, bus-ports as the kernel names it ("1-4.2")
  std::string serial;     // its serial number string; empty when it has none
};
