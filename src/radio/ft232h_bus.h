// The radio's EEPROM through an FT232H (USB 0403:6014) in its MPSSE mode, beside the writer link
// and the kernel adapter: the same transfers, made of MPSSE commands that libftdi1 carries
// (platform/ftdi.h). The programmer cannot switch the radio: it is switched by hand
// (hand_power.h).
//
// Wiring. The MPSSE has no open-drain I2C pins of its own, so the bus is made as FTDI's
// application note on MPSSE I2C makes it:
//   AD0 (TCK, the clock out)  SCL
//   AD1 (DO, the data out)    SDA, joined to AD2
//   AD2 (DI, the data in)     SDA, joined to AD1
//   GND                       the radio's ground
// AD1 drives SDA and AD2 reads it back, so the two pins are wired together (a wire between them
// on most boards; some have a switch or a jumper that joins them for I2C). Neither line has a
// pull-up on the programmer: the radio's own, or 4.7 kOhm to the radio's 3.3 V or 5 V (2.2 kOhm
// for 400 kHz). The FT232H's pins are 3.3 V: pull-ups to a 5 V radio put 5 V on them whenever the
// lines are let go, which the board's data sheet must allow. Breakout boards label the pins D0,
// D1, D2 or AD0, AD1, AD2 (ADBUS0-2), beside GND, 3V3 and 5V.
//
// The lines are open drain: the pins only ever drive low (the chip's drive-zero mode), and SDA is
// let go by tristating AD1 for the chip's acknowledges and its data. Bits are clocked in three
// phases (data set up, clock high, data held), so SDA never changes while SCL is high but for a
// start or a stop; the clock's high phase is a third of a bit, so the divisor keeps it no shorter
// than the 24C16's least for the speed (4.0 us, 0.6 us), and a standard-mode bit runs at 83 kHz.
//
// Round trips. Each transfer is one stream of commands and one reply (the acknowledge bits and
// the bytes read), which ends with a marker the chip answers in a known way, so a reply that has
// lost or gained a byte is seen. A page cycle (the page written, its write cycle waited out with
// the lines let go, the page read back) is one round trip. A read carries the poll a caller makes
// to learn whether the chip answered throughout, and the poll that follows is answered from it.
// Reads longer than the chip's reply buffer go on in further round trips inside the same
// sequential read.
//
// A failure of the programmer (unplugged, a timeout, a malformed reply) is said once per command,
// and the programmer is not used again until the next claim, which starts it afresh.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ftdi.h"
#include "platform/usb_device.h"
#include "radio/hand_power.h"

struct ft232h_bus : hand_powered_bus {
  ft232h_bus(usb_programmer programmer, unsigned khz);

  int claim() override;
  std::string claim_failure() const override { return claim_error; }
  void wind_down() override {}
  int release() override;

  bus_status write(unsigned addr, const uint8_t* data, unsigned len) override;
  bus_status read(unsigned addr, uint8_t* data, unsigned len) override;
  bus_status poll(unsigned addr) override;
  bool page_cycle(unsigned addr, const uint8_t* data, unsigned len, uint8_t* back,
                  unsigned limit_ms, bus_status& status) override;
  std::string error() const override { return last_error; }

  std::string label() const override { return "FT232H"; }

  // The most reply bytes one round trip asks for: well inside the chip's 1 KB buffer.
  static constexpr unsigned reply_limit = 512;

 private:
  usb_programmer programmer;
  unsigned khz;
  bool opened = false;
  bool lost = false;          // the programmer failed: nothing more is sent until the next claim
  bool gone = false;          // ... because it was unplugged
  bool failure_said = false;  // the failure was told in this command
  std::string last_error;
  std::string claim_error;

  // The chip acknowledged `ahead_device` at the end of the last read, which the poll that
  // follows it is answered from.
  bool poll_ahead = false;
  uint8_t ahead_device = 0;

  struct stream;
  bus_status failure(const std::string& message, ftdi_error why = ftdi_error::failed);
  // Sends the stream and reads its reply into `reply` (without the end marker).
  bus_status exchange(const stream& s, std::vector<uint8_t>& reply);
  bool send_only(const stream& s);
  bool page_fits(unsigned addr, unsigned len) const;
  void add_write(stream& s, unsigned addr, const uint8_t* data, unsigned len) const;
  bus_status read_now(unsigned addr, uint8_t* data, unsigned len);
};

// The divisor of the MPSSE's 60 MHz clock for `khz` (100 or 400) in three-phase clocking.
uint16_t ft232h_divisor(unsigned khz);
