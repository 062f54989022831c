// The radio commands through a kernel I2C adapter (the double of i2c-dev over the simulated
// 24C16) against the same commands through the simulated writer on the printer port: for random
// radios and tables, every command leaves the same EEPROM bytes, the same table and settings,
// and the same messages. Then the adapter's own faults: each gives its message, and the backup
// the Write kept first restores the radio byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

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
#include "radio_outcome.h"
#include "random_radio.h"
#include "sim/sim.h"
#include "sim/sim_i2c.h"
#include "stdpanel/panels.h"
#include "temp_dir.h"

namespace {

struct i2c_radio : ::testing::Test {
  headless_session session;
  panel_recorder panels;
  temp_state_home state;
  sim_i2c_kernel kernel;
  i2c_bus bus{kernel.device, i2c_default_address};

  void SetUp() override {
    set_panel_recorder(&panels);
    set_virtual_clock(true);
    reset_radio_settings();
    new_channel_list();
  }
  void TearDown() override {
    use_radio_bus(nullptr);
    set_i2c_kernel(nullptr);
    set_port_backend(nullptr);
    set_virtual_clock(false);
    set_panel_recorder(nullptr);
    compatible_write = false;
    reset_radio_settings();
    new_channel_list();
  }

  outcome through_writer(command c, const eeprom_image& radio, const eeprom_image& table_from,
                         const eeprom_image& restore_image) {
    return ::through_writer(c, radio, table_from, restore_image, panels);
  }

  outcome through_adapter(command c, const eeprom_image& radio, const eeprom_image& table_from,
                          const eeprom_image& restore_image) {
    take_table_from(table_from);
    kernel.chip.memory = radio;
    set_i2c_kernel(&kernel);
    use_radio_bus(&bus);
    outcome o;
    run_command(c, restore_image, panels, o);
    use_radio_bus(nullptr);
    set_i2c_kernel(nullptr);
    o.memory = kernel.chip.memory;
    return o;
  }
};

struct i2c_random_radios : i2c_radio, ::testing::WithParamInterface<unsigned> {};

// For each seed, 6 commands x 15 random radios, each with a table read from another random radio
// and, for a restore, a third random image: 540 cases over the six seeds.
TEST_P(i2c_random_radios, every_command_leaves_what_it_leaves_through_the_writer) {
  image_maker maker(GetParam());
  int changed = 0, refused = 0;
  for (int i = 0; i < 15; ++i) {
    const eeprom_image radio = maker.make();
    const eeprom_image table_from = maker.make();
    const eeprom_image restore_image = maker.make();
    for (command c : all_commands) {
      SCOPED_TRACE("seed " + std::to_string(GetParam()) + ", radio " + std::to_string(i) +
                   ", command " + std::to_string(int(c)));
      const outcome writer = through_writer(c, radio, table_from, restore_image);
      const outcome adapter = through_adapter(c, radio, table_from, restore_image);
      ASSERT_EQ(adapter.memory, writer.memory);
      ASSERT_EQ(adapter.messages, writer.messages);
      ASSERT_EQ(adapter.result, writer.result);
      ASSERT_EQ(adapter.rows, writer.rows);
      ASSERT_EQ(adapter.settings, writer.settings);
      ASSERT_EQ(adapter.taken, writer.taken);
      if (writer.memory != radio) ++changed;
      if (writer.result != radio_result::done) ++refused;
    }
  }
  // Both kinds of outcome must be common, or half of the property goes untested.
  EXPECT_GT(changed, 5);
  EXPECT_GT(refused, 0);
}

INSTANTIATE_TEST_SUITE_P(seeds, i2c_random_radios, ::testing::Values(11u, 12u, 13u, 14u, 15u, 16u));

// ---- the adapter's faults during a Write -------------------------------------------------------
struct fault {
  const char* name;
  void (*arm)(sim_i2c_kernel& k, long at);
  long first, last;   // where it may strike: a received byte, or an I2C_RDWR call
  const char* says;   // what the adapter says first; empty: nothing of its own
};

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
  // A table of 200 channels, so that a Write into an empty radio has every block to write.
  eeprom_image full = sim_radio::empty_image();
  for (int n = 0; n < 200; ++n) {
    const block b = maker.valid_channel();
    std::memcpy(&full[size_t(176 + 8 * n)], b.data(), 8);
  }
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
      quiet_progress p;
      kept_messages m;
      std::string backup;
      compatible_write = i % 2;
      const radio_result r = write_radio(p, m, "fault.rmp", &backup);
      compatible_write = false;
      use_radio_bus(nullptr);
      set_i2c_kernel(nullptr);
      ASSERT_NE(r, radio_result::done);
      // The adapter's own word comes first, then the command's.
      if (*f.says) {
        ASSERT_FALSE(panels.errors.empty());
        EXPECT_EQ(panels.errors.front(), f.says);
      }
      if (failed_write_restores(backup, state.backups(), radio, k.chip.memory, panels, m))
        ++restored;
    }
    // Apart from a radio that never answered, faults struck once the radio had taken bytes.
    if (std::string(f.name) != "no chip") {
      EXPECT_GE(restored, 2) << f.name;
    }
  }
}

}  // namespace
