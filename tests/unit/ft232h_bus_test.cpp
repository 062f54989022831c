// The bus's FT232H interface over the emulated chip and the simulated 24C16: its transfers, the
// round trips they take, the bus timing it keeps at both speeds, the radio switched by hand,
// and the failures of the programmer, each said once and naming it.
#include "radio/ft232h_bus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/clock.h"
#include "platform/ftdi.h"
#include "sim/ft232h_emu.h"
#include "stdpanel/panels.h"

namespace {

const usb_programmer board{"ft232h", 0x0403, 0x6014, 1, 5, "1-4.2", ""};

struct ft232h : ::testing::Test {
  ft232h_emu emu;
  ft232h_bus bus{board, 100};
  panel_recorder panels;

  void SetUp() override {
    set_virtual_clock(true);
    set_ftdi_device(&emu);
    set_panel_recorder(&panels);
    std::mt19937 rng(8191);
    for (auto& b : emu.chip.memory) b = uint8_t(rng());
  }
  void TearDown() override {
    bus.release();
    set_message_route(nullptr);
    set_panel_recorder(nullptr);
    set_ftdi_device(nullptr);
    set_virtual_clock(false);
  }
  // The programmer kept to what the chip and the bus allow: no command it did not mean as the
  // markers of its streams.
  void expect_clean() {
    EXPECT_EQ(emu.bad_commands, emu.bad_by_opcode[0xAA] + emu.bad_by_opcode[0xAB]);
    EXPECT_EQ(emu.contentions, 0u);
    EXPECT_EQ(emu.hold_violations, 0u);
  }
};

TEST_F(ft232h, reads_any_span_including_the_wrap_and_spans_longer_than_one_reply) {
  ASSERT_EQ(bus.claim(), 1);
  struct {
    unsigned addr, len;
  } cases[] = {{0, 1}, {0, 2048}, {0xF8, 16}, {0x3FF, 2}, {2040, 16}, {176, 1600}, {5, 509},
               {5, 510}, {7, 1021}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.addr) + "+" + std::to_string(c.len));
    std::vector<uint8_t> got(c.len, 0);
    const unsigned long before = emu.round_trips;
    ASSERT_EQ(bus.read(c.addr, got.data(), c.len), bus_status::ok) << bus.error();
    for (unsigned i = 0; i < c.len; ++i)
      ASSERT_EQ(got[i], emu.chip.memory[(c.addr + i) % 2048]) << i;
    // The first round trip carries 3 acknowledges, each one the poll and the end marker.
    const unsigned first = ft232h_bus::reply_limit - 6, later = ft232h_bus::reply_limit - 3;
    const unsigned long trips = c.len <= first ? 1 : 1 + (c.len - first + later - 1) / later;
    EXPECT_EQ(emu.round_trips - before, trips);
  }
  expect_clean();
}

TEST_F(ft232h, a_page_cycle_is_one_round_trip_and_its_read_back_is_the_chips) {
  ASSERT_EQ(bus.claim(), 1);
  const uint8_t page[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  uint8_t back[16] = {};
  bus_status st = bus_status::failed;
  unsigned long before = emu.round_trips;
  ASSERT_TRUE(bus.page_cycle(0x5F0, page, 16, back, 20, st));
  ASSERT_EQ(st, bus_status::ok);
  EXPECT_EQ(emu.round_trips - before, 1u);
  EXPECT_TRUE(std::equal(page, page + 16, &emu.chip.memory[0x5F0]));
  EXPECT_TRUE(std::equal(page, page + 16, back));

  // The read-back is what the chip stored, not what was sent.
  emu.chip.bytes_committed = 0;
  emu.chip.mismatch_at_write = 3;
  ASSERT_TRUE(bus.page_cycle(0x100, page, 8, back, 20, st));
  ASSERT_EQ(st, bus_status::ok);
  EXPECT_EQ(back[3], page[3] ^ 1);
  EXPECT_EQ(emu.chip.memory[0x103], page[3] ^ 1);

  // A part slower than the stream's wait: polled to its end, then read, within the limit.
  emu.chip.write_cycle_us = 9000;
  before = emu.round_trips;
  ASSERT_TRUE(bus.page_cycle(0x7F0, page, 4, back, 20, st));
  ASSERT_EQ(st, bus_status::ok);
  EXPECT_TRUE(std::equal(page, page + 4, back));
  EXPECT_GT(emu.round_trips - before, 2u);
  // One whose cycle outlasts the limit: no acknowledge once the limit has passed.
  emu.chip.write_cycle_us = 1000000;
  const uint64_t began = clock_now_ms();
  ASSERT_TRUE(bus.page_cycle(0x7E0, page, 4, back, 20, st));
  EXPECT_EQ(st, bus_status::no_ack);
  EXPECT_LE(clock_now_ms() - began, 25u);
  EXPECT_GE(clock_now_ms() - began, 20u);
  expect_clean();
}

TEST_F(ft232h, a_write_that_the_chip_does_not_take_is_no_ack) {
  // A page cycle or a write alone: its address, the word address, the first or the last data byte not acknowledged.
  ASSERT_EQ(bus.claim(), 1);
  const uint8_t page[8] = {};
  uint8_t back[8];
  for (long at : {0, 1, 2, 9}) {
    SCOPED_TRACE(at);
    delay_ms(6);  // the last cycle is over
    emu.chip.bytes_received = 0;
    emu.chip.nack_at_byte = at;
    bus_status st = bus_status::ok;
    ASSERT_TRUE(bus.page_cycle(0x80, page, 8, back, 20, st));
    EXPECT_EQ(st, bus_status::no_ack);
    delay_ms(6);
    emu.chip.bytes_received = 0;
    EXPECT_EQ(bus.write(0x80, page, 8), bus_status::no_ack);
  }
  ASSERT_EQ(bus.claim(), 1);
  bus_status st = bus_status::ok;
  ASSERT_TRUE(bus.page_cycle(0x0F, page, 2, back, 20, st));  // would wrap inside its page
  EXPECT_EQ(st, bus_status::failed);
}

TEST_F(ft232h, a_write_alone_is_one_round_trip_and_poll_sees_its_write_cycle) {
  ASSERT_EQ(bus.claim(), 1);
  const uint8_t page[4] = {9, 8, 7, 6};
  const unsigned long before = emu.round_trips;
  const uint64_t began = clock_now_us();
  ASSERT_EQ(bus.write(0x200, page, 4), bus_status::ok);
  EXPECT_EQ(emu.round_trips - before, 1u);
  EXPECT_LT(clock_now_us() - began, 1000u);  // its bits: no wait of the write cycle
  EXPECT_EQ(bus.poll(0x200), bus_status::no_ack);  // still storing the page
  delay_ms(5);
  EXPECT_EQ(bus.poll(0x200), bus_status::ok);
  uint8_t back[4] = {};
  ASSERT_EQ(bus.read(0x200, back, 4), bus_status::ok);
  EXPECT_TRUE(std::equal(page, page + 4, back));
  // The poll after a read comes from the read's own stream; another block's is asked anew.
  const unsigned long after_read = emu.round_trips;
  EXPECT_EQ(bus.poll(0x200), bus_status::ok);
  EXPECT_EQ(emu.round_trips, after_read);
  EXPECT_EQ(bus.poll(0x400), bus_status::ok);
  EXPECT_EQ(emu.round_trips, after_read + 1);
  expect_clean();
}

TEST_F(ft232h, keeps_the_24c16s_bus_timing_at_both_speeds) {
  for (unsigned khz : {100u, 400u}) {
    SCOPED_TRACE(khz);
    ft232h_emu e;
    bus_timing_check timing;
    ASSERT_TRUE(timing.set_khz(khz));
    e.timing = &timing;
    set_ftdi_device(&e);
    ft232h_bus b(board, khz);
    ASSERT_EQ(b.claim(), 1);
    const uint8_t page[16] = {0xFF, 0, 0xAA, 0x55, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0x80};
    uint8_t back[600];
    const uint64_t before = clock_now_us();
    bus_status st = bus_status::failed;
    ASSERT_TRUE(b.page_cycle(0x40, page, 16, back, 20, st));
    ASSERT_EQ(st, bus_status::ok);
    const uint64_t page_cycle = clock_now_us() - before;
    ASSERT_EQ(b.read(0x3F0, back, 600), bus_status::ok);
    ASSERT_EQ(b.poll(0x3F0), bus_status::ok);
    b.release();
    EXPECT_EQ(timing.total(), 0u) << timing.summary();
    EXPECT_EQ(e.contentions + e.hold_violations, 0u);
    EXPECT_EQ(e.bad_commands, e.bad_by_opcode[0xAA] + e.bad_by_opcode[0xAB]);
    // 37 bytes on the bus and the write cycle: a bit's time sets the rest.
    const uint64_t bits_us = page_cycle - 5000;
    if (khz == 100) {
      EXPECT_GT(bits_us, 37u * 9 * 10);  // no faster than 100 kHz
      EXPECT_LT(bits_us, 37u * 9 * 14);
    } else {
      EXPECT_GT(bits_us, 37u * 9 * 2);  // no faster than 400 kHz
      EXPECT_LT(bits_us, 37u * 9 * 4);
    }
    set_ftdi_device(&emu);
  }
}

TEST_F(ft232h, writes_outside_one_page_are_refused_unsent) {
  ASSERT_EQ(bus.claim(), 1);
  const unsigned long sent = emu.bytes_in;
  uint8_t data[17] = {};
  EXPECT_EQ(bus.write(0, data, 0), bus_status::failed);
  EXPECT_EQ(bus.error(), "FT232H: The Programmer Cannot Make This Transfer");
  EXPECT_EQ(emu.bytes_in, sent);
  ASSERT_EQ(bus.claim(), 1);
  EXPECT_EQ(bus.write(0, data, 17), bus_status::failed);
  ASSERT_EQ(bus.claim(), 1);
  EXPECT_EQ(bus.write(0x0F, data, 2), bus_status::failed);  // would wrap inside its page
  ASSERT_EQ(bus.claim(), 1);
  uint8_t big[2049];
  EXPECT_EQ(bus.read(0, big, 2049), bus_status::failed);
}

TEST_F(ft232h, a_silent_chip_is_no_ack_and_not_a_failure_of_the_programmer) {
  ASSERT_EQ(bus.claim(), 1);
  uint8_t b[600] = {};
  emu.chip_present = false;
  EXPECT_EQ(bus.read(0, b, 1), bus_status::no_ack);
  EXPECT_EQ(bus.read(0, b, 600), bus_status::no_ack);  // abandoned after its first round trip
  EXPECT_EQ(bus.write(0, b, 1), bus_status::no_ack);
  EXPECT_EQ(bus.poll(0), bus_status::no_ack);
  EXPECT_EQ(bus.error(), "");
  EXPECT_TRUE(panels.errors.empty());
  emu.chip_present = true;
  EXPECT_EQ(bus.read(0, b, 600), bus_status::ok);
  // A read whose chip stops answering half-way reads on, and its poll says so.
  emu.chip.bytes_sent = 0;
  emu.chip.power_lost_at_sent = 100;
  EXPECT_EQ(bus.read(0, b, 600), bus_status::ok);
  EXPECT_EQ(bus.poll(0), bus_status::no_ack);
  expect_clean();
}

TEST_F(ft232h, each_failure_of_the_programmer_is_said_once_naming_it_and_ends_its_use) {
  struct {
    const char* what;
    void (*arm)(ft232h_emu& e, long at);
    const char* says;
  } cases[] = {
      {"timeout", [](ft232h_emu& e, long at) { e.stall_at_transfer = at; },
       "FT232H: The Programmer Does Not Answer (Timed Out)"},
      {"short", [](ft232h_emu& e, long at) { e.short_at_transfer = at + 1; },
       "FT232H: Short Reply (19 of 38 Bytes)"},
      {"malformed", [](ft232h_emu& e, long at) { e.garbage_at_transfer = at; },
       "FT232H: Malformed Reply (Out of Step)"},
      // Last: an unplugged programmer stays away.
      {"unplugged", [](ft232h_emu& e, long at) { e.unplug_at_transfer = at; },
       "FT232H: The Programmer Has Gone (Unplugged?)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    panels.errors.clear();
    ASSERT_EQ(bus.claim(), 1);
    c.arm(emu, long(emu.transfers) + 4);  // the third exchange's write
    uint8_t b[32] = {};
    EXPECT_EQ(bus.read(0, b, 32), bus_status::ok);
    EXPECT_EQ(bus.poll(0), bus_status::ok);  // from the read's stream
    EXPECT_EQ(bus.read(0, b, 32), bus_status::ok);
    const uint64_t before = clock_now_ms();
    EXPECT_EQ(bus.read(0, b, 32), bus_status::failed);
    EXPECT_LE(clock_now_ms() - before, 2 * ftdi_timeout_ms);  // bounded
    const unsigned long sent = emu.transfers;
    EXPECT_EQ(bus.write(0, b, 1), bus_status::failed);
    EXPECT_EQ(bus.poll(0), bus_status::failed);
    EXPECT_EQ(emu.transfers, sent);  // nothing more is sent
    EXPECT_EQ(bus.error(), c.says);
    EXPECT_EQ(panels.errors, std::vector<std::string>{c.says});
    bus.release();
    // The next command starts afresh, unless it has gone.
    emu.stall_at_transfer = emu.short_at_transfer = emu.garbage_at_transfer = -1;
    if (std::string(c.what) == "unplugged") {
      EXPECT_EQ(bus.claim(), 0);
      EXPECT_EQ(panels.errors.back(), "FT232H 1-4.2: Not There (Unplugged?)");
      continue;
    }
    ASSERT_EQ(bus.claim(), 1);
    EXPECT_EQ(bus.read(0, b, 32), bus_status::ok);
    EXPECT_EQ(b[0], emu.chip.memory[0]);
    bus.release();
  }
}

TEST_F(ft232h, a_programmer_that_cannot_be_used_is_said_at_the_claim_with_nothing_sent) {
  struct {
    const char* what;
    void (*arm)(ft232h_emu&);
    const char* says;
  } cases[] = {
      {"held", [](ft232h_emu& e) { e.held_elsewhere = true; }, "FT232H In Use by Another Program"},
      {"no permission", [](ft232h_emu& e) { e.deny_open = true; },
       "FT232H 1-4.2: No Permission (udev Rule, Replug, or Group plugdev)"},
      {"missing", [](ft232h_emu& e) { e.missing = true; },
       "FT232H 1-4.2: Not There (Unplugged?)"},
      {"driver stuck",
       [](ft232h_emu& e) {
         e.driver_bound = true;
         e.detach_fails = true;
       },
       "FT232H 1-4.2: Its Kernel Driver Cannot Be Detached"},
      {"no mpsse", [](ft232h_emu& e) { e.stall_at_transfer = 0; },
       "FT232H 1-4.2: Its MPSSE Does Not Answer (Replug It)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ft232h_emu e;
    c.arm(e);
    set_ftdi_device(&e);
    panels.errors.clear();
    ft232h_bus b(board, 100);
    EXPECT_EQ(b.claim(), 0);
    EXPECT_EQ(panels.errors, std::vector<std::string>{c.says});
    EXPECT_EQ(b.claim_failure(), c.says);
    EXPECT_FALSE(e.is_open());
    if (std::string(c.what) != "no mpsse") {
      EXPECT_EQ(e.bytes_in, 0u);
    }
    for (const auto& m : panels.errors) EXPECT_LE(m.size(), 68u);
    b.release();
  }
  set_ftdi_device(&emu);
}

TEST_F(ft232h, two_programs_on_one_programmer_the_second_is_refused) {
  ASSERT_EQ(bus.claim(), 1);
  ft232h_bus second(board, 100);
  EXPECT_EQ(second.claim(), 0);
  EXPECT_EQ(panels.errors, std::vector<std::string>{"FT232H In Use by Another Program"});
  uint8_t b = 0;
  EXPECT_EQ(bus.read(0, &b, 1), bus_status::ok);  // the first goes on undisturbed
  bus.release();
  EXPECT_EQ(second.claim(), 1);
  second.release();
}

TEST_F(ft232h, a_kernel_driver_is_detached_for_the_command_and_attached_again_after) {
  emu.driver_bound = true;
  ASSERT_EQ(bus.claim(), 1);
  EXPECT_FALSE(emu.driver_bound);
  EXPECT_EQ(bus.release(), 1);
  EXPECT_TRUE(emu.driver_bound);
  EXPECT_TRUE(panels.errors.empty());
  emu.reattach_fails = true;
  ASSERT_EQ(bus.claim(), 1);
  EXPECT_EQ(bus.release(), 1);
  EXPECT_EQ(panels.errors, std::vector<std::string>{"FT232H: Its Kernel Driver Was Not Given Back (Replug It)"});
  // Unplugged during the command: no driver can take it, and that is not said as a fault.
  ft232h_emu e;
  e.driver_bound = true;
  set_ftdi_device(&e);
  panels.errors.clear();
  ASSERT_EQ(bus.claim(), 1);
  e.unplug_at_transfer = long(e.transfers);
  uint8_t b = 0;
  EXPECT_EQ(bus.read(0, &b, 1), bus_status::failed);
  EXPECT_EQ(bus.release(), 1);
  EXPECT_EQ(panels.errors, std::vector<std::string>{"FT232H: The Programmer Has Gone (Unplugged?)"});
  set_ftdi_device(&emu);
}

TEST_F(ft232h, the_lines_are_let_go_at_the_end_of_the_command) {
  ASSERT_EQ(bus.claim(), 1);
  uint8_t b = 0;
  ASSERT_EQ(bus.read(0, &b, 1), bus_status::ok);
  const unsigned long sent = emu.bytes_in;
  bus.release();
  EXPECT_GT(emu.bytes_in, sent);
  EXPECT_FALSE(emu.is_open());
  EXPECT_EQ(emu.closes, 1u);
}

// The asking itself is hand_powered_bus's (tested with the kernel adapter); here, that the
// programmer's poll finds the radio once it is switched on, and its name in the question.
ft232h_emu* switched_by_hand = nullptr;
std::vector<std::string> asked;
void switch_it_on(const char* message) {
  asked.push_back(message);
  switched_by_hand->radio_on = true;
}

TEST_F(ft232h, bring_up_asks_for_the_radio_by_the_programmers_name_and_finds_it) {
  set_panel_recorder(nullptr);
  set_message_route(switch_it_on);
  switched_by_hand = &emu;
  emu.radio_on = false;
  ASSERT_EQ(bus.claim(), 1);
  bus.bring_up();
  EXPECT_EQ(asked, std::vector<std::string>{"FT232H Cannot Switch the Radio On: Switch It On Now"});
  uint8_t b = 0;
  EXPECT_EQ(bus.read(0, &b, 1), bus_status::ok);
  EXPECT_EQ(b, emu.chip.memory[0]);
}

}  // namespace
