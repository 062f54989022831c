// A full Read and a full Write of a 200-channel simulated radio: how long the program's own bus
// work takes (every wait runs on the virtual clock, so only the bit-banging through the port
// seam, the simulated EEPROM and the progress drawing are timed), and how long the same command
// waits on a real radio. Also: what the backup every Write takes first adds to it, and how long
// rmp --verify of a 200-channel radio takes.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/batch.h"
#include "app/options.h"
#include "files/chanfile.h"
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

// Times the backup stage of a Write: from its start to the first information block.
struct backup_timer : progress_sink {
  const sim_radio& radio;
  explicit backup_timer(const sim_radio& r) : radio(r) {}
  std::chrono::steady_clock::time_point started, ended;
  uint64_t started_ms = 0, ended_ms = 0;
  unsigned long started_accesses = 0, ended_accesses = 0;
  unsigned long accesses() const { return radio.data_writes + radio.data_reads + radio.status_reads; }
  void phase(radio_phase p) override {
    if (p == radio_phase::backup) {
      started = std::chrono::steady_clock::now();
      started_ms = clock_now_ms();
      started_accesses = accesses();
    } else if (p == radio_phase::blocks) {
      ended = std::chrono::steady_clock::now();
      ended_ms = clock_now_ms();
      ended_accesses = accesses();
    }
  }
  void done(int, int) override {}
};
struct no_messages : message_sink {
  std::string first;
  void message(const char* text) override {
    if (first.empty()) first = text;
  }
  void capacity_exceeded(int, int) override { message("capacity"); }
};

void report(const char* name, const figures& f) {
  std::printf("%-6s 200 channels: %8.2f ms median (min %.2f), %6.1f us per channel; "
              "%lu port accesses; waits on a real radio %.2f s\n",
              name, f.median_ms, f.min_ms, f.median_ms * 1000.0 / 200.0, f.accesses,
              double(f.waited_ms) / 1000.0);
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

  // The backup inside a full Write: bus work (wall time, waits on the virtual clock) and the waits
  // it adds on a real radio.
  std::vector<double> backup_ms;
  uint64_t backup_waits = 0, write_waits = 0;
  unsigned long backup_accesses = 0;
  no_messages quiet;
  for (int i = 0; i < runs; ++i) {
    backup_timer t(radio);
    set_virtual_clock(true);
    write_radio(t, quiet, "bench");
    write_waits = clock_now_ms();
    backup_ms.push_back(std::chrono::duration<double, std::milli>(t.ended - t.started).count());
    backup_waits = t.ended_ms - t.started_ms;
    backup_accesses = t.ended_accesses - t.started_accesses;
  }
  std::sort(backup_ms.begin(), backup_ms.end());

  // rmp --verify of the radio against the file of its own table.
  const std::string file = (program.state / "bench.rmp").string();
  save_it(file.c_str());
  set_panel_recorder(nullptr);
  std::vector<double> verify_ms;
  uint64_t verify_waits = 0;
  int verify_status = 0;
  for (int i = 0; i < runs; ++i) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    options o;
    o.command = batch_command::verify;
    o.command_file = file;
    o.quiet = true;
    batch_streams io{out, err, nullptr, false, nullptr};
    set_virtual_clock(true);
    auto t0 = std::chrono::steady_clock::now();
    verify_status = run_batch(o, io);
    auto t1 = std::chrono::steady_clock::now();
    verify_waits = clock_now_ms();
    verify_ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    std::fclose(out);
    std::fclose(err);
  }
  std::sort(verify_ms.begin(), verify_ms.end());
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
  if (!quiet.first.empty() || verify_status != 0) {
    std::printf("a command failed: %s (verify status %d)\n", quiet.first.c_str(), verify_status);
    return 1;
  }
  report("Read", r);
  report("Write", w);
  std::printf("Backup before a Write: %.2f ms median (min %.2f) of bus work and storing the image; "
              "%lu port accesses; waits on a real radio %.2f s of the Write's %.2f s\n",
              backup_ms[backup_ms.size() / 2], backup_ms.front(), backup_accesses,
              double(backup_waits) / 1000.0, double(write_waits) / 1000.0);
  std::printf("--verify of a 200-channel radio: %.2f ms median (min %.2f) of bus work; "
              "%.2f s on a real radio\n",
              verify_ms[verify_ms.size() / 2], verify_ms.front(), double(verify_waits) / 1000.0);
  return 0;
}
