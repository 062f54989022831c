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

#include "fake_gpio.h"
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
#include "radio/gpio_power.h"
#include "radio/i2c_bus.h"
#include "random_radio.h"
#include "sim/sim.h"
#include "sim/sim_i2c.h"
#include "stdpanel/panels.h"
#include "temp_dir.h"

namespace {

struct quiet_progress : progress_sink {
  void phase(radio_phase) override {}
  void done(int, int) override {}
};
struct kept_messages : message_sink {
  std::vector<std::string> lines;
  void message(const char* text) override { lines.emplace_back(text); }
  void capacity_exceeded(int channel, int capacity) override {
    lines.push_back("capacity " + std::to_string(channel) + " " + std::to_string(capacity));
  }
};

enum class command { read, write_fast, write_compatible, info, backup, restore };
constexpr command all_commands[] = {command::read,   command::write_fast, command::write_compatible,
                                    command::info,   command::backup,     command::restore};

// What a command left behind.
struct outcome {
  radio_result result = radio_result::done;
  eeprom_image memory{};
  std::vector<std::string> messages;
  std::vector<std::string> rows;
  std::string settings;
  eeprom_image taken{};  // what a backup read
  bool operator==(const outcome&) const = default;
};

// The messages only the adapter gives: it cannot switch the radio itself.
bool adapter_only(const std::string& m) {
  return m.find("Switch") != std::string::npos || m.find("switch") != std::string::npos;
}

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
    set_gpio_chips(nullptr);
    set_port_backend(nullptr);
    set_virtual_clock(false);
    set_panel_recorder(nullptr);
    compatible_write = false;
    reset_radio_settings();
    new_channel_list();
  }

  // The table and settings a Read of `source` leaves, through the writer.
  void take_table_from(const eeprom_image& source) {
    reset_radio_settings();
    new_channel_list();
    sim_radio r;
    r.chip.memory = source;
    set_port_backend(&r);
    quiet_progress p;
    kept_messages m;
    read_radio(p, m);
    set_port_backend(nullptr);
  }

  // `set_aside` leaves out the asks to switch the radio by hand, which only the adapter makes.
  radio_result run(command c, const eeprom_image& restore_image, outcome& o, bool set_aside = true) {
    quiet_progress p;
    kept_messages m;
    radio_result r = radio_result::done;
    compatible_write = c == command::write_compatible;
    switch (c) {
      case command::read: r = read_radio(p, m); break;
      case command::write_fast:
      case command::write_compatible: r = write_radio(p, m, "random.rmp"); break;
      case command::info: r = radio_information(p, m, [] {}); break;
      case command::backup: r = backup_radio(o.taken, p, m); break;
      case command::restore: r = restore_radio(restore_image, p, m, "random.img"); break;
    }
    compatible_write = false;
    for (const std::string& line : m.lines)
      if (!set_aside || !adapter_only(line)) o.messages.push_back(line);
    for (const std::string& e : panels.errors)
      if (!set_aside || !adapter_only(e)) o.messages.push_back(e);
    panels.errors.clear();
    o.result = r;
    o.rows = channel_rows();
    o.settings = settings_text();
    return r;
  }

  outcome through_writer(command c, const eeprom_image& radio, const eeprom_image& table_from,
                         const eeprom_image& restore_image) {
    take_table_from(table_from);
    sim_radio r;
    r.chip.memory = radio;
    set_port_backend(&r);
    use_radio_bus(nullptr);
    outcome o;
    run(c, restore_image, o);
    set_port_backend(nullptr);
    o.memory = r.chip.memory;
    return o;
  }

  outcome through_adapter(command c, const eeprom_image& radio, const eeprom_image& table_from,
                          const eeprom_image& restore_image) {
    take_table_from(table_from);
    kernel.chip.memory = radio;
    set_i2c_kernel(&kernel);
    use_radio_bus(&bus);
    outcome o;
    run(c, restore_image, o);
    use_radio_bus(nullptr);
    set_i2c_kernel(nullptr);
    o.memory = kernel.chip.memory;
    return o;
  }

  // The same adapter with a GPIO line switching the radio: off until the line powers it, and
  // every message kept, since nobody is to be asked to switch the radio now.
  outcome through_powered_adapter(command c, const eeprom_image& radio,
                                  const eeprom_image& table_from, const eeprom_image& restore_image) {
    take_table_from(table_from);
    kernel.chip.memory = radio;
    kernel.radio_on = false;
    fake_gpio gpio;
    gpio.on_level = [&](bool on) { kernel.radio_on = on; };
    set_gpio_chips(&gpio);
    set_i2c_kernel(&kernel);
    gpio_powered_bus powered(bus, {"gpiochip0", 17, false});
    use_radio_bus(&powered);
    outcome o;
    run(c, restore_image, o, false);
    use_radio_bus(nullptr);
    set_i2c_kernel(nullptr);
    set_gpio_chips(nullptr);
    kernel.radio_on = true;
    // Every command gave the line back.
    EXPECT_FALSE(gpio.line_held);
    EXPECT_EQ(gpio.opens, gpio.closes);
    o.memory = kernel.chip.memory;
    return o;
  }
  using through = outcome (i2c_radio::*)(command, const eeprom_image&, const eeprom_image&,
                                          const eeprom_image&);
  // For seed `seed`, 6 commands x 15 random radios, each with a table read from another random
  // radio and, for a restore, a third random image, through `other` and through the writer.
  void same_as_through_the_writer(unsigned seed, through other) {
    image_maker maker(seed);
    int changed = 0, refused = 0;
    for (int i = 0; i < 15; ++i) {
      const eeprom_image radio = maker.make();
      const eeprom_image table_from = maker.make();
      const eeprom_image restore_image = maker.make();
      for (command c : all_commands) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", radio " + std::to_string(i) +
                     ", command " + std::to_string(int(c)));
        const outcome writer = through_writer(c, radio, table_from, restore_image);
        const outcome adapter = (this->*other)(c, radio, table_from, restore_image);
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
};

struct i2c_random_radios : i2c_radio, ::testing::WithParamInterface<unsigned> {};

// 540 cases over the six seeds; the adapter's asks to switch the radio by hand set aside.
TEST_P(i2c_random_radios, every_command_leaves_what_it_leaves_through_the_writer) {
  same_as_through_the_writer(GetParam(), &i2c_radio::through_adapter);
}

INSTANTIATE_TEST_SUITE_P(seeds, i2c_random_radios, ::testing::Values(11u, 12u, 13u, 14u, 15u, 16u));

struct gpio_powered_random_radios : i2c_radio, ::testing::WithParamInterface<unsigned> {};

// The same with the radio's supply on a GPIO line: 540 cases over six more seeds, and here no
// message is set aside.
TEST_P(gpio_powered_random_radios, every_command_leaves_what_it_leaves_through_the_writer) {
  same_as_through_the_writer(GetParam(), &i2c_radio::through_powered_adapter);
}

INSTANTIATE_TEST_SUITE_P(seeds, gpio_powered_random_radios,
                         ::testing::Values(21u, 22u, 23u, 24u, 25u, 26u));

// ---- the adapter's faults during a Write -------------------------------------------------------
struct fault {
  const char* name;
  void (*arm)(sim_i2c_kernel& k, long at);
  long first, last;   // where it may strike: a received byte, or an I2C_RDWR call
  const char* says;   // what the adapter says first; empty: nothing of its own
};

// What a Write that did not get through may end with.
bool write_failure(const std::string& m) {
  for (const char* text : {"Information Block Write Failed", "DTMF Information Block Write Failed",
                           "Write Operation Failed; Channel ", "Backup Read Failed; Radio Not Changed",
                           "The Unit is Not Responding"})
    if (m.rfind(text, 0) == 0) return true;
  return false;
}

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
      std::vector<std::string> said = panels.errors;
      said.insert(said.end(), m.lines.begin(), m.lines.end());
      EXPECT_TRUE(std::any_of(said.begin(), said.end(), write_failure)) << said.back();
      panels.errors.clear();
      if (backup.empty()) {
        // No backup kept: the Write never began, and the radio holds what it held.
        EXPECT_EQ(k.chip.memory, radio);
        continue;
      }
      // The backup, restored through the writer, gives the radio back byte for byte.
      eeprom_image kept{};
      std::string error;
      ASSERT_TRUE(load_image_file((state.backups() / backup).string(), kept, error) ||
                  load_image_file(backup, kept, error))
          << error;
      EXPECT_EQ(kept, radio);
      const bool written = k.chip.memory != radio;
      sim_radio after;
      after.chip.memory = k.chip.memory;
      set_port_backend(&after);
      kept_messages rm;
      EXPECT_EQ(restore_radio(kept, p, rm, "back.img"), radio_result::done);
      set_port_backend(nullptr);
      EXPECT_EQ(after.chip.memory, radio);
      if (written) ++restored;
    }
    // Apart from a radio that never answered, faults struck once the radio had taken bytes.
    if (std::string(f.name) != "no chip") {
      EXPECT_GE(restored, 2) << f.name;
    }
  }
}

}  // namespace
