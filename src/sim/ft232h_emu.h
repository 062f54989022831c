// An FT232H with a 24C16 on its I2C wiring, at the USB level: the MPSSE command stream the
// program writes is interpreted command by command, the pins it sets drive SCL (AD0) and SDA
// (AD1 and AD2 joined, as the wiring has it) with the bus's pull-ups, and the simulated 24C16
// answers bit by bit on the program's clock. It stands where libftdi1's device stands
// (ftdi_device), so the bus's commands reach it exactly as they would reach the chip.
//
// It does what the chip does, not what the program means: an unknown command is answered 0xFA
// and the command byte, a command's parameters may come in a later USB transfer, a pin driven
// high while the bus is low is a fault it counts, the clock runs at the divisor the program set
// (three-phase or not), and it answers nothing before the MPSSE is started. Its reply buffer
// holds 1 KB: a stream whose replies outgrow it stalls until they are read, and a write that
// cannot be taken then times out, as on the chip.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/ftdi.h"
#include "sim/bus_timing_check.h"
#include "sim/eeprom24c16.h"

struct ft232h_emu : ftdi_device {
  eeprom_24c16 chip;
  bool radio_on = true;      // the radio (and so its EEPROM) is switched on
  bool chip_present = true;  // false: nothing is clipped onto the wiring
  // Each read of a reply costs this much of the program's clock on top of the bus's time: the
  // USB round trip (about 1 ms for a command and its reply).
  unsigned round_trip_us = 0;
  // Shown the wired lines and every sample of SDA, when set.
  bus_timing_check* timing = nullptr;

  // ---- the USB side's faults -----------------------------------------------------------------
  bool missing = false;          // nothing at its bus and address
  bool deny_open = false;        // the user may not open its node
  bool held_elsewhere = false;   // another program has claimed it
  bool driver_bound = false;     // ftdi_sio is bound to it when it is opened
  bool detach_fails = false;     // ... and will not let go
  bool reattach_fails = false;   // ... and cannot be attached again at close
  // Counted over write and read calls from 0 (since this emulator was made): from transfer N on
  // the chip is unplugged (gone for everything, a new open included); stalls (every transfer
  // times out until a reset); at read N only the first half of the reply comes; at write N the
  // chip takes a command byte damaged on the way and so answers 0xFA and it ahead of the reply.
  long unplug_at_transfer = -1;
  long stall_at_transfer = -1;
  long short_at_transfer = -1;
  long garbage_at_transfer = -1;

  // ---- what happened -------------------------------------------------------------------------
  unsigned long transfers = 0;    // write and read calls
  unsigned long round_trips = 0;  // read calls that waited for a reply
  unsigned long bytes_in = 0;     // command bytes the chip took
  unsigned long bad_commands = 0;  // answered 0xFA
  std::array<unsigned long, 256> bad_by_opcode{};  // ... by the opcode
  unsigned long contentions = 0;  // a pin driving SDA or SCL high while the line was low
  unsigned long hold_violations = 0;  // SDA changed in the same instant SCL fell
  unsigned long opens = 0, closes = 0, reattached = 0;
  bool is_open() const { return opened; }

  ft232h_emu();

  ftdi_error open(const usb_programmer& programmer) override;
  ftdi_error reset() override;
  ftdi_error set_latency(unsigned ms) override;
  ftdi_error set_mpsse() override;
  ftdi_error write(const uint8_t* data, size_t len) override;
  ftdi_error read(uint8_t* data, size_t len, size_t& got) override;
  bool close() override;

  // The time the engine is counted to take for a command that sets the pins: shorter than any
  // chip takes, so a delay made of such commands is never longer here than on the chip.
  static constexpr unsigned pin_command_ns = 100;
  static constexpr size_t reply_buffer = 1024;
  static constexpr size_t command_buffer = 1024;

 private:
  bool opened = false;
  bool unplugged = false;  // the unplug fault struck
  bool detached = false;   // open detached the kernel driver
  bool mpsse = false;
  bool stalled = false;
  bool hung = false;  // a wait that never ends (a pin nobody drives): nothing runs any more
  bool flushed = true;  // the reply was pushed out by "send immediate"
  unsigned latency_ms = 16;
  // The engine.
  uint8_t low_value = 0, low_dir = 0, high_value = 0, high_dir = 0;
  uint8_t drive_zero_low = 0;
  uint16_t divisor = 0;
  bool divide_by_5 = true;
  bool three_phase = false;
  bool loopback = false;
  bool adaptive = false;
  bool scl_wire = true, sda_wire = true;  // the lines as they are
  bool contending = false;                // a pin fights the line now
  uint64_t ps_left = 0;                   // time not yet put on the clock, below 1 ns
  std::deque<uint8_t> commands;  // taken, not yet run (a command may be incomplete)
  std::deque<uint8_t> reply;     // made, not yet read

  ftdi_error usb_fault(long index);
  void reset_engine();
  void run();  // runs every complete command while the reply buffer has room
  // The length of the command at the front, 0 when it is not all there yet.
  size_t command_length() const;
  void execute(const std::vector<uint8_t>& c);
  void shift(uint8_t op, unsigned bits, const uint8_t* out, std::vector<uint8_t>& in);
  void clocks(unsigned long count);
  uint64_t half_period_ps() const;
  void advance_ps(uint64_t ps);
  // The lines after the pins changed, the chip told and its answer put on SDA.
  void settle();
  bool sample_sda();
};
