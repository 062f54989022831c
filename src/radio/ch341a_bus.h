// The radio's EEPROM through a CH341A USB programmer in its I2C mode (--i2c ch341a), beside the
// writer link and the kernel adapter: the same transfers, carried by the chip's I2C stream
// commands on its bulk endpoints. A transfer is built as a stream of 32-byte packets (each
// begins with the stream command 0xAA; a command never straddles two packets, and the bytes a
// packet gives back fit in one USB packet), sent in as few exchanges as the programmer takes,
// and its acknowledges and bytes read from what comes back. A page cycle (write, the write
// cycle's wait, the read-back whose address tells that the cycle is over) is one exchange; a
// sequential read of the whole EEPROM is three.
//
// The programmer cannot switch the radio: it is switched by hand (hand_power.h). Its USB
// failures (unplugged, a timeout, a short or malformed reply) are said once per command and end
// the command's use of it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/usb.h"
#include "radio/hand_power.h"

// ---- the stream --------------------------------------------------------------------------------
constexpr size_t ch341a_packet = 32;            // the bulk endpoints' packet size
constexpr size_t ch341a_packets_per_exchange = 32;  // 1 KiB out, at most 1 KiB back
// The 24C16's longest write cycle by its data sheet: the wait put inside a page cycle's stream.
constexpr unsigned ch341a_write_cycle_ms = 5;

struct ch341a_stream {
  std::vector<uint8_t> out;        // the packets, one after another
  std::vector<size_t> replies;     // the bytes each packet gives back
  // Where the reply bytes of the stream so far end: the index the next command's replies start at.
  size_t reply_count() const;

  void speed(unsigned khz);        // 100 or 400 (anything else: 100)
  void start();
  void stop();
  void byte_out(uint8_t b);        // gives back its acknowledge
  void bytes_in(size_t n);         // n >= 1; the last not acknowledged by the master
  void wait_ms(unsigned ms);
  void end();                      // closes the last packet

 private:
  size_t packet_begin = 0;
  void command(const uint8_t* bytes, size_t n, size_t gives);
};

// An acknowledge as the programmer gives it back for a byte out.
inline bool ch341a_acked(uint8_t reply) { return (reply & 0x80) == 0; }

// ---- the bus -----------------------------------------------------------------------------------
struct ch341a_bus : hand_powered_bus {
  ch341a_bus(usb_programmer programmer, unsigned khz);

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
  std::string label() const override { return "CH341A"; }

  // Opening and giving back without the messages of a command, for --list-ports --probe.
  bool connect(std::string& error);
  void disconnect();

  const usb_programmer& programmer() const { return device; }
  unsigned long exchanges() const { return exchange_count; }

 private:
  usb_programmer device;
  unsigned khz;
  usb_session session;
  std::string last_error;
  std::string claim_error;
  bool failure_said = false;
  unsigned long exchange_count = 0;

  // Sends the stream, in exchanges of at most ch341a_packets_per_exchange packets, and gives
  // back what came. false after the failure is kept (and said once per command).
  bool run(ch341a_stream& s, std::vector<uint8_t>& reply);
  bus_status fail(const std::string& why);
  void add_write(ch341a_stream& s, unsigned addr, const uint8_t* data, unsigned len);
  void add_read(ch341a_stream& s, unsigned addr, unsigned len);
};
