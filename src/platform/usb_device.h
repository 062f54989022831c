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

// What the USB programmers say; LABEL is the programmer's kind as people write it (CH341A),
// PATH its place on the bus (1-4.2).
namespace usb_messages {
constexpr const char* serial_mode =
    "CH341A %s Is in Serial Mode (1a86:5523): Set Its Jumper to I2C/SPI and Replug It";
constexpr const char* unknown_kind = "unknown programmer '%s' (the kinds: %s)";
constexpr const char* no_path = "%s: no USB path after '%s:' (such as %s:1-4.2)";
constexpr const char* other_device = "USB %s is %s, not a %s";
constexpr const char* none_at_path = "no %s at USB %s (rmp --list-ports lists the programmers)";
constexpr const char* none_plugged_in = "no %s plugged in";
constexpr const char* several = "%s %ss plugged in: choose one with --i2c";
constexpr const char* no_permission = "%s %s: No Permission (udev Rule, Replug, or Group plugdev)";
constexpr const char* not_there = "%s %s: Not There (Unplugged?)";
constexpr const char* cannot_open = "%s %s: Cannot Be Opened";
constexpr const char* gone = "%s: The Programmer Has Gone (Unplugged?)";
constexpr const char* short_reply = "%s: Short Reply (%s of %s Bytes)";
constexpr const char* timed_out = "%s: The Programmer Does Not Answer (Timed Out)";
constexpr const char* overflow = "%s: Malformed Reply (Longer Than Asked For)";
constexpr const char* stall = "%s: The Programmer Refused the Transfer (Stall)";
constexpr const char* failed = "%s: USB Transfer Failed";
constexpr const char* cannot_detach = "%s %s: Its Kernel Driver Cannot Be Detached%s";
constexpr const char* no_permission_note = " (No Permission)";
constexpr const char* not_given_back = "%s: Its Kernel Driver Was Not Given Back (Replug It)";
constexpr const char* not_open = "%s: Not Open";
constexpr const char* out_of_step = "%s: Malformed Reply (Out of Step)";
constexpr const char* cannot_configure = "%s: Unable to Configure It";
constexpr const char* cannot_transfer = "%s: The Programmer Cannot Make This Transfer";
constexpr const char* mpsse_silent = "%s %s: Its MPSSE Does Not Answer (Replug It)";
}  // namespace usb_messages
