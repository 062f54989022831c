// The FT232H emulator as the chip behaves, seen from the USB side: which commands it knows and
// how it answers the rest, commands split over transfers, its clock, the wired lines it drives
// with the 24C16 on them, its buffers, and the faults of the USB side.
#include "sim/ft232h_emu.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/clock.h"

namespace {

using bytes = std::vector<uint8_t>;

const usb_programmer board{"ft232h", 0x0403, 0x6014, 1, 2, "1-2", ""};

struct emulator : ::testing::Test {
  ft232h_emu emu;
  void SetUp() override {
    set_virtual_clock(true);
    ASSERT_EQ(emu.open(board), ftdi_error::none);
    ASSERT_EQ(emu.set_mpsse(), ftdi_error::none);
  }
  void TearDown() override { set_virtual_clock(false); }

  ftdi_error send(const bytes& b) { return emu.write(b.data(), b.size()); }
  // Everything the chip has to say, up to `n` bytes.
  bytes answer(size_t n) {
    bytes b(n);
    size_t got = 0;
    emu.read(b.data(), n, got);
    b.resize(got);
    return b;
  }
};

TEST_F(emulator, an_unknown_command_is_answered_bad_command_and_itself_and_known_ones_are_quiet) {
  struct {
    uint8_t op;
    bool known;
  } cases[] = {{0x00, false}, {0x0F, false}, {0x40, false}, {0x4C, false}, {0x7F, false},
               {0x90, false}, {0xAA, false}, {0xAB, false}, {0xFA, false}, {0xFF, false},
               {0x84, true},  {0x85, true},  {0x87, true},  {0x8A, true},  {0x8B, true},
               {0x8C, true},  {0x8D, true},  {0x97, true},  {0x88, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.op));
    ASSERT_EQ(send({c.op, 0xAB}), ftdi_error::none);
    const bytes expected = c.known ? bytes{0xFA, 0xAB} : bytes{0xFA, c.op, 0xFA, 0xAB};
    EXPECT_EQ(answer(expected.size()), expected);
  }
}

TEST_F(emulator, a_command_whose_parameters_come_in_a_later_transfer_runs_once_they_are_there) {
  // 0x81 reads the low pins; 0x80 with its two parameters split over three writes comes first.
  ASSERT_EQ(send({0x80}), ftdi_error::none);
  ASSERT_EQ(send({0x00}), ftdi_error::none);
  size_t got = 0;
  uint8_t b = 0;
  EXPECT_EQ(emu.read(&b, 1, got), ftdi_error::timeout);  // nothing run yet that answers
  ASSERT_EQ(send({0x01, 0x81}), ftdi_error::none);
  // SCL (AD0) driven low; SDA let go and high; every other input high.
  EXPECT_EQ(answer(1), bytes{0xFE});
  // A data command's bytes in three pieces: the length, then the data.
  ASSERT_EQ(send({0x11, 0x01}), ftdi_error::none);
  ASSERT_EQ(send({0x00, 0xA5}), ftdi_error::none);
  ASSERT_EQ(send({0x5A, 0xAB}), ftdi_error::none);
  EXPECT_EQ(answer(2), (bytes{0xFA, 0xAB}));
  EXPECT_EQ(emu.bad_commands, 1u);  // the marker alone
}

TEST_F(emulator, nothing_runs_before_the_mpsse_is_started) {
  ft232h_emu fresh;
  ASSERT_EQ(fresh.open(board), ftdi_error::none);
  const uint8_t hello[] = {0xAA, 0x87};
  ASSERT_EQ(fresh.write(hello, 2), ftdi_error::none);
  uint8_t b[2];
  size_t got = 0;
  EXPECT_EQ(fresh.read(b, 2, got), ftdi_error::timeout);
  EXPECT_EQ(got, 0u);
  // Bytes sent before are the serial side's, not kept for the engine.
  ASSERT_EQ(fresh.set_mpsse(), ftdi_error::none);
  EXPECT_EQ(fresh.read(b, 2, got), ftdi_error::timeout);
}

TEST_F(emulator, opening_is_refused_as_the_usb_side_refuses_it) {
  struct {
    const char* what;
    void (*arm)(ft232h_emu&);
    ftdi_error refused;
  } cases[] = {
      {"missing", [](ft232h_emu& e) { e.missing = true; }, ftdi_error::not_found},
      {"no permission", [](ft232h_emu& e) { e.deny_open = true; }, ftdi_error::no_permission},
      {"held", [](ft232h_emu& e) { e.held_elsewhere = true; }, ftdi_error::in_use},
      {"driver stuck",
       [](ft232h_emu& e) {
         e.driver_bound = true;
         e.detach_fails = true;
       },
       ftdi_error::detach_failed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ft232h_emu e;
    c.arm(e);
    EXPECT_EQ(e.open(board), c.refused);
    EXPECT_FALSE(e.is_open());
  }
  // A second open of one that is open is another program's.
  EXPECT_EQ(emu.open(board), ftdi_error::in_use);
}

TEST_F(emulator, a_bound_driver_is_detached_by_open_and_attached_again_by_close) {
  ft232h_emu e;
  e.driver_bound = true;
  ASSERT_EQ(e.open(board), ftdi_error::none);
  EXPECT_TRUE(e.close());
  EXPECT_EQ(e.reattached, 1u);
  EXPECT_TRUE(e.driver_bound);
  e.reattach_fails = true;
  ASSERT_EQ(e.open(board), ftdi_error::none);
  EXPECT_FALSE(e.close());
  EXPECT_FALSE(e.driver_bound);
}

TEST_F(emulator, a_byte_takes_the_time_its_divisor_and_clocking_give) {
  struct {
    std::vector<uint8_t> setup;
    uint64_t byte_ns;  // eight bits
  } cases[] = {
      // 60 MHz, divisor 239: a phase of 4 us; three phases a bit.
      {{0x8A, 0x8C, 0x86, 239, 0}, 8 * 12000},
      // The same in two phases.
      {{0x8A, 0x8D, 0x86, 239, 0}, 8 * 8000},
      // 12 MHz (divided by five, as the chip starts): a phase of 20 us.
      {{0x8B, 0x8C, 0x86, 239, 0}, 8 * 60000},
      // 60 MHz, divisor 49: 833 ns a phase.
      {{0x8A, 0x8C, 0x86, 49, 0}, 8 * 2500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.byte_ns);
    ASSERT_EQ(send(c.setup), ftdi_error::none);
    const uint64_t before = clock_now_ns();
    ASSERT_EQ(send({0x11, 0x00, 0x00, 0x55}), ftdi_error::none);
    const uint64_t took = clock_now_ns() - before;
    EXPECT_GE(took, c.byte_ns - 1);
    EXPECT_LE(took, c.byte_ns + 1);
  }
}

// Drives the 24C16 by hand: a start, the device address for a read at the current address and
// the chip's acknowledge, then one byte read and not acknowledged, and a stop.
bytes current_address_read(bool drive_zero, bool three_phase) {
  bytes s = {0x8A, uint8_t(three_phase ? 0x8C : 0x8D), 0x86, 49, 0,
             0x9E, uint8_t(drive_zero ? 0x07 : 0x00), 0x00};
  s.insert(s.end(), {0x80, 0x03, 0x03, 0x80, 0x01, 0x03, 0x80, 0x00, 0x03,  // start
                     0x11, 0x00, 0x00, 0xA1,                                 // 1010 000 R
                     0x80, 0x00, 0x01, 0x22, 0x00,                           // the acknowledge
                     0x80, 0x02, 0x03, 0x80, 0x00, 0x01, 0x20, 0x00, 0x00,   // a byte in
                     0x80, 0x02, 0x03, 0x13, 0x00, 0x80,                     // no acknowledge
                     0x80, 0x00, 0x03, 0x80, 0x01, 0x03, 0x80, 0x03, 0x03,   // stop
                     0xAB});
  return s;
}

TEST_F(emulator, the_24c16_answers_on_the_wired_lines_and_faults_of_the_wiring_are_counted) {
  emu.chip.memory[0] = 0x3C;
  ASSERT_EQ(send(current_address_read(true, true)), ftdi_error::none);
  bytes r = answer(4);
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0] & 1, 0);  // acknowledged
  EXPECT_EQ(r[1], 0x3C);
  EXPECT_EQ(emu.contentions, 0u);
  EXPECT_EQ(emu.hold_violations, 0u);

  // Without drive-zero, AD1 left high by the address's last bit drives against the chip's
  // acknowledge.
  ASSERT_EQ(send(current_address_read(false, true)), ftdi_error::none);
  answer(4);
  EXPECT_GT(emu.contentions, 0u);
  // In two-phase clocking SDA changes as SCL falls.
  ASSERT_EQ(send(current_address_read(true, false)), ftdi_error::none);
  answer(4);
  EXPECT_GT(emu.hold_violations, 0u);

  // No chip on the wiring: no acknowledge, the byte reads high.
  emu.chip_present = false;
  ASSERT_EQ(send(current_address_read(true, true)), ftdi_error::none);
  r = answer(4);
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0] & 1, 1);
  EXPECT_EQ(r[1], 0xFF);
}

TEST_F(emulator, loopback_reads_back_what_is_sent) {
  ASSERT_EQ(send({0x84, 0x8A, 0x8C, 0x80, 0x02, 0x03, 0x31, 0x01, 0x00, 0x12, 0x34, 0xAB}),
            ftdi_error::none);
  EXPECT_EQ(answer(4), (bytes{0x12, 0x34, 0xFA, 0xAB}));
}

TEST_F(emulator, replies_beyond_its_buffer_wait_for_a_read_and_commands_beyond_its_buffer_time_out) {
  // 1500 pin reads: the engine stops at 1 KB of reply until it is read.
  bytes many(1500, 0x81);
  ASSERT_EQ(send(many), ftdi_error::none);
  EXPECT_EQ(answer(1500).size(), 1500u);
  // With the reply buffer full and unread, more than 1 KB of commands is not taken.
  ASSERT_EQ(send(bytes(1100, 0x81)), ftdi_error::none);
  EXPECT_EQ(send(bytes(1100, 0x81)), ftdi_error::timeout);
}

TEST_F(emulator, a_wait_on_a_line_nobody_drives_never_ends) {
  ASSERT_EQ(send({0x89, 0xAB}), ftdi_error::none);
  size_t got = 0;
  uint8_t b[2];
  EXPECT_EQ(emu.read(b, 2, got), ftdi_error::timeout);
  ASSERT_EQ(emu.reset(), ftdi_error::none);  // a reset gets the engine back
  ASSERT_EQ(send({0xAB}), ftdi_error::none);
  EXPECT_EQ(answer(2), (bytes{0xFA, 0xAB}));
}

TEST_F(emulator, the_faults_of_the_usb_side_strike_at_their_transfer) {
  const bytes marker = {0xAB, 0x87};
  struct {
    const char* what;
    long ft232h_emu::*at;
    ftdi_error write_gets, read_gets;
    bytes reply;
  } cases[] = {
      {"unplugged", &ft232h_emu::unplug_at_transfer, ftdi_error::gone, ftdi_error::gone, {}},
      {"stalled", &ft232h_emu::stall_at_transfer, ftdi_error::timeout, ftdi_error::timeout, {}},
      {"garbage", &ft232h_emu::garbage_at_transfer, ftdi_error::none, ftdi_error::none,
       {0xFA, 0xB2, 0xFA, 0xAB}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ft232h_emu e;
    ASSERT_EQ(e.open(board), ftdi_error::none);
    ASSERT_EQ(e.set_mpsse(), ftdi_error::none);
    e.*c.at = 2;
    uint8_t b[4];
    size_t got = 0;
    ASSERT_EQ(e.write(marker.data(), 2), ftdi_error::none);  // transfers 0 and 1 go through
    ASSERT_EQ(e.read(b, 2, got), ftdi_error::none);
    EXPECT_EQ(e.write(marker.data(), 2), c.write_gets);
    EXPECT_EQ(e.read(b, c.reply.empty() ? 2 : c.reply.size(), got), c.read_gets);
    EXPECT_EQ(bytes(b, b + got), c.reply);
  }
  // Unplugged stays unplugged, and cannot be opened again; a stall ends with a reset.
  ft232h_emu e;
  ASSERT_EQ(e.open(board), ftdi_error::none);
  e.unplug_at_transfer = 0;
  EXPECT_EQ(e.write(marker.data(), 2), ftdi_error::gone);
  e.close();
  EXPECT_EQ(e.open(board), ftdi_error::not_found);
  ft232h_emu s;
  ASSERT_EQ(s.open(board), ftdi_error::none);
  ASSERT_EQ(s.set_mpsse(), ftdi_error::none);
  s.stall_at_transfer = 0;
  EXPECT_EQ(s.write(marker.data(), 2), ftdi_error::timeout);
  ASSERT_EQ(s.reset(), ftdi_error::none);
  ASSERT_EQ(s.write(marker.data(), 2), ftdi_error::none);
  uint8_t b[2];
  size_t got = 0;
  EXPECT_EQ(s.read(b, 2, got), ftdi_error::none);
}

TEST_F(emulator, a_short_reply_gives_half_and_loses_the_rest) {
  emu.short_at_transfer = 1;
  ASSERT_EQ(send({0x81, 0x81, 0x81, 0x81, 0xAB, 0x87}), ftdi_error::none);
  uint8_t b[6];
  size_t got = 0;
  EXPECT_EQ(emu.read(b, 6, got), ftdi_error::timeout);
  EXPECT_EQ(got, 3u);
  EXPECT_EQ(emu.read(b, 1, got), ftdi_error::timeout);
  EXPECT_EQ(got, 0u);
}

TEST_F(emulator, a_reply_not_sent_at_once_waits_for_the_latency_timer) {
  ASSERT_EQ(emu.set_latency(16), ftdi_error::none);
  uint64_t before = clock_now_ms();
  ASSERT_EQ(send({0xAB}), ftdi_error::none);
  answer(2);
  EXPECT_GE(clock_now_ms() - before, 16u);
  before = clock_now_ms();
  ASSERT_EQ(send({0xAB, 0x87}), ftdi_error::none);
  answer(2);
  EXPECT_LT(clock_now_ms() - before, 1u);
  EXPECT_EQ(emu.set_latency(0), ftdi_error::failed);
}

}  // namespace
