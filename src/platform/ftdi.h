// The FT232H through libftdi1: the USB side of the programmer, which opens the chip, puts it in
// MPSSE mode and moves command and reply bytes. What the bytes mean is ft232h_bus's.
//
// Every call the program makes of libftdi1 goes through the ftdi_device below, so a test can put
// an emulator of the chip exactly where the chip is. The device says what went wrong as an
// ftdi_error; the words for the user are made here, from it, whichever device gave it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/usb_device.h"

enum class ftdi_error {
  none,
  not_found,      // nothing at that bus and address (unplugged before the command)
  no_permission,  // the user may not open its device node
  in_use,         // another program has claimed its interface
  detach_failed,  // a kernel driver (ftdi_sio) is bound to it and would not let go
  gone,           // it went away during the command (unplugged)
  timeout,        // it did not take or give its bytes within the bound
  failed,         // any other failure of the library; detail() has its words
};

// ---- the chip's side ---------------------------------------------------------------------------
struct ftdi_device {
  virtual ~ftdi_device() = default;
  // Opens the FT232H found as `programmer` (by its USB path, which a replug keeps, else by its bus
  // and address) and claims its interface for this program alone. A kernel driver bound to it is
  // detached first, to be attached again by close. Nothing is sent to the chip when the claim
  // fails, and a failed open leaves nothing open.
  virtual ftdi_error open(const usb_programmer& programmer) = 0;
  // Resets the chip's serial engine and purges both of its buffers.
  virtual ftdi_error reset() = 0;
  // How long the chip holds back a reply shorter than a packet; commands that end with "send
  // immediate" do not wait for it.
  virtual ftdi_error set_latency(unsigned ms) = 0;
  // Leaves any mode the chip was in and starts its MPSSE.
  virtual ftdi_error set_mpsse() = 0;
  // All `len` bytes to the chip, within ftdi_timeout_ms.
  virtual ftdi_error write(const uint8_t* data, size_t len) = 0;
  // Exactly `len` bytes from the chip, waiting at most ftdi_timeout_ms for them; `got` says how
  // many came when fewer did (timeout, gone).
  virtual ftdi_error read(uint8_t* data, size_t len, size_t& got) = 0;
  // Gives the interface back and attaches the kernel driver open detached. false when that
  // driver could not be attached again.
  virtual bool close() = 0;
  // The library's own words for the last `failed`.
  virtual std::string detail() const { return {}; }
};

// Installs a device (not owned); null goes back to libftdi1's.
void set_ftdi_device(ftdi_device* device);
ftdi_device& get_ftdi_device();

// The bound of each USB transfer. The longest reply the bus asks for takes some 60 ms of bus
// time at 100 kHz; a chip that has not answered after this long is not going to.
constexpr unsigned ftdi_timeout_ms = 1000;
// The chip's latency timer: the least it takes (its default is 16 ms).
constexpr unsigned ftdi_latency_ms = 1;

// ---- one programmer for one command ------------------------------------------------------------
// Opens the programmer found, resets it, sets its latency and starts its MPSSE. false and the
// message when it cannot be used; the device is closed again then.
bool ftdi_start(const usb_programmer& programmer, std::string& error);

// The messages, short enough for an error panel (68 characters) with a short USB path: of a
// failure to open the programmer at `path`, and of a failed transfer. `detail` is the library's
// words for `failed`.
std::string ftdi_open_message(ftdi_error e, const std::string& path, const std::string& detail);
std::string ftdi_message(ftdi_error e, const std::string& detail = {});
// What close's failure to attach the kernel driver again means for the user.
std::string ftdi_reattach_message();
