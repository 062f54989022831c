// The radio commands through a kernel I2C adapter (the double of i2c-dev over the simulated
// 24C16) against the same commands through the simulated writer on the printer port: for random
// radios and tables, every command leaves the same EEPROM bytes, the same table and settings,
// and the same messages. Then the adapter's own faults: each gives its message, and the backup
// the Write kept first restores the radio byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bus_equivalence.h"
#include "harness.h"
#include "model/channel.h"
#include "model/settings.h"
#include "platform/clock.h"
#include "platform/i2c.h"
#include "platform/port.h"
#include "radio/backup.h"
#include "radio/bus.h"
#include "radio/commands.h"
#include "radio/fastwrite.h"
#include "radio/i2c_bus.h"
#include "random_radio.h"
#include "sim/sim.h"
#include "sim/sim_i2c.h"
#include "stdpanel/panels.h"
#include "temp_dir.h"

namespace {

struct i2c_radio : bus_against_writer {
  sim_i2c_kernel kernel;
  i2c_bus bus{kernel.device, i2c_default_address};

  void TearDown() override {
    set_i2c_kernel(nullptr);
    bus_against_writer::TearDown();
  }
};

struct i2c_random_radios : i2c_radio, ::testing::WithParamInterface<unsigned> {};

// For each seed, 6 commands x 15 random radios, each with a table read from another random radio
// and, for a restore, a third random image: 540 cases over the six seeds.
TEST_P(i2c_random_radios, every_command_leaves_what_it_leaves_through_the_writer) {
  expect_same_as_writer(GetParam(), [&](radio_command c, int, const eeprom_image& radio,
                                        const eeprom_image& table_from,
                                        const eeprom_image& restore_image) {
    kernel.chip.memory = radio;
    set_i2c_kernel(&kernel);
    command_outcome o = through(bus, c, table_from, restore_image);
    set_i2c_kernel(nullptr);
    o.memory = kernel.chip.memory;
    return o;
  });
}

INSTANTIATE_TEST_SUITE_P(seeds, i2c_random_radios, ::testing::Values(11u, 12u, 13u, 14u, 15u, 16u));

// ---- the adapter's faults during a Write -------------------------------------------------------
using fault = write_fault<sim_i2c_kernel>;  // striking at a transfer, or a byte the chip receives

TEST_F(i2c_radio, a_fault_gives_its_message_and_the_backup_restores_the_radio) {
  const fault faults[] = {
      {"no chip", [](sim_i2c_kernel& k, long) { k.chip_present = false; }, 0, 0,
       "I2C-7 Cannot Switch the Radio On: Switch It On Now"},
      {"chip stops answering",
       [](sim_i2c_kernel& k, long at) {
         k.chip.bytes_received = 0;
         k.chip.nack_at_byte = at;
         k.chip.nack_count = 1 << 30;
       },
       100, 2000, ""},
      {"adapter vanishes", [](sim_i2c_kernel& k, long at) { k.vanish_at_call = at; }, 10, 400,
       "I2C-7: The Adapter Has Gone (Unplugged?)"},
      {"bus busy",
       [](sim_i2c_kernel& k, long at) {
         k.fail_at_call = at;
         k.fail_errno = EBUSY;
       },
       10, 400, "I2C-7: Bus Busy (Another Master, or a Line Held Low)"},
  };
  image_maker maker(4711);
  const eeprom_image full = full_table_image(maker);
  const eeprom_image radio = sim_radio::empty_image();
  for (const fault& f : faults) {
    int restored = 0;
    for (int i = 0; i < 8; ++i) {
      const long at = maker.pick(int(f.first), int(f.last));
      SCOPED_TRACE(std::string(f.name) + " at " + std::to_string(at) + (i % 2 ? ", compatible" : ""));
      take_table_from(full);
      ASSERT_FALSE(channel_rows().empty());
      sim_i2c_kernel k;
      k.chip.memory = radio;
      f.arm(k, at);
      i2c_bus b{k.device, i2c_default_address};
      set_i2c_kernel(&k);
      use_radio_bus(&b);
      const bool written = expect_struck_write(
          i % 2, f.says, radio, [&] { return k.chip.memory; }, [] { set_i2c_kernel(nullptr); });
      if (written) ++restored;
    }
    // Apart from a radio that never answered, faults struck once the radio had taken bytes.
    if (std::string(f.name) != "no chip") {
      EXPECT_GE(restored, 2) << f.name;
    }
  }
}

}  // namespace
