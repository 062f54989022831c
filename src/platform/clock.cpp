#include "platform/clock.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/video.h"

namespace {
bool virtual_on = false;
uint64_t virtual_ns = 0;            // the virtual clock's reading
bool bell_on = false;               // ring the terminal bell on sound()
std::vector<speaker_event> events;  // kept only on the virtual clock, so a long run cannot grow it
const auto real_start = std::chrono::steady_clock::now();

uint64_t steady_ns() {
  return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now() - real_start)
                      .count());
}
uint64_t (*real_ns)() = steady_ns;  // the real clock's reading; tests put a faulty one here
}  // namespace

uint64_t clock_now_ns() { return virtual_on ? virtual_ns : real_ns(); }

uint64_t clock_now_us() { return clock_now_ns() / 1000; }

void clock_advance_ns(uint64_t ns) {
  if (virtual_on) virtual_ns += ns;
}

void clock_spin_until_ns(uint64_t until) {
  const uint64_t now = clock_now_ns();
  if (until <= now) return;
  if (until - now > longest_spin_ns) until = now + longest_spin_ns;
  if (virtual_on) {
    virtual_ns = until;
    return;
  }
  // No reading takes less than a nanosecond, so this many of them outlast the wait even when the
  // clock does not move; a clock that went back or stands still cannot hold the program longer.
  const uint64_t readings = until - now + 1000;
  for (uint64_t n = 0; n < readings; ++n)
    if (real_ns() >= until) return;
}

void set_clock_source(uint64_t (*source)()) { real_ns = source ? source : steady_ns; }

uint64_t clock_now_ms() { return clock_now_us() / 1000; }

void delay_ms(unsigned ms) {
  platform_present();
  if (virtual_on) {
    virtual_ns += uint64_t(ms) * 1000000;
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool delay_ms_unless(unsigned ms, bool (*stop)()) {
  while (ms > 0) {
    if (stop()) return false;
    const unsigned step = ms < wait_step_ms ? ms : wait_step_ms;
    delay_ms(step);
    ms -= step;
  }
  return true;
}

void sound(unsigned hz) {
  if (virtual_on && events.size() < 4096) events.push_back({hz, clock_now_ms()});
  if (bell_on) {
    std::fputc('\a', stdout);
    std::fflush(stdout);
  }
}

void nosound() {
  if (virtual_on && events.size() < 4096) events.push_back({0, clock_now_ms()});
}

void set_virtual_clock(bool on) {
  virtual_on = on;
  virtual_ns = 0;
  events.clear();
}

bool is_virtual_clock() { return virtual_on; }
std::vector<speaker_event>& speaker_log() { return events; }
void set_speaker_bell(bool on) { bell_on = on; }
