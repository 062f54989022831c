// Fast Write against the compatible Write on the simulated radio, side by side: how long a real
// radio would take, counted as the waits the program makes (on the virtual clock) plus one
// microsecond for every port register access, for
//  - a full Write of a 200-channel radio that holds nothing yet,
//  - a Write that changes five channels of a full radio,
// with the floor no Write can go below (the radio's power-up and restart) beside them; a restore
// by pages against one byte by byte; the
// backup every Write starts with, read as one sequential read against a random read per byte (as
// it was read before); and the port accesses per byte of a sequential read against a random read.
#include <cstdio>
#include <cstring>

#include "bench_program.h"
#include "model/channel.h"
#include "model/settings.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "radio/backup.h"
#include "radio/commands.h"
#include "radio/dtmfcode.h"
#include "radio/eeprom.h"
#include "radio/fastwrite.h"
#include "radio/link.h"
#include "radio/seqread.h"
#include "sim/sim.h"
#include "stdpanel/panels.h"
#include "ui/tcua.h"
#include "ui/window.h"

namespace {

constexpr double us_per_access = 1.0;  // one ISA I/O cycle, about a microsecond

struct run_figures {
  double waits_s = 0;           // the program's waits, virtual clock
  unsigned long accesses = 0;   // port register accesses
  unsigned long committed = 0;  // bytes the EEPROM stored
  bool ok = false;
  double total_s() const { return waits_s + double(accesses) * us_per_access / 1e6; }
};

unsigned long accesses(const sim_radio& r) { return r.data_writes + r.data_reads + r.status_reads; }

// One Write command into a radio holding `start`.
run_figures write_once(const std::array<uint8_t, eeprom_24c16::size>& start, bool compatible,
                       panel_recorder& panels) {
  sim_radio radio;
  radio.chip.memory = start;
  // The virtual clock counts the waits alone; the port accesses are priced on top.
  radio.access_ns = 0;
  set_bus_timing(no_pauses);
  set_port_backend(&radio);
  compatible_write = compatible;
  panels.errors.clear();
  set_virtual_clock(true);  // from 0
  radio.reset_counts();
  write_all();
  run_figures f;
  f.waits_s = double(clock_now_us()) / 1e6;
  f.accesses = accesses(radio);
  f.committed = radio.chip.writes;
  f.ok = panels.errors.empty();
  set_port_backend(nullptr);
  return f;
}

void fill_table(int first, int step, const char* frequency) {
  for (int n = first; n < channel_count; n += step) {
    char row[channel_row_size];
    merge_channel(row, n, frequency, 3, "-00.60", 1, 2, n % tone_count + 1);
    replace_channel(n, row);
  }
}

void compare(const char* what, const std::array<uint8_t, eeprom_24c16::size>& start,
             double goal, double floor_s, panel_recorder& panels) {
  const run_figures compatible = write_once(start, true, panels);
  const run_figures fast = write_once(start, false, panels);
  const double ratio = fast.total_s() / compatible.total_s();
  std::printf("%s\n", what);
  std::printf("  %-11s %7.2f s  (waits %6.2f s, %7lu port accesses, %4lu bytes stored)%s\n",
              "compatible", compatible.total_s(), compatible.waits_s, compatible.accesses,
              compatible.committed, compatible.ok ? "" : "  FAILED");
  std::printf("  %-11s %7.2f s  (waits %6.2f s, %7lu port accesses, %4lu bytes stored)%s\n", "fast",
              fast.total_s(), fast.waits_s, fast.accesses, fast.committed,
              fast.ok ? "" : "  FAILED");
  std::printf("  floor       %7.2f s  fast - floor %.2f s\n", floor_s, fast.total_s() - floor_s);
  std::printf("  ratio fast / compatible  %.3f   (goal at most %.2f: %s)\n\n", ratio, goal,
              ratio <= goal ? "met" : "NOT MET");
}

// The whole EEPROM read once for a backup, priced as a Write is: one random read per byte (how
// the backup was read before) or read_image (one sequential read and the poll after it).
run_figures backup_once(bool bytewise) {
  sim_radio radio;
  radio.access_ns = 0;
  set_bus_timing(no_pauses);
  set_port_backend(&radio);
  run_figures f;
  if (set_port()) {
    init();
    xwr_on();
    set_virtual_clock(true);
    radio.reset_counts();
    eeprom_image image{};
    struct : progress_sink {
      void phase(radio_phase) override {}
      void done(int, int) override {}
    } quiet;
    f.ok = bytewise ? block_read(image.data(), 0, unsigned(image.size())) == 1
                    : read_image(image, quiet) == image_read::done;
    f.ok = f.ok && image == radio.chip.memory;
    f.waits_s = double(clock_now_us()) / 1e6;
    f.accesses = accesses(radio);
    release_port();
  }
  set_port_backend(nullptr);
  return f;
}

// A restore of `image` into a radio holding `start`, priced as a Write is.
run_figures restore_once(const std::array<uint8_t, eeprom_24c16::size>& start,
                         const std::array<uint8_t, eeprom_24c16::size>& image, bool compatible) {
  sim_radio radio;
  radio.chip.memory = start;
  radio.access_ns = 0;
  set_bus_timing(no_pauses);
  set_port_backend(&radio);
  compatible_write = compatible;
  set_virtual_clock(true);
  radio.reset_counts();
  struct : progress_sink {
    void phase(radio_phase) override {}
    void done(int, int) override {}
  } quiet;
  struct : message_sink {
    bool said = false;
    void message(const char*) override { said = true; }
    void capacity_exceeded(int, int) override { said = true; }
  } messages;
  run_figures f;
  f.ok = restore_radio(eeprom_image(image), quiet, messages, "bench.img") == radio_result::done &&
         !messages.said && radio.chip.memory == image;
  f.waits_s = double(clock_now_us()) / 1e6;
  f.accesses = accesses(radio);
  f.committed = radio.chip.writes;
  set_port_backend(nullptr);
  return f;
}

void compare_restore(const char* what, const std::array<uint8_t, eeprom_24c16::size>& start,
                     const std::array<uint8_t, eeprom_24c16::size>& image) {
  const run_figures compatible = restore_once(start, image, true);
  const run_figures fast = restore_once(start, image, false);
  std::printf("%s\n", what);
  for (const auto& [name, f] : {std::pair<const char*, const run_figures&>{"compatible", compatible},
                                {"fast", fast}})
    std::printf("  %-11s %7.2f s  (waits %6.2f s, %7lu port accesses, %4lu bytes stored)%s\n",
                name, f.total_s(), f.waits_s, f.accesses, f.committed, f.ok ? "" : "  FAILED");
  std::printf("  ratio fast / compatible  %.3f\n\n", fast.total_s() / compatible.total_s());
}

}  // namespace

int main() {
  bench_program program;
  panel_recorder panels;  // a failure would show a message; it is reported instead
  set_panel_recorder(&panels);
  printer_port = 1;
  reset_radio_settings();

  // The floor: every Write powers the radio up (xwr off, power on, xwr on) and, once complete,
  // restarts it (xwr off, power off, power on).
  const double floor_s = (100 + 3000 + 100 + 100 + 1000 + 3000) / 1000.0;
  std::printf("Write of the simulated radio, %.0f us per port access, waits on the virtual clock\n"
              "(floor: power-up 3.20 s + restart 4.10 s = %.2f s)\n\n",
              us_per_access, floor_s);

  const auto empty = sim_radio::empty_image();
  new_channel_list();
  fill_table(0, 1, "145.62");
  compare("Full write of a 200-channel radio that holds no channels:", empty, 0.32, floor_s,
          panels);

  // A full radio: the table above written into it; then five channels changed.
  sim_radio full;
  full.chip.memory = empty;
  set_port_backend(&full);
  compatible_write = false;
  write_all();
  set_port_backend(nullptr);
  const auto full_image = full.chip.memory;
  for (int n : {3, 40, 41, 120, 199}) {
    char row[channel_row_size];
    merge_channel(row, n, "151.37", 2, "+01.00", 1, 3, 5);
    replace_channel(n, row);
  }
  compare("Five channels changed on a full 200-channel radio:", full_image, 0.29, floor_s, panels);

  // The restore of the full radio's image into an empty one (every channel block differs), and
  // back.
  compare_restore("Restore of the full radio's image into an empty 200-channel radio:", empty,
                  full_image);
  compare_restore("Restore of an empty radio's image into the full one:", full_image, empty);

  const run_figures bytewise = backup_once(true), sequential = backup_once(false);
  const double backup_ratio = sequential.total_s() / bytewise.total_s();
  std::printf("The backup alone (the whole EEPROM read before a Write):\n");
  std::printf("  %-12s %7.3f s  (%7lu port accesses)%s\n", "byte by byte", bytewise.total_s(),
              bytewise.accesses, bytewise.ok ? "" : "  FAILED");
  std::printf("  %-12s %7.3f s  (%7lu port accesses)%s\n", "sequential", sequential.total_s(),
              sequential.accesses, sequential.ok ? "" : "  FAILED");
  std::printf("  ratio sequential / byte by byte  %.3f   (goal at most 0.35: %s)\n\n", backup_ratio,
              backup_ratio <= 0.35 ? "met" : "NOT MET");

  // Port accesses per byte read.
  sim_radio radio;
  set_port_backend(&radio);
  if (!set_port()) return 1;
  init();
  xwr_on();
  static uint8_t buf[1600];
  radio.reset_counts();
  block_read(buf, 176, 1);
  const unsigned long random_one = accesses(radio);
  radio.reset_counts();
  sequential_read(buf, 176, sizeof buf);
  const unsigned long sequential_all = accesses(radio);
  radio.reset_counts();
  sequential_read(buf, 176, channel_block_size);
  const unsigned long sequential_block = accesses(radio);
  release_port();
  set_port_backend(nullptr);
  std::printf("Port accesses per byte read:\n");
  std::printf("  random read                          %6.1f\n", double(random_one));
  std::printf("  sequential read of 1600 bytes        %6.1f  (%lu in all)\n",
              double(sequential_all) / sizeof buf, sequential_all);
  std::printf("  sequential read of one channel block %6.1f  (%lu for 8 bytes)\n",
              double(sequential_block) / channel_block_size, sequential_block);

  set_panel_recorder(nullptr);
  set_screen_backend(nullptr);
  return 0;
}
