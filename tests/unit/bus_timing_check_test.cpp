// The simulated EEPROM's check of the bus timing: a stretch of bus in which every phase lasts
// exactly its least time passes, and each phase made one nanosecond shorter is counted as its
// own kind and as nothing else.
#include "sim/bus_timing_check.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "sim/sim.h"
#include "temp_dir.h"

namespace {

using kind = bus_timing_check::kind;

// The phases of one stretch of bus, in ns.
struct durations {
  uint64_t clock_low, clock_high, start_setup, start_hold, stop_setup, bus_free, data_setup,
      output_valid;
};
constexpr durations standard{4700, 4000, 4700, 4000, 4000, 4700, 250, 3500};
constexpr durations fast{1300, 600, 600, 600, 600, 1300, 100, 900};

// A data bit, a stop, a start, a data bit, a repeated start, a bit read and one more clock
// pulse, each gap one of the durations; returns the check that saw it.
bus_timing_check play(unsigned khz, const durations& d, bool powered = true) {
  bus_timing_check c;
  EXPECT_TRUE(c.set_khz(khz));
  uint64_t t = 0;
  bool scl = true, sda = true;
  auto after = [&](uint64_t gap) { t += gap; };
  auto set_scl = [&](bool v) { c.lines(scl = v, sda, powered, t); };
  auto set_sda = [&](bool v) { c.lines(scl, sda = v, powered, t); };
  c.lines(scl, sda, powered, t);  // the lines as they were
  after(1000), set_scl(false);
  after(d.clock_low - d.data_setup), set_sda(false);
  after(d.data_setup), set_scl(true);
  after(d.stop_setup), set_sda(true);  // stop
  after(d.bus_free), set_sda(false);   // start
  after(d.start_hold), set_scl(false);
  after(d.clock_low - d.data_setup), set_sda(true);
  after(d.data_setup), set_scl(true);
  after(d.start_setup), set_sda(false);  // repeated start
  after(d.start_hold), set_scl(false);
  after(d.output_valid), c.sample(powered, t);
  after(d.clock_low - d.output_valid), set_scl(true);
  after(d.clock_high), set_scl(false);
  return c;
}

TEST(bus_timing_check, each_phase_one_nanosecond_short_is_counted_as_its_own_kind) {
  struct row {
    const char* phase;
    uint64_t durations::*shortened;
    kind counted;
    unsigned long times;  // how often the stretch has that phase
  };
  const row rows[] = {
      {"clock low", &durations::clock_low, kind::clock_low, 3},
      {"clock high", &durations::clock_high, kind::clock_high, 1},
      {"start set-up", &durations::start_setup, kind::start_setup, 1},
      {"start hold", &durations::start_hold, kind::start_hold, 2},
      {"stop set-up", &durations::stop_setup, kind::stop_setup, 1},
      {"bus free", &durations::bus_free, kind::bus_free, 1},
      {"data set-up", &durations::data_setup, kind::data_setup, 2},
      {"output valid", &durations::output_valid, kind::output_valid, 1},
  };
  const std::pair<unsigned, durations> speeds[] = {{100, standard}, {400, fast}};
  for (const auto& [khz, least] : speeds) {
    SCOPED_TRACE(std::to_string(khz) + " kHz");
    const bus_timing_check exact = play(khz, least);
    EXPECT_EQ(exact.total(), 0u) << exact.summary();
    for (const row& r : rows) {
      SCOPED_TRACE(r.phase);
      durations d = least;
      d.*r.shortened -= 1;
      const bus_timing_check c = play(khz, d);
      std::array<unsigned long, bus_timing_check::kinds> expected{};
      expected[r.counted] = r.times;
      EXPECT_EQ(c.violations, expected) << c.summary();
      EXPECT_EQ(c.summary(), std::string(r.phase) + " " + std::to_string(r.times));
    }
  }
}

TEST(bus_timing_check, the_fast_bus_is_held_to_its_own_times_and_the_standard_bus_to_longer_ones) {
  // The fast bus's least times pass at 400 kHz and break every rule of 100 kHz.
  EXPECT_EQ(play(400, fast).total(), 0u);
  const bus_timing_check c = play(100, fast);
  for (int k = 0; k < bus_timing_check::kinds; ++k)
    EXPECT_GT(c.violations[k], 0u) << bus_timing_check::name(kind(k));
}

TEST(bus_timing_check, an_unpowered_chip_counts_nothing) {
  const durations none{0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(play(100, none, false).total(), 0u);
  EXPECT_GT(play(100, none, true).total(), 0u);  // the same stretch with power breaks the rules
}

TEST(bus_timing_check, only_the_two_bus_speeds_are_taken) {
  bus_timing_check c;
  EXPECT_EQ(c.khz(), 100u);
  for (unsigned khz : {0u, 99u, 101u, 200u, 1000u}) {
    EXPECT_FALSE(c.set_khz(khz)) << khz;
    EXPECT_EQ(c.khz(), 100u) << khz;
  }
  EXPECT_TRUE(c.set_khz(400));
  EXPECT_EQ(c.khz(), 400u);
  EXPECT_FALSE(c.set_khz(200));
  EXPECT_EQ(c.khz(), 400u);
}

TEST(bus_timing_check, a_clock_that_went_back_is_not_taken_for_a_short_phase) {
  bus_timing_check c;
  c.lines(true, true, true, 50000);
  c.lines(false, true, true, 60000);
  // The clock started again from 0: the next edge lies before the last one.
  c.lines(true, true, true, 10);
  c.lines(false, true, true, 10 + 4000);
  EXPECT_EQ(c.total(), 0u) << c.summary();
}

TEST(bus_timing_check, the_program_hears_of_broken_timing_and_of_a_trace_cut_short_at_the_end) {
  temp_dir dir{"rmp-timing"};
  const std::string image = (dir.path / "radio.img").string();
  struct row {
    const char* name;
    bool broken_timing, full_trace;
    std::vector<std::string> notes;
  };
  const row rows[] = {
      {"all well", false, false, {}},
      {"timing", true, false,
       {"the simulated EEPROM saw the 400 kHz bus timing broken: clock low 1, start hold 1"}},
      {"trace", false, true, {"the bus trace /dev/full could not be written completely"}},
      {"both", true, true,
       {"the bus trace /dev/full could not be written completely",
        "the simulated EEPROM saw the 400 kHz bus timing broken: clock low 1, start hold 1"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    std::string error;
    ASSERT_TRUE(sim_open(image, error)) << error;
    sim_radio& sim = *sim_instance();
    ASSERT_TRUE(sim.timing.set_khz(400));
    if (r.full_trace) {
      ASSERT_TRUE(sim.trace.open("/dev/full", error)) << error;
      // More than the file's buffer, so that the writes reach the device and fail.
      for (uint64_t t = 0; t < 20000; ++t) sim.trace.record(t * 1000, t & 1, true, true, true);
    }
    // A start, held too briefly, then a clock low phase too short.
    sim.timing.lines(true, true, true, 0);
    sim.timing.lines(true, false, true, 10000);
    const uint64_t fall = 10000 + (r.broken_timing ? 599 : 600);
    sim.timing.lines(false, false, true, fall);
    sim.timing.lines(true, false, true, fall + (r.broken_timing ? 1299 : 1300));
    EXPECT_EQ(sim_close(), r.notes);
    EXPECT_EQ(sim_instance(), nullptr);
  }
}

}  // namespace
