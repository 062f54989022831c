// The bus time of a full Read and a full Write of a 200-channel simulated radio, fast and
// compatible (--compatible-write), at either bus speed, on a host whose port accesses take 1 us (an ISA port) and one where they take 0.2 us (a
// fast PCIe card), all on the virtual clock: the time a command takes minus the writer's waits
// and the write cycles, which are the same at every speed. Then the timing rules the simulated
// EEPROM saw broken, with the pauses and without them.
#include <cstdio>
#include <cstring>
#include <string>

#include "bench_program.h"
#include "model/channel.h"
#include "model/settings.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "radio/commands.h"
#include "radio/fastwrite.h"
#include "radio/link.h"
#include "sim/sim.h"
#include "stdpanel/panels.h"
#include "ui/tcua.h"
#include "ui/window.h"

namespace {

struct run {
  double seconds;           // the command on the virtual clock
  unsigned long violations;  // timing rules the EEPROM saw broken
  std::string summary;
};

struct command {
  const char* name;
  void (*fn)();
  bool compatible;  // --compatible-write
  bool writes;      // a Write starts on an empty radio, a Read on a full one
};

eeprom_image empty_radio, full_radio;

run time_command(sim_radio& radio, const command& c, const bus_timing& pauses, unsigned khz,
                 uint32_t access_ns) {
  radio.chip.memory = c.writes ? empty_radio : full_radio;
  compatible_write = c.compatible;
  set_bus_timing(pauses);
  radio.access_ns = access_ns;
  radio.timing = bus_timing_check{};
  radio.timing.set_khz(khz);
  is_saved = 1;  // Read asks nothing, as on a saved table
  set_virtual_clock(true);
  c.fn();
  compatible_write = false;
  return {double(clock_now_ns()) / 1e9, radio.timing.total(), radio.timing.summary()};
}

}  // namespace

int main() {
  bench_program program;

  panel_recorder panels;  // a failure would show a message; count it instead of waiting
  set_panel_recorder(&panels);
  sim_radio radio;  // empty 200-channel radio, image in memory
  set_port_backend(&radio);
  reset_radio_settings();
  new_channel_list();
  for (int i = 0; i < channel_count; ++i) {
    char row[channel_row_size];
    merge_channel(row, i, "145.62", 3, "-00.60", 1, 2, i % tone_count + 1);
    replace_channel(i, row);
  }
  empty_radio = radio.chip.memory;
  compatible_write = true;
  write_all();
  compatible_write = false;
  full_radio = radio.chip.memory;

  const command commands[] = {{"Read", read_all, false, false},
                              {"Read (compatible)", read_all, true, false},
                              {"Write", write_all, false, true},
                              {"Write (compatible)", write_all, true, true}};
  struct host {
    const char* name;
    uint32_t access_ns;
  } const hosts[] = {{"1 us", 1000}, {"0.2 us", 200}};
  struct speed {
    unsigned khz;
    bus_timing pauses;
  } const speeds[] = {{100, standard_mode_timing}, {400, fast_mode_timing}};

  std::printf("Bus time of a full 200-channel command (virtual clock; the waits and the write\n"
              "cycles taken out), by bus speed and the cost of one port access:\n\n");
  std::printf("  %-18s %-8s %12s %12s %14s %12s\n", "", "access", "100 kHz", "400 kHz",
              "no pauses", "violations");
  bool all_kept = true;
  for (const command& c : commands) {
    // The same command with the bus taking no time at all: only the waits are left.
    const double waits = time_command(radio, c, no_pauses, 100, 0).seconds;
    for (const host& h : hosts) {
      double bus[2];
      unsigned long broken = 0;
      for (int s = 0; s < 2; ++s) {
        const run r = time_command(radio, c, speeds[s].pauses, speeds[s].khz, h.access_ns);
        bus[s] = r.seconds - waits;
        broken += r.violations;
      }
      all_kept = all_kept && broken == 0;
      const run unpaced = time_command(radio, c, no_pauses, 100, h.access_ns);
      std::printf("  %-18s %-8s %10.3f s %10.3f s %12.3f s %12lu\n", c.name, h.name, bus[0], bus[1],
                  unpaced.seconds - waits, broken);
    }
    std::printf("  %-18s waits and write cycles: %.3f s\n", c.name, waits);
  }
  std::printf("\n  violations: rules broken with the pauses, at either speed (%s)\n",
              all_kept ? "none" : "SOME");

  std::printf("\nWithout the pauses (the bus as fast as the port goes), rules the EEPROM saw broken"
              " in a full compatible Write:\n");
  for (const host& h : hosts)
    for (const speed& sp : speeds) {
      const run r = time_command(radio, commands[3], no_pauses, sp.khz, h.access_ns);
      std::printf("  %-6s per access, %u kHz rules: %lu  (%s)\n", h.name, sp.khz, r.violations,
                  r.summary.empty() ? "none" : r.summary.c_str());
    }

  set_bus_timing(standard_mode_timing);
  set_port_backend(nullptr);
  set_panel_recorder(nullptr);
  set_screen_backend(nullptr);
  if (!panels.errors.empty()) {
    std::printf("a command failed: %s\n", panels.errors.front().c_str());
    return 1;
  }
  return all_kept ? 0 : 1;
}
