// The radio commands through an FT232H (the emulated chip over the simulated 24C16) against the
// same commands through the simulated writer: for random radios and tables, at both bus speeds,
// every command leaves the same EEPROM bytes, table, settings, messages and results. Then the
// programmer's faults at seeded transfers during a Write: each names the programmer, no wait is
// unbounded, and the backup the Write kept restores the radio byte for byte. Two programs on one
// programmer: the second is refused and the first's Write is undisturbed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "model/channel.h"
#include "model/settings.h"
#include "platform/clock.h"
#include "platform/ftdi.h"
#include "platform/port.h"
#include "radio/bus.h"
#include "radio/fastwrite.h"
#include "radio/ft232h_bus.h"
#include "radio_outcome.h"
#include "random_radio.h"
#include "sim/ft232h_emu.h"
#include "sim/sim.h"
#include "stdpanel/panels.h"
#include "temp_dir.h"

namespace {

const usb_programmer board{"ft232h", 0x0403, 0x6014, 3, 9, "3-1", "FT9X2QTB"};

// Nothing the chip or the bus would not take: no pin fighting a line, SDA still while SCL falls,
// no command the chip does not know but the streams' markers (and the byte a test damaged on the
// cable).
void expect_clean(const ft232h_emu& emu) {
  EXPECT_EQ(emu.contentions + emu.hold_violations, 0u);
  EXPECT_EQ(emu.bad_commands,
            emu.bad_by_opcode[0xAA] + emu.bad_by_opcode[0xAB] + emu.bad_by_opcode[0xB2]);
}

struct ft232h_radio : ::testing::Test {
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
    set_ftdi_device(nullptr);
    set_virtual_clock(false);
    set_panel_recorder(nullptr);
    compatible_write = false;
    reset_radio_settings();
    new_channel_list();
  }

  outcome through_programmer(command c, const eeprom_image& radio, const eeprom_image& table_from,
                             const eeprom_image& restore_image, unsigned khz) {
    take_table_from(table_from);
    ft232h_emu emu;
    emu.chip.memory = radio;
    ft232h_bus bus(board, khz);
    set_ftdi_device(&emu);
    use_radio_bus(&bus);
    outcome o;
    run_command(c, restore_image, panels, o);
    use_radio_bus(nullptr);
    set_ftdi_device(nullptr);
    expect_clean(emu);
    o.memory = emu.chip.memory;
    return o;
  }
};

struct ft232h_random_radios : ft232h_radio, ::testing::WithParamInterface<unsigned> {};

// For each seed, 6 commands x 15 random radios, each with a table read from another random radio
// and, for a restore, a third random image: 540 cases over the six seeds, half of the radios with
// the bus at 100 kHz and half at 400.
TEST_P(ft232h_random_radios, every_command_leaves_what_it_leaves_through_the_writer) {
  image_maker maker(GetParam());
  int changed = 0, refused = 0;
  for (int i = 0; i < 15; ++i) {
    const eeprom_image radio = maker.make();
    const eeprom_image table_from = maker.make();
    const eeprom_image restore_image = maker.make();
    const unsigned khz = i % 2 ? 400 : 100;
    for (command c : all_commands) {
      SCOPED_TRACE("seed " + std::to_string(GetParam()) + ", radio " + std::to_string(i) +
                   ", command " + std::to_string(int(c)) + " at " + std::to_string(khz));
      const outcome writer = through_writer(c, radio, table_from, restore_image, panels);
      const outcome usb = through_programmer(c, radio, table_from, restore_image, khz);
      ASSERT_EQ(usb, writer);
      if (writer.memory != radio) ++changed;
      if (writer.result != radio_result::done) ++refused;
    }
  }
  // Both kinds of outcome must be common, or half of the property goes untested.
  EXPECT_GT(changed, 5);
  EXPECT_GT(refused, 0);
}

INSTANTIATE_TEST_SUITE_P(seeds, ft232h_random_radios,
                         ::testing::Values(21u, 22u, 23u, 24u, 25u, 26u));

// ---- the programmer's faults during a Write ----------------------------------------------------
struct fault {
  const char* name;
  void (*arm)(ft232h_emu& e, long at);
  long first, last;  // where it may strike: a USB transfer, or a byte the chip receives
  const char* says;  // what the programmer says first; empty: nothing of its own
};

TEST_F(ft232h_radio, a_fault_names_the_programmer_and_the_backup_restores_the_radio) {
  const fault faults[] = {
      {"no chip", [](ft232h_emu& e, long) { e.chip_present = false; }, 0, 0,
       "FT232H Cannot Switch the Radio On: Switch It On Now"},
      {"chip stops answering",
       [](ft232h_emu& e, long at) {
         e.chip.nack_at_byte = at;
         e.chip.nack_count = 1 << 30;
       },
       100, 2000, ""},
      {"unplugged", [](ft232h_emu& e, long at) { e.unplug_at_transfer = at; }, 10, 200,
       "FT232H: The Programmer Has Gone (Unplugged?)"},
      {"timeout", [](ft232h_emu& e, long at) { e.stall_at_transfer = at; }, 10, 200,
       "FT232H: The Programmer Does Not Answer (Timed Out)"},
      {"short reply", [](ft232h_emu& e, long at) { e.short_at_transfer = at | 1; }, 10, 200,
       "FT232H: Short Reply ("},
      {"malformed reply", [](ft232h_emu& e, long at) { e.garbage_at_transfer = at & ~1L; }, 10,
       200, "FT232H: Malformed Reply (Out of Step)"},
  };
  image_maker maker(1913);
  eeprom_image full = maker.full_table();
  const eeprom_image radio = sim_radio::empty_image();
  for (const fault& f : faults) {
    int restored = 0;
    for (int i = 0; i < 8; ++i) {
      const long at = maker.pick(int(f.first), int(f.last));
      SCOPED_TRACE(std::string(f.name) + " at " + std::to_string(at) +
                   (i % 2 ? ", compatible" : ""));
      take_table_from(full);
      ft232h_emu emu;
      emu.chip.memory = radio;
      f.arm(emu, at);
      ft232h_bus bus(board, i % 4 < 2 ? 100 : 400);
      set_ftdi_device(&emu);
      use_radio_bus(&bus);
      quiet_progress p;
      kept_messages m;
      std::string backup;
      compatible_write = i % 2;
      const radio_result r = write_radio(p, m, "fault.rmp", &backup);
      compatible_write = false;
      use_radio_bus(nullptr);
      set_ftdi_device(nullptr);
      ASSERT_NE(r, radio_result::done);
      if (*f.says) {
        ASSERT_FALSE(panels.errors.empty());
        EXPECT_EQ(panels.errors.front().rfind(f.says, 0), 0u) << panels.errors.front();
      }
      // A programmer that failed is given up at once: nothing more is sent to it, so no
      // further transfer waits out its bound.
      if (*f.says && std::string(f.name) != "no chip") {
        EXPECT_LE(emu.transfers, unsigned(at) + 2);
      }
      EXPECT_FALSE(emu.is_open());
      expect_clean(emu);
      if (failed_write_restores(backup, state.backups(), radio, emu.chip.memory, panels, m))
        ++restored;
    }
    // Apart from a radio that never answered, faults struck once the radio had taken bytes.
    if (std::string(f.name) != "no chip") {
      EXPECT_GE(restored, 2) << f.name;
    }
  }
}

TEST_F(ft232h_radio, a_second_program_on_the_programmer_is_refused_and_sends_nothing) {
  take_table_from(sim_radio::empty_image());
  ft232h_emu emu;
  emu.chip.memory = sim_radio::empty_image();
  set_ftdi_device(&emu);
  ft232h_bus first(board, 400), second(board, 400);
  ASSERT_EQ(first.claim(), 1);  // the other program, in the middle of its command
  const unsigned long sent = emu.bytes_in, transfers = emu.transfers;
  use_radio_bus(&second);
  quiet_progress p;
  kept_messages m;
  std::string backup;
  EXPECT_NE(write_radio(p, m, "second.rmp", &backup), radio_result::done);
  use_radio_bus(nullptr);
  ASSERT_FALSE(panels.errors.empty());
  EXPECT_EQ(panels.errors.front(), "FT232H In Use by Another Program");
  EXPECT_EQ(second.claim_failure(), "FT232H In Use by Another Program");
  EXPECT_EQ(emu.bytes_in, sent);
  EXPECT_EQ(emu.transfers, transfers);
  EXPECT_TRUE(backup.empty());
  // The first goes on as if nothing had happened.
  uint8_t b = 0;
  EXPECT_EQ(first.read(0, &b, 1), bus_status::ok);
  first.release();
}

}  // namespace
