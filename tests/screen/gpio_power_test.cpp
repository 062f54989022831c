// The radio's supply on a GPIO line, for the kernel I2C adapter (the double of i2c-dev over the
// simulated 24C16, whose radio has power only while the double of the GPIO chip holds the line
// on): the line's levels and their waits over each command, a Write stopped half-way, the
// faults of the line that keep a command from starting, and a line that stops obeying.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fake_gpio.h"
#include "harness.h"
#include "model/channel.h"
#include "model/settings.h"
#include "platform/clock.h"
#include "radio/bus.h"
#include "radio/commands.h"
#include "radio/gpio_power.h"
#include "radio/i2c_bus.h"
#include "random_radio.h"
#include "sim/sim.h"
#include "sim/sim_i2c.h"
#include "stdpanel/panels.h"
#include "temp_dir.h"

namespace {

using what = fake_gpio::what;

// The adapter, noting when its first and last transfers came.
struct timed_kernel : sim_i2c_kernel {
  uint64_t first_call_at = 0, last_call_at = 0;
  int ioctl(int fd, unsigned long request, void* arg) override {
    const unsigned long before = calls;
    const int r = sim_i2c_kernel::ioctl(fd, request, arg);
    if (calls != before) {
      if (before == 0) first_call_at = clock_now_ms();
      last_call_at = clock_now_ms();
    }
    return r;
  }
};

struct quiet_progress : progress_sink {
  int stop_after = -1;  // channels written before the user asks to stop; -1: never
  int written = 0;
  void phase(radio_phase) override {}
  void done(int d, int) override { written = d; }
  bool stop_requested() override { return stop_after >= 0 && written >= stop_after; }
};
struct kept_messages : message_sink {
  std::vector<std::string> lines;
  void message(const char* text) override { lines.emplace_back(text); }
  void capacity_exceeded(int, int) override { lines.emplace_back("capacity"); }
};

struct gpio_power : ::testing::Test {
  headless_session session;
  panel_recorder panels;
  temp_state_home state;
  timed_kernel kernel;
  fake_gpio gpio;
  i2c_bus adapter{kernel.device, i2c_default_address};
  gpio_powered_bus bus{adapter, {"gpiochip0", 17, true}};
  std::vector<unsigned long> calls_at_event;  // the adapter's transfers when each level came

  void SetUp() override {
    set_panel_recorder(&panels);
    set_virtual_clock(true);
    reset_radio_settings();
    new_channel_list();
    kernel.radio_on = false;
    gpio.on_level = [&](bool on) {
      kernel.radio_on = on;
      calls_at_event.push_back(kernel.calls);
    };
    set_gpio_chips(&gpio);
    set_i2c_kernel(&kernel);
    use_radio_bus(&bus);
  }
  void TearDown() override {
    use_radio_bus(nullptr);
    set_i2c_kernel(nullptr);
    set_gpio_chips(nullptr);
    set_virtual_clock(false);
    set_panel_recorder(nullptr);
    reset_radio_settings();
    new_channel_list();
  }
  // A table of 200 channels from a random radio, so that a Write has every block to write.
  void full_table() {
    image_maker maker(77);
    eeprom_image full = maker.full_table();
    kernel.chip.memory = full;
    kernel.radio_on = true;
    quiet_progress p;
    kept_messages m;
    ASSERT_EQ(read_radio(p, m), radio_result::done);
    kernel.chip.memory = sim_radio::empty_image();
    kernel.radio_on = false;
    gpio.events.clear();
    gpio.opens = gpio.closes = 0;
    calls_at_event.clear();
    kernel.calls = 0;
  }
  std::vector<what> kinds() const {
    std::vector<what> k;
    for (const auto& e : gpio.events) k.push_back(e.kind);
    return k;
  }
};

TEST_F(gpio_power, a_write_powers_up_waits_restarts_and_gives_the_line_back) {
  full_table();
  quiet_progress p;
  kept_messages m;
  ASSERT_EQ(write_radio(p, m, "full.rmp"), radio_result::done);
  EXPECT_TRUE(panels.errors.empty()) << panels.errors.front();
  // On at the request and again as the radio is brought up; off and on for the restart.
  ASSERT_EQ(kinds(), (std::vector<what>{what::requested, what::set, what::set, what::set,
                                        what::released}));
  const auto& e = gpio.events;
  EXPECT_TRUE(e[0].on);
  EXPECT_TRUE(e[1].on);
  EXPECT_FALSE(e[2].on);
  EXPECT_TRUE(e[3].on);
  EXPECT_TRUE(e[4].on);  // given back with the radio running its new memory
  EXPECT_TRUE(gpio.active_low);
  EXPECT_EQ(gpio.line, 17u);
  // Nothing went to the radio before it was on and had started; nothing after it went off.
  EXPECT_EQ(calls_at_event[0], 0u);
  EXPECT_GE(kernel.first_call_at, e[1].at + radio_power_up_ms);
  EXPECT_EQ(calls_at_event[2], kernel.calls);
  EXPECT_LE(kernel.last_call_at, e[2].at);
  // The writer's waits: 1 s down, 3 s up, before the line is given back.
  EXPECT_GE(e[3].at, e[2].at + radio_power_down_ms);
  EXPECT_GE(e[4].at, e[3].at + radio_power_up_ms);
  EXPECT_EQ(gpio.opens, 1u);
  EXPECT_EQ(gpio.closes, 1u);
  // Every channel went in: a Read gives the table back.
  const std::vector<std::string> rows = channel_rows();
  new_channel_list();
  ASSERT_EQ(read_radio(p, m), radio_result::done);
  EXPECT_EQ(channel_rows(), rows);
}

TEST_F(gpio_power, read_and_information_leave_the_radio_on) {
  kernel.chip.memory = sim_radio::empty_image();
  for (int c = 0; c < 2; ++c) {
    SCOPED_TRACE(c ? "information" : "read");
    gpio.events.clear();
    quiet_progress p;
    kept_messages m;
    const radio_result r = c ? radio_information(p, m, [] {}) : read_radio(p, m);
    ASSERT_EQ(r, radio_result::done);
    ASSERT_EQ(kinds(), (std::vector<what>{what::requested, what::set, what::released}));
    EXPECT_TRUE(gpio.events[0].on);
    EXPECT_TRUE(gpio.events[2].on);
    EXPECT_GE(gpio.events[2].at, gpio.events[1].at + radio_power_up_ms);
  }
  EXPECT_TRUE(panels.errors.empty());
}

TEST_F(gpio_power, a_write_stopped_half_way_leaves_the_radio_off) {
  full_table();
  quiet_progress p;
  p.stop_after = 20;
  kept_messages m;
  ASSERT_EQ(write_radio(p, m, "full.rmp"), radio_result::interrupted);
  ASSERT_EQ(kinds(), (std::vector<what>{what::requested, what::set, what::set, what::released}));
  EXPECT_FALSE(gpio.events[2].on);
  EXPECT_FALSE(gpio.events[3].on);
  EXPECT_FALSE(kernel.radio_on);
  EXPECT_GE(gpio.events[3].at, gpio.events[2].at + radio_power_down_ms);
  for (const std::string& said : panels.errors)
    EXPECT_EQ(said.find("Switch"), std::string::npos) << said;
}

TEST_F(gpio_power, a_line_that_cannot_be_had_stops_the_command_before_anything_is_sent) {
  struct {
    const char* what;
    void (*arm)(fake_gpio&);
    const char* says;
  } faults[] = {
      {"line held", [](fake_gpio& g) { g.chips["/dev/gpiochip0"].held_by[17] = "gpioset"; },
       "gpiochip0:!17 In Use by Another Program (\"gpioset\")"},
      {"no such line", [](fake_gpio& g) { g.chips["/dev/gpiochip0"].lines = 8; },
       "gpiochip0 Has No Line 17 (It Has Lines 0 to 7)"},
      {"no such chip", [](fake_gpio& g) { g.chips.clear(); },
       "gpiochip0: No Such GPIO Chip (rmp --list-ports Lists Them)"},
      {"no permission", [](fake_gpio& g) { g.chips["/dev/gpiochip0"].denied = true; },
       "/dev/gpiochip0: Permission Denied (Group gpio: adduser "},
  };
  kernel.chip.memory = sim_radio::empty_image();
  for (const auto& f : faults) {
    for (int c = 0; c < 2; ++c) {
      SCOPED_TRACE(std::string(f.what) + (c ? ", write" : ", read"));
      fake_gpio fresh;
      f.arm(fresh);
      set_gpio_chips(&fresh);
      panels.errors.clear();
      kernel.calls = 0;
      const unsigned long opens = kernel.opens, closes = kernel.closes;
      quiet_progress p;
      kept_messages m;
      std::string said;
      const radio_result r = c ? write_radio(p, m, "x.rmp", nullptr, &said) : read_radio(p, m);
      EXPECT_EQ(r, radio_result::no_radio);
      ASSERT_FALSE(panels.errors.empty());
      EXPECT_EQ(panels.errors.front().rfind(f.says, 0), 0u) << panels.errors.front();
      // The history of the write names the line's refusal.
      if (c) {
        EXPECT_EQ(said.rfind(f.says, 0), 0u) << said;
      }
      EXPECT_EQ(kernel.calls, 0u);  // nothing went to the radio
      EXPECT_EQ(kernel.opens - opens, kernel.closes - closes);  // the adapter was given back
      EXPECT_TRUE(fresh.events.empty());
      EXPECT_EQ(fresh.opens, fresh.closes);
      set_gpio_chips(&gpio);
    }
  }
}

TEST_F(gpio_power, an_adapter_that_cannot_be_had_leaves_the_line_alone) {
  kernel.deny_open = true;
  quiet_progress p;
  kept_messages m;
  EXPECT_EQ(read_radio(p, m), radio_result::no_radio);
  EXPECT_EQ(gpio.opens, 0u);
  EXPECT_TRUE(gpio.events.empty());
}

TEST_F(gpio_power, a_line_that_stops_obeying_is_told_once_and_the_radio_decides) {
  full_table();
  // The chip refuses every change after the request: the radio stays on, the Write goes through,
  // and the restart's two refusals are told once.
  gpio.fail_set = ENODEV;
  quiet_progress p;
  kept_messages m;
  EXPECT_EQ(write_radio(p, m, "full.rmp"), radio_result::done);
  ASSERT_EQ(panels.errors.size(), 1u);
  EXPECT_EQ(panels.errors[0].rfind("gpiochip0:!17: Radio Not Switched On (", 0), 0u)
      << panels.errors[0];
  EXPECT_EQ(kinds(), (std::vector<what>{what::requested, what::released}));
  // And a radio that the request could not power: the command finds nobody there.
  gpio.fail_set = ENODEV;
  gpio.events.clear();
  panels.errors.clear();
  gpio.on_level = [&](bool) { kernel.radio_on = false; };
  EXPECT_EQ(read_radio(p, m), radio_result::no_radio);
  ASSERT_FALSE(panels.errors.empty());
  EXPECT_EQ(panels.errors.back(), "The Unit is Not Responding");
}

}  // namespace
