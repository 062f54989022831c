// The radio commands through an FT232H (the emulated chip over the simulated 24C16) against the
// same commands through the simulated writer: for random radios and tables, at both bus speeds,
// every command leaves the same EEPROM bytes, table, settings, messages and results. Then the
// programmer's faults at seeded transfers during a Write: each names the programmer, no wait is
// unbounded, and the backup the Write kept restores the radio byte for byte. Two programs on one
// programmer: the second is refused and the first's Write is undisturbed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bus_equivalence.h"
#include "harness.h"
#include "model/channel.h"
#include "model/settings.h"
#include "platform/clock.h"
#include "platform/ftdi.h"
#include "platform/port.h"
#include "radio/bus.h"
#include "radio/fastwrite.h"
#include "radio/ft232h_bus.h"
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

struct ft232h_radio : bus_against_writer {
  void TearDown() override {
    set_ftdi_device(nullptr);
    bus_against_writer::TearDown();
  }
};

struct ft232h_random_radios : ft232h_radio, ::testing::WithParamInterface<unsigned> {};

// For each seed, 6 commands x 15 random radios, each with a table read from another random radio
// and, for a restore, a third random image: 540 cases over the six seeds, half of the radios with
// the bus at 100 kHz and half at 400.
TEST_P(ft232h_random_radios, every_command_leaves_what_it_leaves_through_the_writer) {
  expect_same_as_writer(GetParam(), [&](radio_command c, int i, const eeprom_image& radio,
                                        const eeprom_image& table_from,
                                        const eeprom_image& restore_image) {
    ft232h_emu emu;
    emu.chip.memory = radio;
    ft232h_bus bus(board, i % 2 ? 400 : 100);
    set_ftdi_device(&emu);
    command_outcome o = through(bus, c, table_from, restore_image);
    set_ftdi_device(nullptr);
    expect_clean(emu);
    o.memory = emu.chip.memory;
    return o;
  });
}

INSTANTIATE_TEST_SUITE_P(seeds, ft232h_random_radios,
                         ::testing::Values(21u, 22u, 23u, 24u, 25u, 26u));

// ---- the programmer's faults during a Write ----------------------------------------------------
using fault = write_fault<ft232h_emu>;  // striking at a transfer, or a byte the chip receives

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
       "FT232H Has Gone (Unplugged?)"},
      {"timeout", [](ft232h_emu& e, long at) { e.stall_at_transfer = at; }, 10, 200,
       "FT232H Did Not Answer in Time"},
      {"short reply", [](ft232h_emu& e, long at) { e.short_at_transfer = at | 1; }, 10, 200,
       "FT232H Gave a Short Reply"},
      {"malformed reply", [](ft232h_emu& e, long at) { e.garbage_at_transfer = at & ~1L; }, 10,
       200, "FT232H Gave a Malformed Reply"},
  };
  image_maker maker(1913);
  const eeprom_image full = full_table_image(maker);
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
      const bool written = expect_struck_write(
          i % 2, f.says, radio, [&] { return emu.chip.memory; }, [] { set_ftdi_device(nullptr); });
      // A programmer that failed is given up at once: nothing more is sent to it, so no
      // further transfer waits out its bound.
      if (*f.says && std::string(f.name) != "no chip") {
        EXPECT_LE(emu.transfers, unsigned(at) + 2);
      }
      EXPECT_FALSE(emu.is_open());
      expect_clean(emu);
      if (written) ++restored;
    }
    // Apart from a radio that never answered, faults struck once the radio had taken bytes.
    if (std::string(f.name) != "no chip") {
      EXPECT_GE(restored, 2) << f.name;
    }
  }
}

TEST_F(ft232h_radio, a_second_program_on_the_programmer_is_refused_and_sends_nothing) {
  image_maker maker(77);
  take_table_from(full_table_image(maker));
  ft232h_emu emu;
  emu.chip.memory = sim_radio::empty_image();
  set_ftdi_device(&emu);
  ft232h_bus first(board, 400), second(board, 400);
  ASSERT_EQ(first.claim(), 1);  // the other program, in the middle of its command
  const unsigned long sent = emu.bytes_in;
  use_radio_bus(&second);
  const kept_write w = write_keeping_backup(false, panels);
  use_radio_bus(nullptr);
  EXPECT_NE(w.result, radio_result::done);
  ASSERT_FALSE(w.said.empty());
  EXPECT_EQ(w.said.front(), "FT232H In Use by Another Program");
  EXPECT_EQ(emu.bytes_in, sent);
  EXPECT_EQ(emu.chip.memory, sim_radio::empty_image());
  EXPECT_TRUE(w.backup.empty());
  // The first goes on as if nothing had happened.
  uint8_t b = 0;
  EXPECT_EQ(first.read(0, &b, 1), bus_status::ok);
  first.release();
}

}  // namespace
