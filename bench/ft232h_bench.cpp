// A full fast Write of 200 channels into an empty radio through the emulated FT232H, 1 ms per USB
// round trip, at 100 and 400 kHz: the round trips it makes and how long it takes on the virtual
// clock (the bus's bits at the speed the divisor gives, the write cycles waited inside the
// streams, the round trips), the page writes apart from the backup read before them; and the
// same Write with --compatible-write, byte by byte, for comparison. The standard mode's bits run
// at 83 kHz: in three-phase clocking the clock is high a third of a bit, and it must stay high
// 4 us.
#include <cstdio>

#include "bench_program.h"
#include "model/channel.h"
#include "model/settings.h"
#include "platform/clock.h"
#include "platform/ftdi.h"
#include "radio/bus.h"
#include "radio/commands.h"
#include "radio/fastwrite.h"
#include "radio/ft232h_bus.h"
#include "sim/ft232h_emu.h"
#include "sim/sim.h"
#include "stdpanel/panels.h"

namespace {

// Marks where the page writes begin: the backup has been read by then.
struct pages_begin : progress_sink {
  const ft232h_emu& emu;
  uint64_t at_us = 0;
  unsigned long at_round_trip = 0;
  bool seen = false;
  explicit pages_begin(const ft232h_emu& e) : emu(e) {}
  void phase(radio_phase p) override {
    if (seen || (p != radio_phase::blocks && p != radio_phase::writing)) return;
    seen = true;
    at_us = clock_now_us();
    at_round_trip = emu.round_trips;
  }
  void done(int, int) override {}
};
struct silent : message_sink {
  void message(const char*) override {}
  void capacity_exceeded(int, int) override {}
};

void write_through(unsigned khz, bool compatible) {
  fill_radio_table();
  ft232h_emu emu;
  emu.chip.memory = sim_radio::empty_image();
  emu.round_trip_us = 1000;
  ft232h_bus bus({"ft232h", 0x0403, 0x6014, 1, 2, "1-1", ""}, khz);
  set_ftdi_device(&emu);
  use_radio_bus(&bus);
  compatible_write = compatible;
  set_virtual_clock(true);  // from 0
  pages_begin progress(emu);
  silent messages;
  const radio_result r = write_radio(progress, messages, "bench.rmp");
  const uint64_t end_us = clock_now_us();
  std::printf("FT232H at %u kHz%s, 1 ms per round trip, 200 channels into an empty radio:%s\n",
              khz, compatible ? ", --compatible-write" : "",
              r == radio_result::done ? "" : "  FAILED");
  std::printf("  page writes   %7.3f s  %5lu round trips\n",
              double(end_us - progress.at_us) / 1e6, emu.round_trips - progress.at_round_trip);
  std::printf("  whole Write   %7.3f s  %5lu round trips (the backup read included)\n",
              double(end_us) / 1e6, emu.round_trips);
  if (emu.contentions || emu.hold_violations)
    std::printf("  %lu contentions, %lu hold violations\n", emu.contentions, emu.hold_violations);
  compatible_write = false;
  use_radio_bus(nullptr);
  set_ftdi_device(nullptr);
  set_virtual_clock(false);
}

}  // namespace

int main() {
  bench_program program;
  panel_recorder panels;
  set_panel_recorder(&panels);
  for (unsigned khz : {100u, 400u}) write_through(khz, false);
  write_through(100, true);
  set_panel_recorder(nullptr);
  return 0;
}
