// A 24C16 serial EEPROM (2048 bytes, 8 blocks of 256) on the two-wire bus, modelled from the
// chip's own behaviour: START and STOP, the device address 1010bbbR with the block bits, the
// acknowledge, an address pointer with random and sequential reads, byte and page writes (16-byte
// pages) committed at STOP, and a write cycle during which the chip ignores the bus and so does
// not acknowledge its address.
//
// The chip sees line levels (true = high). It is told every change of SCL and of the SDA line;
// what it drives itself is sda_pulled_low(). Times are microseconds of the program's clock.
#pragma once
#include <array>
#include <cstdint>

struct eeprom_24c16 {
  static constexpr unsigned size = 2048;
  static constexpr unsigned page_size = 16;

  std::array<uint8_t, size> memory{};
  // The write cycle that starts at the STOP after a write: 5 ms for a part that keeps to its
  // data sheet; set it up to 10 ms for the slowest parts of the family.
  unsigned write_cycle_us = 5000;

  // Faults a test can arm. Bytes are counted from 0 over every byte the chip receives while
  // powered (device addresses, word addresses, data); writes over every byte committed.
  long nack_at_byte = -1;       // do not acknowledge received byte N ...
  long nack_count = 1;          // ... and the nack_count - 1 bytes after it
  long mismatch_at_write = -1;  // store committed byte N with its lowest bit flipped ...
  long mismatch_count = 1;      // ... and the mismatch_count - 1 writes after it
  long power_lost_at_byte = -1;  // the radio's power fails at received byte N, until power is
                                 // switched off and on again
  long power_lost_at_sent = -1;  // the same when it is about to send byte N (counted like the
                                 // received ones), so that a read stops half-way
  bool first_byte_only = false;  // a part that takes only the first data byte of a write and
                                 // acknowledges the rest without storing them
  bool cycle_never_ends = false;  // a write cycle, once started, lasts until power is cycled

  unsigned long bytes_received = 0;   // since power-up
  unsigned long bytes_committed = 0;  // since power-up
  unsigned long bytes_sent = 0;       // bytes put out by reads, since power-up
  unsigned long writes = 0;           // committed bytes over the whole life, for tests
  unsigned committed_page = 0;        // first address of the page committed last

  // Supply from the writer; dropping it loses the bus state and any page not yet committed.
  void set_power(bool on);
  bool powered() const { return supply && !power_failed; }
  bool power_fault() const { return power_failed; }

  // The bus lines as they are now (SDA is the wired line, the chip's own pull included).
  void bus(bool scl, bool sda, uint64_t now_us);
  bool sda_pulled_low() const { return pull_low; }

  bool busy(uint64_t now_us) const;

 private:
  enum class phase {
    idle,       // waiting for START (also after a byte not acknowledged)
    receive,    // shifting in a byte the master sends
    ack,        // pulling SDA low through the acknowledge clock
    transmit,   // putting a byte out, one bit per clock
    master_ack  // waiting for the master's acknowledge of a byte sent
  };
  enum class expect { device, word, data };

  bool supply = false;
  bool power_failed = false;
  bool scl = true, sda = true;  // last levels seen
  bool pull_low = false;
  phase state = phase::idle;
  expect next = expect::device;
  bool reading = false;   // the device address had its read bit
  uint8_t shift = 0;      // bits received so far
  int bits = 0;           // how many
  int out_bit = 7;        // bit of `out` on the line while transmitting
  uint8_t out = 0;        // byte being sent
  bool master_acked = false;
  unsigned pointer = 0;   // address counter, 11 bits
  // Page latch of a write in progress: what was received since the word address.
  std::array<uint8_t, page_size> latch{};
  std::array<bool, page_size> latched{};
  unsigned latch_page = 0;  // first address of the page being written
  int data_bytes = 0;       // data bytes received since the word address
  bool write_pending = false;
  uint64_t cycle_start = 0, cycle_end = 0;  // write cycle in progress

  void reset_bus();
  void on_start(uint64_t now_us);
  void on_stop(uint64_t now_us);
  void on_rise();
  void on_fall();
  void byte_received();
  void load_out();
  bool in_fault_window(long at, long count, unsigned long index) const;
};
