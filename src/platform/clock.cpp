#include "platform/clock.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/video.h"

namespace {
bool virtual_on = false;
uint64_t virtual_us = 0;            // the virtual clock's reading
bool bell_on = false;               // ring the terminal bell on sound()
std::vector<speaker_event> events;  // kept only on the virtual clock, so a long run cannot grow it
const auto real_start = std::chrono::steady_clock::now();
}  // namespace

uint64_t clock_now_us() {
  if (virtual_on) return virtual_us;
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                               real_start)
      .count();
}

uint64_t clock_now_ms() { return clock_now_us() / 1000; }

void delay_ms(unsigned ms) {
  platform_present();
  if (virtual_on) {
    virtual_us += uint64_t(ms) * 1000;
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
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
  virtual_us = 0;
  events.clear();
}

bool is_virtual_clock() { return virtual_on; }
std::vector<speaker_event>& speaker_log() { return events; }
void set_speaker_bell(bool on) { bell_on = on; }
