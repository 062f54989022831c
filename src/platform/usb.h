// USB programmers through libusb-1.0: finding the CH341A and the FT232H on the machine's buses
// (their kinds, USB paths and serial numbers), and one programmer opened for one command: its
// kernel driver detached and given back after, interface 0 claimed (the claim keeps a second
// program out), and bulk exchanges bounded in time. The library's errors become messages that
// name the programmer and say what to do.
//
// Every call the program makes of libusb goes through the usb_library below, so a test can put an
// emulated programmer exactly where the library is.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/usb_device.h"

// What a library call came to, as libusb reports it.
enum class usb_status { ok, timeout, no_device, access, busy, not_found, pipe, overflow, io, other };

// ---- the library's side ------------------------------------------------------------------------
struct usb_library {
  virtual ~usb_library() = default;
  // Every device on the machine's buses: ids, bus, address, port path and serial number (kind is
  // left empty).
  virtual std::vector<usb_programmer> devices() = 0;
  // Opens the device at bus/address; the calls below are about it until close.
  virtual usb_status open(int bus, int address) = 0;
  virtual usb_status kernel_driver_active(int interface, bool& active) = 0;
  virtual usb_status detach_kernel_driver(int interface) = 0;
  virtual usb_status attach_kernel_driver(int interface) = 0;
  virtual usb_status claim_interface(int interface) = 0;
  virtual usb_status release_interface(int interface) = 0;
  // `out` written to endpoint out_ep while in_len bytes are read from in_ep at the same time (the
  // device may answer its first packets before it has taken the last), all within timeout_ms.
  // `got` says how many came; ok only when all in_len did.
  virtual usb_status exchange(uint8_t out_ep, const uint8_t* out, size_t out_len, uint8_t in_ep,
                              uint8_t* in, size_t in_len, size_t& got, unsigned timeout_ms) = 0;
  virtual void close() = 0;
};

// Installs a library (not owned); null goes back to libusb.
void set_usb_library(usb_library* library);
usb_library& get_usb_library();

// ---- the kinds of programmer -------------------------------------------------------------------
struct usb_kind {
  const char* name;   // as --i2c takes it
  const char* label;  // in messages and the STATUS box
  uint16_t vendor, product;
};
constexpr usb_kind usb_kinds[] = {
    {"ch341a", "CH341A", 0x1a86, 0x5512},  // in its I2C/SPI mode
    {"ft232h", "FT232H", 0x0403, 0x6014},
};
// The CH341A in its serial (UART) mode: the same chip, strapped otherwise.
constexpr uint16_t ch341a_serial_mode_product = 0x5523;

const usb_kind* usb_kind_named(const std::string& name);
// "ch341a, ft232h": for the usage error of an unknown kind.
std::string usb_kind_list();
// "CH341A" for "ch341a"; the name itself for an unknown one.
std::string usb_label(const std::string& kind);

// ---- finding them ------------------------------------------------------------------------------
// Every programmer plugged in, of both kinds, by kind and then USB path.
std::vector<usb_programmer> usb_find_programmers();
// --i2c KIND or --i2c KIND:PATH: the only programmer of that kind, or the one at PATH. false and
// the message when none is, when several are and no path was given (their paths listed), when
// PATH names nothing or a device of another kind, or when the CH341A is in its serial mode.
bool usb_choose(const std::string& kind, const std::string& path, bool path_given,
                usb_programmer& chosen, std::string& error);

// ---- one programmer for one command -------------------------------------------------------------
// How long one exchange may take before the programmer counts as not answering. A page cycle of
// the 24C16 takes about 10 ms at 100 kHz, a 1 KiB read about 90 ms.
constexpr unsigned usb_exchange_timeout_ms = 1000;

struct usb_session {
  std::string label;      // "CH341A", for messages
  bool open = false;
  bool detached = false;  // a kernel driver was detached for the command and goes back after
  bool lost = false;      // an exchange failed: the programmer is not used again this command
  std::string lost_why;   // its message
};

// Opens the programmer (found again by its path when it was plugged in anew), detaches a kernel
// driver bound to interface 0 and claims it. false with the message when it cannot be used:
// nothing is sent to a programmer that another program holds.
bool usb_open(const usb_programmer& programmer, const std::string& label, usb_session& session,
              std::string& error);
// Releases the interface, gives a detached kernel driver back and closes. `note` says when the
// driver could not be given back (else it is left empty).
void usb_close(usb_session& session, std::string& note);
// One bounded exchange on the open programmer. false with the message when it did not go
// through; the session is then lost for the rest of the command.
bool usb_exchange(usb_session& session, uint8_t out_ep, const uint8_t* out, size_t out_len,
                  uint8_t in_ep, uint8_t* in, size_t in_len, std::string& error);

// The message for a status of an exchange (`got` of `expected` bytes came) on `label`.
std::string usb_exchange_message(const std::string& label, usb_status status, size_t got,
                                 size_t expected);
// The message for a status of opening or claiming `label` at `path`.
std::string usb_open_message(const std::string& label, const std::string& path, usb_status status);
