// A full fast Write of 200 channels into an empty radio through the emulated CH341A, 1 ms per USB
// round trip, at 100 and 400 kHz: the exchanges it makes and how long it takes on the virtual
// clock (the bus's bits at the chip's speed, the waits inside the streams, the round trips),
// the page writes apart from the backup read before them. The goal for the page writes at
// 100 kHz: at most 1.0 s (the chip's floor, its write cycles and bits, is about 0.85 s).
#include <cstdio>

#include "bench_program.h"
#include "model/channel.h"
#include "model/settings.h"
#include "platform/clock.h"
#include "platform/usb.h"
#include "radio/bus.h"
#include "radio/ch341a_bus.h"
#include "radio/commands.h"
#include "sim/ch341a_emu.h"
#include "sim/sim.h"
#include "stdpanel/panels.h"

namespace {

struct timed_progress : progress_sink {
  ch341a_emu* emu = nullptr;
  uint64_t writing_from_us = 0;
  unsigned long writing_from_exchange = 0;
  void phase(radio_phase p) override {
    if ((p == radio_phase::blocks || p == radio_phase::writing) && !writing_from_us) {
      writing_from_us = clock_now_us();
      writing_from_exchange = emu->exchanges;
    }
  }
  void done(int, int) override {}
};
struct no_messages : message_sink {
  void message(const char*) override {}
  void capacity_exceeded(int, int) override {}
};

}  // namespace

int main() {
  bench_program program;
  panel_recorder panels;
  set_panel_recorder(&panels);
  for (unsigned khz : {100u, 400u}) {
    reset_radio_settings();
    new_channel_list();
    for (int n = 0; n < channel_count; ++n) {
      char row[channel_row_size];
      merge_channel(row, n, "145.62", 3, "-00.60", 1, 2, n % tone_count + 1);
      replace_channel(n, row);
    }
    ch341a_emu emu;
    emu.chip.memory = sim_radio::empty_image();
    emu.latency_us = 1000;
    ch341a_bus bus(emu.self, khz);
    set_usb_library(&emu);
    use_radio_bus(&bus);
    set_virtual_clock(true);  // from 0
    timed_progress progress;
    progress.emu = &emu;
    no_messages messages;
    const radio_result r = write_radio(progress, messages, "bench.rmp");
    const double all_s = double(clock_now_us()) / 1e6;
    const double pages_s = double(clock_now_us() - progress.writing_from_us) / 1e6;
    std::printf("CH341A at %u kHz, 1 ms per round trip, 200 channels into an empty radio:%s\n", khz,
                r == radio_result::done ? "" : "  FAILED");
    std::printf("  page writes   %6.3f s  %4lu round trips\n", pages_s,
                emu.exchanges - progress.writing_from_exchange);
    std::printf("  whole Write   %6.3f s  %4lu round trips (the backup read included)\n", all_s,
                emu.exchanges);
    if (emu.protocol_errors) std::printf("  %lu protocol errors\n", emu.protocol_errors);
    use_radio_bus(nullptr);
    set_usb_library(nullptr);
    set_virtual_clock(false);
  }
  set_panel_recorder(nullptr);
  return 0;
}
