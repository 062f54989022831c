// The radio commands through a kernel I2C adapter (the double of i2c-dev over the simulated
// 24C16) against the same commands through the simulated writer on the printer port: for random
// radios and tables, every command leaves the same EEPROM bytes, the same table and settings,
// and the same messages. Then the adapter's own faults: each gives its message, and the backup
// the Write kept first restores the radio byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fake_gpio.h"
#include "harness.h"
#include "model/channel.h"
#include "model/settings.h"
#include "platform/clock.h"
#include "platform/i2c.h"
#include "platform/keys.h"
#include "platform/port.h"
#include "radio/backup.h"
#include "radio/bus.h"
#include "radio/commands.h"
#include "radio/fastwrite.h"
#include "radio/gpio_power.h"
#include "radio/i2c_bus.h"
#include "radio_outcome.h"
#include "random_radio.h"
#include "shots.h"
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
    set_gpio_chips(nullptr);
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
    run_command(c, restore_image, panels, o, false);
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
  eeprom_image full = maker.full_table();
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

namespace {

// ---- one program per adapter -------------------------------------------------------------------
// Another program holds the adapter (an adapter opened on the double is one): every command is
// refused at its claim with the adapter's label, sends nothing, and leaves the radio as it was;
// a write's history says why. Once the other lets go, the same command goes through.
TEST_F(i2c_radio, every_command_is_refused_while_another_program_holds_the_adapter) {
  image_maker maker(31);
  const eeprom_image radio = maker.make();
  for (command c : all_commands) {
    SCOPED_TRACE(int(c));
    i2c_adapter other;
    std::string error;
    set_i2c_kernel(&kernel);
    ASSERT_TRUE(i2c_open(kernel.device, other, error)) << error;
    const unsigned long calls = kernel.calls;
    std::filesystem::remove(state.history());
    const outcome held = through_adapter(c, radio, radio, radio);
    EXPECT_EQ(held.result, radio_result::no_radio);
    EXPECT_EQ(held.messages, std::vector<std::string>{"I2C-7 In Use by Another Program"});
    EXPECT_EQ(held.memory, radio);
    EXPECT_EQ(kernel.calls, calls);
    if (c == command::write_fast || c == command::write_compatible || c == command::restore) {
      EXPECT_NE(read_file(state.history()).find("\tI2C-7 In Use by Another Program\t"),
                std::string::npos)
          << read_file(state.history());
    }
    set_i2c_kernel(&kernel);
    i2c_close(other);
    const outcome free = through_adapter(c, radio, radio, radio);
    EXPECT_NE(free.result, radio_result::no_radio);
  }
}

// On the screen the refusal is an error panel, the progress dialog behind it.
TEST_F(i2c_radio, the_refusal_shows_on_the_screen) {
  recording_backend screen;
  set_screen_backend(&screen);
  panels.answer_only = false;
  screen.keys.push_back(keys::enter);  // closes the panel
  set_i2c_kernel(&kernel);
  use_radio_bus(&bus);
  i2c_adapter other;
  std::string error;
  ASSERT_TRUE(i2c_open(kernel.device, other, error)) << error;
  write_all();
  i2c_close(other);
  set_screen_backend(&session.backend);
  ASSERT_EQ(screen.shots.size(), 1u);
  EXPECT_TRUE(screen.shots[0].has("I2C-7 In Use by Another Program")) << screen_dump();
  EXPECT_TRUE(screen.shots[0].has("WRITE"));
  EXPECT_EQ(screen.keys.size(), 0u);
  EXPECT_EQ(kernel.calls, 0u);
}

// ---- an error said once, truly -----------------------------------------------------------------
// The radio goes silent part of the way through the backup a Write or a Restore reads first: the
// adapter says what the writer says, and the radio is not changed (nor asked to be switched).
TEST_F(i2c_radio, a_radio_silent_during_the_backup_read_is_a_failed_backup_as_on_the_writer) {
  image_maker maker(77);
  const eeprom_image radio = maker.make();
  for (command c : {command::write_fast, command::write_compatible, command::restore}) {
    for (int i = 0; i < 4; ++i) {
      const long at = maker.pick(300, 1800);  // a byte the backup read sends, either way
      SCOPED_TRACE("command " + std::to_string(int(c)) + ", silent at " + std::to_string(at));
      auto arm = [&](eeprom_24c16& chip) { chip.power_lost_at_sent = at; };
      // Through the writer, armed on its radio once it is powered.
      take_table_from(radio);
      sim_radio r;
      r.chip.memory = radio;
      arm(r.chip);
      set_port_backend(&r);
      outcome writer;
      run_command(c, radio, panels, writer);
      set_port_backend(nullptr);
      writer.memory = r.chip.memory;
      // Through the adapter.
      take_table_from(radio);
      sim_i2c_kernel k;
      k.chip.memory = radio;
      arm(k.chip);
      i2c_bus b{k.device, i2c_default_address};
      set_i2c_kernel(&k);
      use_radio_bus(&b);
      outcome adapter;
      run_command(c, radio, panels, adapter);
      const std::vector<std::string> all_said = panels.errors;
      use_radio_bus(nullptr);
      set_i2c_kernel(nullptr);
      adapter.memory = k.chip.memory;

      EXPECT_EQ(writer.messages,
                std::vector<std::string>{"Backup Read Failed; Radio Not Changed"});
      EXPECT_EQ(adapter.messages, writer.messages);
      EXPECT_EQ(adapter.result, radio_result::failed);
      EXPECT_EQ(writer.result, radio_result::failed);
      EXPECT_EQ(adapter.memory, radio);
    }
  }
}

// A Write that fails once bytes have reached the radio leaves it half-written: the writer leaves
// it on, as it always has, while an adapter that cannot switch it asks for it to be switched off,
// as after a Write stopped half-way. One that failed before writing asks nothing.
TEST_F(i2c_radio, a_write_failed_half_way_asks_for_the_radio_to_go_off) {
  const std::string off = "Switch the Radio Off: It Must Not Run on a Write Stopped Half-Way";
  image_maker maker(5150);
  eeprom_image full = maker.full_table();
  // The chip acknowledges nothing from `after` bytes into the stage `from` on.
  struct silencing : progress_sink {
    eeprom_24c16* chip = nullptr;
    radio_phase from = radio_phase::writing;
    long after = 0;
    void phase(radio_phase p) override {
      if (p != from || chip->nack_at_byte >= 0) return;
      chip->nack_at_byte = long(chip->bytes_received) + after;
      chip->nack_count = 1 << 30;
    }
    void done(int, int) override {}
  };
  struct {
    const char* what;
    command c;
    radio_phase from;
    long after;
    bool asks;
    bool stored;  // some bytes were stored before the chip fell silent
  } cases[] = {
      {"fast, among the channels", command::write_fast, radio_phase::writing, 400, true, true},
      // Nothing was stored, but a write had gone out: the radio is not known to be whole.
      {"fast, at its first page", command::write_fast, radio_phase::writing, 0, true, false},
      {"compatible, among the channels", command::write_compatible, radio_phase::writing, 900,
       true, true},
      {"compatible, at the information block", command::write_compatible, radio_phase::blocks, 5,
       true, false},
      {"restore, at a byte", command::restore, radio_phase::restoring, 40, true, true},
      {"fast, during the backup", command::write_fast, radio_phase::backup, 30, false, false},
      {"compatible, during the backup", command::write_compatible, radio_phase::backup, 30, false,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    take_table_from(full);
    sim_i2c_kernel k;
    k.chip.memory = sim_radio::empty_image();
    i2c_bus b{k.device, i2c_default_address};
    set_i2c_kernel(&k);
    use_radio_bus(&b);
    silencing p;
    p.chip = &k.chip;
    p.from = c.from;
    p.after = c.after;
    kept_messages m;
    compatible_write = c.c == command::write_compatible;
    const radio_result r = c.c == command::restore ? restore_radio(full, p, m, "full.img")
                                                   : write_radio(p, m, "full.rmp");
    compatible_write = false;
    use_radio_bus(nullptr);
    set_i2c_kernel(nullptr);
    EXPECT_EQ(r, radio_result::failed);
    EXPECT_GE(k.chip.nack_at_byte, 0) << "the stage never came";
    const long asked = std::count(panels.errors.begin(), panels.errors.end(), off);
    EXPECT_EQ(asked, c.asks ? 1 : 0);
    if (c.asks && !panels.errors.empty()) {
      EXPECT_EQ(panels.errors.back(), off);  // the last word, after the command's own
    }
    EXPECT_EQ(k.chip.memory != sim_radio::empty_image(), c.stored);
    panels.errors.clear();
  }
}

}  // namespace
