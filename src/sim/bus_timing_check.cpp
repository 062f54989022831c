#include "sim/bus_timing_check.h"

namespace {
// The datasheet's least times in ns, in the order of the kinds: standard mode, then fast mode.
// The output-valid entry is the chip's longest delay from SCL falling to its next bit on SDA.
constexpr std::array<uint32_t, bus_timing_check::kinds> standard_mode{4700, 4000, 4700, 4000,
                                                                      4000, 4700, 250,  3500};
constexpr std::array<uint32_t, bus_timing_check::kinds> fast_mode{1300, 600, 600, 600,
                                                                  600,  1300, 100, 900};
}  // namespace

bus_timing_check::bus_timing_check() { use(100); }

void bus_timing_check::use(unsigned khz) {
  speed_khz = khz;
  least = khz == 400 ? fast_mode : standard_mode;
}

bool bus_timing_check::set_khz(unsigned khz) {
  if (khz != 100 && khz != 400) return false;
  use(khz);
  return true;
}

void bus_timing_check::at_least(kind k, bool has, uint64_t since, uint64_t now_ns) {
  // A clock that went back (a test starting the virtual clock again) has nothing to compare.
  if (!has || now_ns < since) return;
  if (now_ns - since < least[k]) ++violations[k];
}

void bus_timing_check::lines(bool new_scl, bool new_sda, bool powered, uint64_t now_ns) {
  if (!seen) {
    seen = true;
    scl = new_scl;
    sda = new_sda;
    return;
  }
  const bool scl_edge = new_scl != scl, sda_edge = new_sda != sda;
  if (powered) {
    if (scl_edge && new_scl) {
      at_least(clock_low, has_fall, scl_fell, now_ns);
      // Only an SDA change inside this low phase is set up for the rise.
      at_least(data_setup, has_sda && (!has_fall || sda_changed >= scl_fell), sda_changed, now_ns);
    } else if (scl_edge) {
      at_least(clock_high, has_rise, scl_rose, now_ns);
      at_least(start_hold, has_start && start_at >= scl_rose, start_at, now_ns);
    }
    if (sda_edge && scl && new_scl) {
      if (!new_sda) {
        at_least(start_setup, has_rise, scl_rose, now_ns);
        at_least(bus_free, has_stop, stop_at, now_ns);
      } else {
        at_least(stop_setup, has_rise, scl_rose, now_ns);
      }
    }
  }
  if (scl_edge) {
    (new_scl ? scl_rose : scl_fell) = now_ns;
    (new_scl ? has_rise : has_fall) = true;
  }
  if (sda_edge) {
    sda_changed = now_ns;
    has_sda = true;
    if (scl && new_scl) {
      (new_sda ? stop_at : start_at) = now_ns;
      (new_sda ? has_stop : has_start) = true;
    }
  }
  scl = new_scl;
  sda = new_sda;
}

void bus_timing_check::sample(bool powered, uint64_t now_ns) {
  if (powered) at_least(output_valid, has_fall, scl_fell, now_ns);
}

unsigned long bus_timing_check::total() const {
  unsigned long n = 0;
  for (unsigned long v : violations) n += v;
  return n;
}

const char* bus_timing_check::name(kind k) {
  static const char* const names[kinds] = {"clock low",  "clock high", "start set-up",
                                           "start hold", "stop set-up", "bus free",
                                           "data set-up", "output valid"};
  return names[k];
}

std::string bus_timing_check::summary() const {
  std::string s;
  for (int k = 0; k < kinds; ++k) {
    if (!violations[k]) continue;
    if (!s.empty()) s += ", ";
    s += std::string(name(kind(k))) + " " + std::to_string(violations[k]);
  }
  return s;
}
