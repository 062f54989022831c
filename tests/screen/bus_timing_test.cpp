// The radio commands against the simulated radio as the EEPROM's datasheet sees them: at either
// bus speed and on a slow or a fast host no timing rule of the bus is broken, and the same
// commands without the link's pauses on a fast host break them, so the check can fail.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "harness.h"
#include "sim_link.h"
#include "model/channel.h"
#include "model/settings.h"
#include "platform/keys.h"
#include "platform/port.h"
#include "radio/commands.h"
#include "radio/eeprom.h"
#include "radio/fastwrite.h"
#include "radio/link.h"
#include "sim/sim.h"

namespace {

const char row_145625[] = "  %3.3d   \xB3 145.6250  \xB3 -00.6000 \xB3 Tone  \xB3 100.0";

struct bus_timing_commands : ::testing::Test {
  headless_session session;
  panel_recorder panels;
  sim_radio radio;

  void SetUp() override {
    set_panel_recorder(&panels);
    set_port_backend(&radio);
    port = 0;
    reset_radio_settings();
    new_channel_list();
    max_channel = 0;
  }
  void TearDown() override {
    set_port_backend(nullptr);
    set_panel_recorder(nullptr);
  }
};

struct command {
  const char* name;
  bool compatible;  // --compatible-write: byte by byte, as the writer always did
  void (*run)(headless_session&);
};
// Each command starts from a blank, saved table, so that a Read has nothing to ask.
void blank_table() {
  new_channel_list();
  is_saved = 1;
}
void write_three_channels(headless_session&) {
  for (int n : {0, 42, 199}) {
    char row[channel_row_size + 8];
    std::snprintf(row, sizeof row, row_145625, n);
    replace_channel(n, row);
  }
  write_all();
}
const command commands[] = {
    {"read", false, [](headless_session&) { read_all(); }},
    {"compatible read", true, [](headless_session&) { read_all(); }},
    {"fast write", false, write_three_channels},
    {"compatible write", true, write_three_channels},
    {"information", false,
     [](headless_session& s) {
       s.keys({keys::enter});
       information();
     }},
};

// Runs one command the way its row says, on an empty radio (so that every Write has pages to
// write).
void run(const command& c, sim_radio& radio, headless_session& session) {
  radio.chip.memory = sim_radio::empty_image();
  blank_table();
  compatible_write = c.compatible;
  c.run(session);
  compatible_write = false;
}

TEST_F(bus_timing_commands, every_command_keeps_the_bus_timing_at_both_speeds_on_any_host) {
  struct speed {
    unsigned khz;
    bus_timing pauses;
  };
  for (const speed& sp : {speed{100, standard_mode_timing}, speed{400, fast_mode_timing}}) {
    scoped_bus_timing paced(sp.pauses);
    ASSERT_TRUE(radio.timing.set_khz(sp.khz));
    for (uint32_t access_ns : {1000u, 200u}) {
      radio.access_ns = access_ns;
      for (const command& c : commands) {
        SCOPED_TRACE(std::to_string(sp.khz) + " kHz, " + std::to_string(access_ns) +
                     " ns per access, " + c.name);
        radio.timing = bus_timing_check{};
        radio.timing.set_khz(sp.khz);
        const unsigned long accesses = radio.data_writes;
        run(c, radio, session);
        EXPECT_TRUE(panels.errors.empty()) << panels.errors.front();
        EXPECT_GT(radio.data_writes - accesses, 1000u) << "the command never reached the bus";
        EXPECT_EQ(radio.timing.total(), 0u) << radio.timing.summary();
      }
    }
  }
  EXPECT_EQ(session.keys_left(), 0u);
}

TEST_F(bus_timing_commands, without_the_pauses_a_fast_host_breaks_the_clock_phases) {
  scoped_bus_timing unpaced(no_pauses);
  radio.access_ns = 200;
  for (unsigned khz : {100u, 400u}) {
    for (const command& c : commands) {
      SCOPED_TRACE(std::to_string(khz) + " kHz, " + c.name);
      radio.timing = bus_timing_check{};
      radio.timing.set_khz(khz);
      const unsigned long accesses = radio.data_writes;
      run(c, radio, session);
      EXPECT_GT(radio.data_writes - accesses, 1000u) << "the command never reached the bus";
      // The bus still works (the simulated chip answers whatever the timing), but the check
      // saw every clock phase too short.
      EXPECT_TRUE(panels.errors.empty()) << panels.errors.front();
      const auto& v = radio.timing.violations;
      EXPECT_GT(v[bus_timing_check::clock_low], 1000u) << radio.timing.summary();
      EXPECT_GT(v[bus_timing_check::clock_high], 1000u) << radio.timing.summary();
      // The host samples SDA in the same instant SCL falls, before the chip's next bit is out.
      EXPECT_GT(v[bus_timing_check::output_valid], 0u) << radio.timing.summary();
    }
  }
}

}  // namespace
