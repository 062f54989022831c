// Radio link figures, measured on the simulated radio:
//  - port accesses per EEPROM byte read and per byte written and verified, against the least the
//    bus sequences need (each line change is one read and one write of the data register);
//  - the time a real radio takes for a full 200-channel write, the waits counted on the virtual
//    clock and each port access at an assumed ISA I/O cycle.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "model/channel.h"
#include "model/settings.h"
#include "platform/clock.h"
#include "radio/dtmfcode.h"
#include "radio/eeprom.h"
#include "radio/link.h"
#include "sim/sim.h"
#include "stdpanel/panels.h"

namespace {

// Line changes and status reads of each bus sequence of the link.
struct cost {
  unsigned steps;   // line changes: one data read and one data write each
  unsigned status;  // status register reads
  constexpr cost operator+(cost o) const { return {steps + o.steps, status + o.status}; }
  constexpr cost operator*(unsigned n) const { return {steps * n, status * n}; }
};
constexpr cost start_cost{4, 0}, stop_cost{4, 0}, clock_cost{3, 0}, isack_cost{3, 1};
constexpr cost send_cost{8 * (1 + clock_cost.steps), 0};
constexpr cost get_cost{8 * clock_cost.steps, 8};
// A random read: dummy write of the address, repeated start, read.
constexpr cost read_cost = start_cost + send_cost + isack_cost + send_cost + isack_cost +
                           start_cost + send_cost + isack_cost + get_cost + stop_cost;
constexpr cost write_cost = start_cost + (send_cost + isack_cost) * 3 + stop_cost;

struct counts {
  unsigned long writes, reads, status;
};
counts measure(sim_radio& sim, void (*fn)()) {
  sim.reset_counts();
  fn();
  return {sim.data_writes, sim.data_reads, sim.status_reads};
}

void print_row(const char* what, counts c, cost least) {
  unsigned long total = c.writes + c.reads + c.status;
  unsigned long min_total = 2ul * least.steps + least.status;
  std::printf("  %-28s %5lu writes %5lu reads %4lu status = %5lu   least %5lu  %s\n", what, c.writes,
              c.reads, c.status, total, min_total, total == min_total ? "(equal)" : "(EXTRA)");
}

}  // namespace

int main() {
  panel_recorder panels;  // messages are collected, not shown
  set_panel_recorder(&panels);
  set_virtual_clock(true);
  sim_radio sim;
  // The virtual clock counts the waits alone; the port accesses are priced below.
  sim.access_ns = 0;
  set_bus_timing(no_pauses);
  set_port_backend(&sim);
  printer_port = 1;
  if (!set_port()) return 1;
  init();
  xwr_on();

  std::printf("Port accesses per EEPROM byte (simulated MBT-5):\n");
  print_row("byte read", measure(sim, [] {
              uint8_t b;
              block_read(&b, 1768, 1);
            }),
            read_cost);
  print_row("byte written and verified", measure(sim, [] {
              const uint8_t b = 0x5A;
              block_write(&b, 1768, 1);
            }),
            write_cost + read_cost);
  std::printf("  (with the data register kept as a shadow byte the reads cost no port access:\n"
              "   %u port writes and %u status reads per byte read, %u and %u per byte written)\n",
              read_cost.steps, read_cost.status, write_cost.steps + read_cost.steps,
              write_cost.status + read_cost.status);

  // A full write of a 200-channel radio, in the order the Write command works.
  new_channel_list();
  for (int n = 0; n < channel_count; ++n) {
    char row[channel_row_size];
    merge_channel(row, n, "145.62", 3, "-00.60", 1, 2, 12);
    replace_channel(n, row);
  }
  release_port();
  auto full_write = [] {
    bool ok = set_port();
    init();
    xwr_on();
    ok = ok && parse_info_block();
    encode_info_settings();
    ok = ok && block_write(&info_block, info_block_address, sizeof info_block);
    encode_dtmf_settings();
    ok = ok && block_write(&dtmf_info_block, dtmf_info_block_address, sizeof dtmf_info_block);
    for (int n = 0; ok && n < max_channel; ++n) ok = write_channel(n);
    xwr_off();
    power_off();
    power_on();
    release_port();
    return ok;
  };
  sim.reset_counts();
  const auto host_start = std::chrono::steady_clock::now();
  const uint64_t t0 = clock_now_us();
  bool ok = full_write();
  const double waits_s = double(clock_now_us() - t0) / 1e6;
  const double host_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - host_start).count();
  const unsigned long accesses = sim.data_writes + sim.data_reads + sim.status_reads;
  const unsigned long port_only = sim.data_writes + sim.status_reads;  // with the shadow byte
  const double cycle_us = 1.0;  // one ISA I/O cycle, about a microsecond

  std::printf("\nFull write of a 200-channel radio (%s):\n", ok ? "completed" : "FAILED");
  std::printf("  write cycles          %.2f s  (%lu bytes x 10 ms)\n", double(sim.chip.bytes_committed) * 0.01,
              sim.chip.bytes_committed);
  std::printf("  all waits             %.2f s  (power-up, xwr, write cycles, restart)\n", waits_s);
  std::printf("  port accesses         %lu (%lu without the data-register reads)\n", accesses,
              port_only);
  std::printf("  at %.1f us per access  %.2f s  ->  total %.2f s  (%.2f s with the shadow byte)\n",
              cycle_us, double(accesses) * cycle_us / 1e6, waits_s + double(accesses) * cycle_us / 1e6,
              waits_s + double(port_only) * cycle_us / 1e6);
  std::printf("  simulation on this host: %.3f s\n", host_s);

  // The same write as the program does it: 1 us per access on the virtual clock and the bus
  // held to the 100 kHz timing.
  sim.access_ns = 1000;
  set_bus_timing(standard_mode_timing);
  const uint64_t t1 = clock_now_us();
  ok = full_write() && ok;
  std::printf("  with the 100 kHz bus timing kept at %.1f us per access: total %.2f s\n", cycle_us,
              double(clock_now_us() - t1) / 1e6);
  set_port_backend(nullptr);
  set_panel_recorder(nullptr);
  return ok ? 0 : 1;
}
