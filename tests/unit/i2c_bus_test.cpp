// The bus's kernel-adapter interface over the double of i2c-dev: its transfers, the chip's write
// cycle seen through poll, the radio switched on by hand, and the faults an adapter has.
#include "radio/i2c_bus.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/clock.h"
#include "sim/sim_i2c.h"
#include "stdpanel/panels.h"

namespace {

// While this is null the request goes unanswered, as when nobody is at the radio. TearDown clears
// it because the double it points to ends with the fixture.
sim_i2c_kernel* switched_by_hand = nullptr;  // the radio the "user" switches on when asked
// This is a global because switch_it_on is a free function without access to the fixture; SetUp
// has to empty it, or messages of an earlier test would be counted.
std::vector<std::string> routed;
void switch_it_on(const char* message) {
  routed.push_back(message);
  if (switched_by_hand) switched_by_hand->radio_on = true;
}

// The bus object exists before SetUp runs, but it is claimed only inside the tests, when the
// kernel double, the clock and the recorder are in place.
struct kernel_bus : ::testing::Test {
  sim_i2c_kernel kernel;
  i2c_bus bus{"7", i2c_default_address};
  panel_recorder panels;

  void SetUp() override {
    set_virtual_clock(true);
    set_i2c_kernel(&kernel);
    set_panel_recorder(&panels);
    // A fixed seed gives the same memory on each run, and the mixed contents make a read from a
    // wrong address show up.
    std::mt19937 rng(2716);
    for (auto& b : kernel.chip.memory) b = uint8_t(rng());
    routed.clear();
  }
  void TearDown() override {
    // The release comes first, so that whatever the claim opened through the double is also given
    // back through it.
    bus.release();
    set_message_route(nullptr);
    switched_by_hand = nullptr;
    set_panel_recorder(nullptr);
    set_i2c_kernel(nullptr);
    set_virtual_clock(false);
  }
};

// The spans are chosen for their edges: 0xF8 with 16 bytes crosses from block 0 to block 1 at
// 0x100, and 2040 with 16 bytes takes eight bytes from the end and eight from address 0. The odd
// start and length of {5, 33} fit no page or block.
TEST_F(kernel_bus, reads_any_span_of_the_memory_including_the_wrap_at_2048) {
  ASSERT_EQ(bus.claim(), 1);
  struct {
    unsigned addr, len;
  } cases[] = {{0, 1}, {0, 2048}, {0xF8, 16}, {0x3FF, 2}, {2040, 16}, {176, 1600}, {5, 33}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.addr);
    std::vector<uint8_t> got(c.len, 0);
    ASSERT_EQ(bus.read(c.addr, got.data(), c.len), bus_status::ok) << bus.error();
    for (unsigned i = 0; i < c.len; ++i)
      ASSERT_EQ(got[i], kernel.chip.memory[(c.addr + i) % 2048]) << i;
  }
}

// The 16 bytes fill the page 0x5F0 to 0x5FF exactly. The second write can follow only because the
// delay has ended the chip's write cycle, as the poll before it confirms.
TEST_F(kernel_bus, a_page_write_is_stored_and_poll_sees_the_write_cycle) {
  ASSERT_EQ(bus.claim(), 1);
  const uint8_t page[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  ASSERT_EQ(bus.write(0x5F0, page, 16), bus_status::ok);
  EXPECT_TRUE(std::equal(page, page + 16, &kernel.chip.memory[0x5F0]));
  EXPECT_EQ(bus.poll(0x5F0), bus_status::no_ack);  // busy storing the page
  delay_ms(5);
  EXPECT_EQ(bus.poll(0x5F0), bus_status::ok);
  const uint8_t one = 0xA5;
  ASSERT_EQ(bus.write(0x7FF, &one, 1), bus_status::ok);  // the last byte, block 7
  EXPECT_EQ(kernel.chip.memory[0x7FF], 0xA5);
}

// The length must be 1 to 16 and the span must stay in one 16-byte page: two bytes at 0x0F would
// need 0x0F and 0x10. The call count of 0 shows that the refusal comes before any transfer.
TEST_F(kernel_bus, writes_outside_one_page_are_refused_unsent) {
  ASSERT_EQ(bus.claim(), 1);
  uint8_t data[17] = {};
  EXPECT_EQ(bus.write(0, data, 0), bus_status::failed);
  EXPECT_EQ(bus.write(0, data, 17), bus_status::failed);
  EXPECT_EQ(bus.write(0x0F, data, 2), bus_status::failed);  // would wrap inside its page
  EXPECT_EQ(bus.error(), "I2C-7: The Adapter Cannot Make This Transfer");
  EXPECT_EQ(kernel.calls, 0u);
}

// A missing acknowledge leaves error() empty, because the chip may just be busy, while an adapter
// failure puts its reason there. Setting fail_at_call to the calls made so far makes the next one
// fail.
TEST_F(kernel_bus, missing_acknowledges_and_adapter_failures_stay_apart) {
  ASSERT_EQ(bus.claim(), 1);
  uint8_t b = 0;
  kernel.chip_present = false;
  EXPECT_EQ(bus.read(0, &b, 1), bus_status::no_ack);
  EXPECT_EQ(bus.write(0, &b, 1), bus_status::no_ack);
  EXPECT_EQ(bus.poll(0), bus_status::no_ack);
  EXPECT_EQ(bus.error(), "");
  kernel.chip_present = true;
  kernel.fail_at_call = long(kernel.calls);
  kernel.fail_errno = EBUSY;
  EXPECT_EQ(bus.read(0, &b, 1), bus_status::failed);
  EXPECT_EQ(bus.error(), "I2C-7: Bus Busy (Another Master, or a Line Held Low)");
}

// Each operation still returns failed, but only the first since the claim shows a panel. Releasing
// and claiming again starts a new command, so its first failure is shown too.
TEST_F(kernel_bus, an_adapter_failure_is_said_once_per_command) {
  ASSERT_EQ(bus.claim(), 1);
  kernel.fail_at_call = 0;
  kernel.fail_errno = ETIMEDOUT;
  uint8_t b = 0;
  EXPECT_EQ(bus.read(0, &b, 1), bus_status::failed);
  EXPECT_EQ(bus.write(0, &b, 1), bus_status::failed);
  EXPECT_EQ(bus.poll(0), bus_status::failed);
  EXPECT_EQ(panels.errors, std::vector<std::string>{"I2C-7: The Adapter Timed Out"});
  bus.release();
  ASSERT_EQ(bus.claim(), 1);  // the next command says it again
  EXPECT_EQ(bus.poll(0), bus_status::failed);
  EXPECT_EQ(panels.errors.size(), 2u);
}

TEST_F(kernel_bus, where_the_writer_switches_the_radio_the_user_is_asked_to) {
  struct {
    const char* what;
    bool off, on;
    std::vector<std::string> asked;
  } cases[] = {
      {"a restart", true, true,
       {"Switch the Radio Off and On: It Starts With Its New Memory"}},
      {"left off", true, false,
       {"Switch the Radio Off: It Must Not Run on a Write Stopped Half-Way"}},
      {"left on", false, false, {}},
      {"on alone", false, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    panels.errors.clear();
    panels.instructions.clear();
    ASSERT_EQ(bus.claim(), 1);
    if (c.off) bus.power_off();
    if (c.on) bus.power_on();
    bus.release();
    EXPECT_EQ(panels.errors, c.asked);
    EXPECT_EQ(panels.instructions, c.asked);  // instructions, not errors
  }
  EXPECT_EQ(kernel.calls, 0u);  // nothing of it goes on the bus
}

// A read the chip stops answering is no_ack; whether it had begun to answer tells a radio that
// went silent from one that was never there.
TEST_F(kernel_bus, a_read_stopped_half_way_by_a_silent_chip_is_no_ack_that_had_begun) {
  struct {
    long nack_at;  // received byte: each piece is device address, word address, read address
    bool began;
  } cases[] = {{0, false}, {2, false}, {3, true}, {6, true}, {190, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nack_at);
    ASSERT_EQ(bus.claim(), 1);
    kernel.chip.bytes_received = 0;
    kernel.chip.nack_at_byte = c.nack_at;
    kernel.chip.nack_count = 1000;
    std::vector<uint8_t> got(2048);
    EXPECT_EQ(bus.read(0, got.data(), 2048), bus_status::no_ack);
    EXPECT_EQ(bus.read_began(), c.began);
    kernel.chip.nack_at_byte = -1;
    delay_ms(5);
  }
}

// Two buses on one double are two programs on one adapter.
TEST_F(kernel_bus, a_second_program_is_refused_at_its_claim_and_sends_nothing) {
  ASSERT_EQ(bus.claim(), 1);
  ASSERT_EQ(bus.claim(), 1);  // the same program's next command is no other program
  i2c_bus other{"/dev/i2c-7", i2c_default_address};
  const unsigned long calls = kernel.calls;
  EXPECT_EQ(other.claim(), 0);
  EXPECT_EQ(panels.errors, std::vector<std::string>{"I2C-7 In Use by Another Program"});
  EXPECT_EQ(other.claim_failure(), "I2C-7 In Use by Another Program");
  EXPECT_EQ(other.release(), 1);
  EXPECT_EQ(kernel.calls, calls);
  uint8_t b = 0;
  EXPECT_EQ(bus.read(0, &b, 1), bus_status::ok);  // the first keeps it
  bus.release();
  EXPECT_EQ(other.claim(), 1);
  EXPECT_EQ(other.read(0, &b, 1), bus_status::ok);
  other.release();
}

// A failure the adapter's second try overcomes is not said, whichever transfer it struck.
TEST_F(kernel_bus, an_adapter_failure_that_passes_is_not_said) {
  ASSERT_EQ(bus.claim(), 1);
  std::vector<uint8_t> got(2048);
  for (long at : {0L, 3L, 63L}) {
    SCOPED_TRACE(at);
    kernel.fail_at_call = long(kernel.calls) + at;
    kernel.fail_calls = 1;
    kernel.fail_errno = EAGAIN;
    ASSERT_EQ(bus.read(0, got.data(), 2048), bus_status::ok) << bus.error();
    EXPECT_TRUE(std::equal(got.begin(), got.end(), kernel.chip.memory.begin()));
  }
  EXPECT_TRUE(panels.errors.empty());
}

TEST_F(kernel_bus, a_device_that_cannot_be_used_is_said_at_the_claim) {
  kernel.functions = 0;
  EXPECT_EQ(bus.claim(), 0);
  ASSERT_EQ(panels.errors.size(), 1u);
  EXPECT_NE(panels.errors[0].find("No Plain I2C Transfers"), std::string::npos);
  i2c_bus missing("/dev/i2c-9", 0x50);
  EXPECT_EQ(missing.claim(), 0);
  EXPECT_EQ(panels.errors.back(),
            "/dev/i2c-9: No Such I2C Adapter (Is the i2c-dev Module Loaded?)");
  // The same words for the history of a write; a claim that works forgets them.
  EXPECT_EQ(missing.claim_failure(), panels.errors.back());
  EXPECT_NE(bus.claim_failure().find("No Plain I2C Transfers"), std::string::npos);
  kernel.functions = ~0ul;
  ASSERT_EQ(bus.claim(), 1);
  EXPECT_EQ(bus.claim_failure(), "");
}

TEST_F(kernel_bus, bring_up_goes_straight_on_when_the_radio_answers) {
  ASSERT_EQ(bus.claim(), 1);
  const uint64_t before = clock_now_ms();
  bus.bring_up();
  EXPECT_LT(clock_now_ms() - before, 5u);  // the bus time of one look, no power-up wait
  EXPECT_TRUE(panels.errors.empty());
  EXPECT_FALSE(bus.switches_power());
}

TEST_F(kernel_bus, bring_up_asks_for_the_radio_and_looks_for_it_a_bounded_time) {
  set_panel_recorder(nullptr);
  set_message_route(switch_it_on);
  kernel.radio_on = false;
  ASSERT_EQ(bus.claim(), 1);
  // Nobody switches it on: asked once, then given up after the bound.
  uint64_t before = clock_now_ms();
  bus.bring_up();
  ASSERT_EQ(routed.size(), 1u);
  EXPECT_EQ(routed[0], "I2C-7 Cannot Switch the Radio On: Switch It On Now");
  EXPECT_GE(clock_now_ms() - before, hand_power_find_chip_ms);
  EXPECT_LT(clock_now_ms() - before, hand_power_find_chip_ms + 200);
  // Switched on when asked: found at the next look.
  switched_by_hand = &kernel;
  before = clock_now_ms();
  bus.bring_up();
  EXPECT_EQ(routed.size(), 2u);
  EXPECT_LE(clock_now_ms() - before, 2 * hand_power_find_chip_every_ms);
  uint8_t b = 0;
  EXPECT_EQ(bus.read(0, &b, 1), bus_status::ok);
}

}  // namespace
