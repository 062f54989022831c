// A full Read and a full Write of a 200-channel simulated radio: how long the program's own bus
// work takes (every wait runs on the virtual clock, so only the bit-banging through the port
// seam, the simulated EEPROM and the progress drawing are timed), and how long the same command
// waits on a real radio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

struct figures {
  double median_ms = 0, min_ms = 0;
  uint64_t waited_ms = 0;         // virtual clock: the waits a real radio imposes
  unsigned long accesses = 0;     // port register accesses of one command
};

figures measure(sim_radio& radio, void (*command)(), int runs) {
  std::vector<double> times;
  figures f;
  for (int i = 0; i < runs; ++i) {
    radio.reset_counts();
    is_saved = 1;  // Read asks nothing, as on a saved table
    set_virtual_clock(true);
    auto t0 = std::chrono::steady_clock::now();
    command();
    auto t1 = std::chrono::steady_clock::now();
    times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    f.waited_ms = clock_now_ms();
    f.accesses = radio.data_writes + radio.data_reads + radio.status_reads;
  }
  std::sort(times.begin(), times.end());
  f.median_ms = times[times.size() / 2];
  f.min_ms = times.front();
  return f;
}

void report(const char* name, const figures& f) {
  std::printf("%-6s 200 channels: %8.2f ms median (min %.2f), %6.1f us per channel; "
              "%lu port accesses; waits on a real radio %.2f s\n",
              name, f.median_ms, f.min_ms, f.median_ms * 1000.0 / 200.0, f.accesses,
              double(f.waited_ms) / 1000.0);
}

}  // namespace

int main() {
  headless_backend screen_keys;
  set_screen_backend(&screen_keys);
  set_virtual_clock(true);
  set_speaker_bell(false);
  std::memset(video_buffer, 0, sizeof video_buffer);
  init_tcua(0, 0);
  exploding_boxes = 0;

  panel_recorder panels;  // a failure would show a message; count it instead of waiting
  set_panel_recorder(&panels);
  sim_radio radio;  // empty 200-channel radio, image in memory
  set_port_backend(&radio);
  reset_radio_settings();
  new_channel_list();

  // A table with every channel in use, so Write encodes and Read decodes 200 blocks.
  for (int i = 0; i < channel_count; ++i) {
    char row[channel_row_size];
    merge_channel(row, i, i % 2 ? "145.62" : "130.00", i % 2 ? 3 : 1, i % 2 ? "-00.60" : " 00.00",
                  1, i % 3 + 1, i % tone_count + 1);
    replace_channel(i, row);
  }
  is_saved = 1;

  // The byte-by-byte transfers, so that every run writes the whole table again (a fast Write
  // into a radio that already holds it writes nothing); bench/fastwrite_bench compares the two.
  compatible_write = true;
  const std::vector<std::string> written(channel_list, channel_list + channel_count);
  const int runs = 15;
  figures w = measure(radio, write_all, runs);
  figures r = measure(radio, read_all, runs);
  const bool same = std::equal(written.begin(), written.end(), channel_list);
  set_port_backend(nullptr);
  set_panel_recorder(nullptr);
  set_screen_backend(nullptr);

  if (!panels.errors.empty()) {
    std::printf("a command failed: %s\n", panels.errors.front().c_str());
    return 1;
  }
  if (!same) {
    std::printf("Read did not bring back the table Write put in\n");
    return 1;
  }
  report("Read", r);
  report("Write", w);
  return 0;
}
