// The CH341A USB programmer in its I2C mode, over the simulated 24C16, modelled from the chip's
// own command set: bulk OUT packets of 32 bytes, each an I2C stream (0xAA) of sub-commands that
// the chip carries out on the bus bit by bit at its speed, and the bytes they give back queued
// on the bulk IN endpoint, one USB packet per OUT packet that has any.
//
// The stream's sub-commands:
//   0x74          START (a repeated one when the bus is not idle)
//   0x75          STOP
//   0x80          one byte out (the next byte of the packet); gives back one byte whose bit 7 is
//                 set when the device did not acknowledge it
//   0x80 | n      n bytes out (1-63, the next n of the packet); their acknowledges are not kept
//   0xC0 | n      n bytes in (1-32), each acknowledged by the master; gives back the n bytes
//   0xC0          one byte in, not acknowledged (the last of a read); gives back the byte
//   0x60 | s      speed: s = 0 20 kHz, 1 100 kHz, 2 400 kHz, 3 750 kHz
//   0x40 | n      wait n microseconds (0-15);  0x50 | n  wait n milliseconds (0-15)
//   0x00          the end of the packet's stream (the rest of the packet is not read)
// The replies of one packet must fit into one USB packet (32 bytes); a stream that asks more, a
// command cut off by the packet's end, or an unknown command counts as a protocol error.
//
// It stands behind the USB library seam for unit and property tests (one programmer on the bus,
// with other devices beside it when a test wants them), and its take/give are the device side
// for the tests that run the real libusb against umockdev. Times run on the program's clock:
// each line change a quarter of a bit at the chip's speed, the waits of the stream, and
// latency_us per exchange for the USB round trip.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/usb.h"
#include "sim/bus_master.h"
#include "sim/eeprom24c16.h"

constexpr size_t ch341a_packet_size = 32;

struct ch341a_emu : usb_library {
  eeprom_24c16 chip;
  usb_programmer self{"ch341a", 0x1a86, 0x5512, 1, 5, "1-4.2", ""};
  std::vector<usb_programmer> others;  // further devices the machine's buses list
  bool radio_on = true;      // the radio is switched on (and so is its EEPROM)
  bool chip_present = true;  // false: nothing answers on the bus
  unsigned khz = 100;        // the bus speed the stream last set (100 after plugging in)
  unsigned latency_us = 1000;  // one USB round trip

  // The host's side of the device: what opening and claiming it meets.
  bool deny_open = false;       // the user may not open it (no permission)
  bool held_elsewhere = false;  // another program has claimed its interface
  std::string driver;           // a kernel driver bound to interface 0; empty: none
  bool reattach_fails = false;  // the driver cannot be given back

  // Faults of the USB side, counted over exchanges from 0: the programmer is unplugged (every
  // call fails from then on), an exchange is never answered (the timeout passes), its reply
  // comes short (half of it, then nothing), or it comes one byte longer than asked.
  long unplug_at_exchange = -1;
  long timeout_at_exchange = -1;
  long short_at_exchange = -1;
  long long_at_exchange = -1;

  unsigned long exchanges = 0;      // exchanges made
  unsigned long packets = 0;        // OUT packets carried out
  unsigned long protocol_errors = 0;
  unsigned long opens = 0, claims = 0, releases = 0, detaches = 0, attaches = 0;
  bool is_open = false, claimed = false;

  ch341a_emu();

  // ---- the device side: a bulk OUT transfer, and the bytes the IN endpoint has for the host ----
  void take(const uint8_t* out, size_t len);
  // Up to `max` bytes of the queued replies, as one IN transfer gets them: whole packets while
  // they are full, ending after a short one. 0 when nothing is queued.
  size_t give(uint8_t* in, size_t max);
  size_t queued() const;

  // ---- usb_library ----
  std::vector<usb_programmer> devices() override;
  usb_status open(int bus, int address) override;
  usb_status kernel_driver_active(int interface, bool& active) override;
  usb_status detach_kernel_driver(int interface) override;
  usb_status attach_kernel_driver(int interface) override;
  usb_status claim_interface(int interface) override;
  usb_status release_interface(int interface) override;
  usb_status exchange(uint8_t out_ep, const uint8_t* out, size_t out_len, uint8_t in_ep,
                      uint8_t* in, size_t in_len, size_t& got, unsigned timeout_ms) override;
  void close() override;

 private:
  bool unplugged = false;
  std::string detached_driver;  // what a detach took off, for the reattach
  bus_master master{chip};  // the programmer's side of the lines
  std::deque<std::vector<uint8_t>> replies;  // one entry per OUT packet that gave any

  void packet(const uint8_t* p, size_t len);
};
