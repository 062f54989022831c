// The radio commands through a kernel I2C adapter, on the double of i2c-dev over the simulated
// 24C16: how long a real adapter would take at 100 and 400 kHz, counted as the bus's bits at
// that speed plus the program's waits (the write cycles, the polls) on the virtual clock, and how
// many I2C_RDWR calls each command makes. No power-up or restart waits: the radio is switched by
// hand. A real USB adapter adds its own time per call (about 1 ms per round trip for a full-speed
// USB bridge), shown as a second figure.
#include <cstdio>

#include "bench_program.h"
#include "model/channel.h"
#include "model/settings.h"
#include "platform/clock.h"
#include "platform/i2c.h"
#include "radio/bus.h"
#include "radio/commands.h"
#include "radio/fastwrite.h"
#include "radio/i2c_bus.h"
#include "sim/sim.h"
#include "sim/sim_i2c.h"
#include "stdpanel/panels.h"

namespace {

constexpr double usb_round_trip_s = 0.001;

struct figures {
  double bus_s = 0;
  unsigned long calls = 0;
  bool ok = false;
};

figures run(void (*command)(), const eeprom_image& start, unsigned khz, bool compatible,
            panel_recorder& panels) {
  fill_radio_table();  // a Read before has replaced it
  sim_i2c_kernel kernel;
  kernel.khz = khz;
  kernel.chip.memory = start;
  i2c_bus bus(kernel.device, i2c_default_address);
  set_i2c_kernel(&kernel);
  use_radio_bus(&bus);
  compatible_write = compatible;
  panels.errors.clear();
  set_virtual_clock(true);  // from 0
  command();
  figures f;
  f.bus_s = double(clock_now_us()) / 1e6;
  f.calls = kernel.calls;
  // The adapter asks for the radio to be switched off and on after a Write: not a failure.
  f.ok = true;
  for (const std::string& e : panels.errors)
    if (e.find("Switch the Radio") == std::string::npos) f.ok = false;
  use_radio_bus(nullptr);
  set_i2c_kernel(nullptr);
  compatible_write = false;
  return f;
}


void show(const char* what, const figures& f) {
  std::printf("  %-34s %6.3f s  %5lu calls  with 1 ms per call %6.2f s%s\n", what, f.bus_s, f.calls,
              f.bus_s + double(f.calls) * usb_round_trip_s, f.ok ? "" : "  FAILED");
}

}  // namespace

int main() {
  bench_program program;
  panel_recorder panels;
  set_panel_recorder(&panels);
  const eeprom_image empty = sim_radio::empty_image();
  for (unsigned khz : {100u, 400u}) {
    std::printf("A 200-channel radio that holds no channels, the adapter at %u kHz:\n", khz);
    show("Write (backup included)", run(write_all, empty, khz, false, panels));
    show("Write, --compatible-write", run(write_all, empty, khz, true, panels));
    show("Read", run(read_all, empty, khz, false, panels));
    show("Read, --compatible-write", run(read_all, empty, khz, true, panels));
    std::printf("\n");
  }
  set_panel_recorder(nullptr);
  return 0;
}
