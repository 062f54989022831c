// The radio commands through the CH341A (its emulator over the simulated 24C16, behind the USB
// library seam) against the same commands through the simulated writer: for random radios and
// tables every command leaves the same EEPROM bytes, table, settings, messages and result, and
// never sends the programmer a stream it does not take. Then the programmer's faults (unplugged,
// a timeout, a short or a malformed reply, a chip that stops acknowledging) at seeded exchanges:
// each names the programmer, the command ends within its bounds, and the backup the Write kept
// restores the radio byte for byte. A second program is refused with nothing sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "model/channel.h"
#include "model/settings.h"
#include "platform/clock.h"
#include "platform/usb.h"
#include "radio/bus.h"
#include "radio/ch341a_bus.h"
#include "radio/commands.h"
#include "radio/fastwrite.h"
#include "radio_outcome.h"
#include "random_radio.h"
#include "sim/ch341a_emu.h"
#include "sim/sim.h"
#include "stdpanel/panels.h"
#include "temp_dir.h"

namespace {

struct ch341a_radio : ::testing::Test {
  headless_session session;
  panel_recorder panels;
  temp_state_home state;

  void SetUp() override {
    set_panel_recorder(&panels);
    set_virtual_clock(true);
    reset_radio_settings();
    new_channel_list();
  }
  void TearDown() override {
    use_radio_bus(nullptr);
    set_usb_library(nullptr);
    set_virtual_clock(false);
    set_panel_recorder(nullptr);
    reset_radio_settings();
    new_channel_list();
  }

  // The emulator behind the USB library and its bus as the one the commands use.
  void connect(ch341a_emu& emu, ch341a_bus& bus) {
    set_usb_library(&emu);
    use_radio_bus(&bus);
  }
  void disconnect() {
    use_radio_bus(nullptr);
    set_usb_library(nullptr);
  }

  outcome through_programmer(command c, const eeprom_image& radio, const eeprom_image& table_from,
                             const eeprom_image& restore_image, unsigned khz,
                             unsigned long& protocol_errors) {
    take_table_from(table_from);
    ch341a_emu emu;
    emu.chip.memory = radio;
    ch341a_bus bus(emu.self, khz);
    connect(emu, bus);
    outcome o;
    run_command(c, restore_image, panels, o);
    disconnect();
    o.memory = emu.chip.memory;
    protocol_errors += emu.protocol_errors;
    return o;
  }
};

struct ch341a_random_radios : ch341a_radio, ::testing::WithParamInterface<unsigned> {};

// For each seed, 6 commands x 15 random radios, each with a table read from another random radio
// and, for a restore, a third random image: 540 cases over the six seeds, half of the seeds at
// 400 kHz.
TEST_P(ch341a_random_radios, every_command_leaves_what_it_leaves_through_the_writer) {
  image_maker maker(GetParam());
  const unsigned khz = GetParam() % 2 ? 100 : 400;
  int changed = 0, refused = 0;
  unsigned long protocol_errors = 0;
  for (int i = 0; i < 15; ++i) {
    const eeprom_image radio = maker.make();
    const eeprom_image table_from = maker.make();
    const eeprom_image restore_image = maker.make();
    for (command c : all_commands) {
      SCOPED_TRACE("seed " + std::to_string(GetParam()) + ", radio " + std::to_string(i) +
                   ", command " + std::to_string(int(c)));
      const outcome writer = through_writer(c, radio, table_from, restore_image, panels);
      const outcome usb = through_programmer(c, radio, table_from, restore_image, khz,
                                             protocol_errors);
      ASSERT_EQ(usb.memory, writer.memory);
      ASSERT_EQ(usb.messages, writer.messages);
      ASSERT_EQ(usb.result, writer.result);
      ASSERT_EQ(usb.rows, writer.rows);
      ASSERT_EQ(usb.settings, writer.settings);
      ASSERT_EQ(usb.taken, writer.taken);
      if (writer.memory != radio) ++changed;
      if (writer.result != radio_result::done) ++refused;
    }
  }
  EXPECT_EQ(protocol_errors, 0u);
  // Both kinds of outcome must be common, or half of the property goes untested.
  EXPECT_GT(changed, 5);
  EXPECT_GT(refused, 0);
}

INSTANTIATE_TEST_SUITE_P(seeds, ch341a_random_radios,
                         ::testing::Values(21u, 22u, 23u, 24u, 25u, 26u));

// ---- the programmer's faults during a Write ------------------------------------------------------
struct fault {
  const char* name;
  void (*arm)(ch341a_emu& e, long at);
  long first, last;  // where it may strike: an exchange, or a byte the chip receives
  const char* says;  // what the programmer says first; empty: nothing of its own
};

TEST_F(ch341a_radio, a_fault_names_the_programmer_ends_in_time_and_the_backup_restores) {
  const fault faults[] = {
      {"no chip", [](ch341a_emu& e, long) { e.chip_present = false; }, 0, 0,
       "CH341A Cannot Switch the Radio On: Switch It On Now"},
      {"chip stops answering",
       [](ch341a_emu& e, long at) {
         e.chip.bytes_received = 0;
         e.chip.nack_at_byte = at;
         e.chip.nack_count = 1 << 30;
       },
       100, 2000, ""},
      {"unplugged", [](ch341a_emu& e, long at) { e.unplug_at_exchange = at; }, 4, 120,
       "CH341A: The Programmer Has Gone (Unplugged?)"},
      {"timeout", [](ch341a_emu& e, long at) { e.timeout_at_exchange = at; }, 4, 120,
       "CH341A: The Programmer Does Not Answer (Timed Out)"},
      {"short reply", [](ch341a_emu& e, long at) { e.short_at_exchange = at; }, 4, 120,
       "CH341A: Short Reply ("},
      {"malformed reply", [](ch341a_emu& e, long at) { e.long_at_exchange = at; }, 4, 120,
       "CH341A: Malformed Reply (Longer Than Asked For)"},
  };
  image_maker maker(4712);
  eeprom_image full = maker.full_table();
  const eeprom_image radio = sim_radio::empty_image();
  for (const fault& f : faults) {
    int restored = 0;
    for (int i = 0; i < 8; ++i) {
      const long at = maker.pick(int(f.first), int(f.last));
      SCOPED_TRACE(std::string(f.name) + " at " + std::to_string(at) + (i % 2 ? ", compatible" : ""));
      take_table_from(full);
      ch341a_emu e;
      e.chip.memory = radio;
      f.arm(e, at);
      ch341a_bus b(e.self, 100);
      connect(e, b);
      quiet_progress p;
      kept_messages m;
      std::string backup;
      compatible_write = i % 2;
      const uint64_t began = clock_now_us();
      const radio_result r = write_radio(p, m, "fault.rmp", &backup);
      const uint64_t took_ms = (clock_now_us() - began) / 1000;
      compatible_write = false;
      disconnect();
      ASSERT_NE(r, radio_result::done);
      EXPECT_EQ(e.protocol_errors, 0u);
      // A USB fault costs one timeout at most, never a wait per transfer left.
      EXPECT_LT(took_ms, 60000u) << f.name;
      if (*f.says) {
        ASSERT_FALSE(panels.errors.empty());
        EXPECT_EQ(panels.errors.front().rfind(f.says, 0), 0u) << panels.errors.front();
      }
      if (failed_write_restores(backup, state.backups(), radio, e.chip.memory, panels, m))
        ++restored;
    }
    if (std::string(f.name) != "no chip") {
      EXPECT_GE(restored, 2) << f.name;
    }
  }
}

TEST_F(ch341a_radio, a_second_program_is_refused_with_nothing_sent) {
  take_table_from(sim_radio::empty_image());
  ch341a_emu e;
  e.chip.memory = sim_radio::empty_image();
  e.held_elsewhere = true;
  ch341a_bus b(e.self, 100);
  connect(e, b);
  quiet_progress p;
  kept_messages m;
  std::string backup;
  EXPECT_NE(write_radio(p, m, "second.rmp", &backup), radio_result::done);
  ASSERT_FALSE(panels.errors.empty());
  EXPECT_EQ(panels.errors.front(), "CH341A In Use by Another Program");
  EXPECT_EQ(e.exchanges, 0u);
  EXPECT_EQ(e.chip.bytes_received, 0u);
  EXPECT_TRUE(backup.empty());
  EXPECT_EQ(b.claim_failure(), "CH341A In Use by Another Program");
}

}  // namespace
