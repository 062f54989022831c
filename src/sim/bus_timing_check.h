// The 24C16's bus timing, checked the way a logic analyser would: the chip is shown the wired
// levels of SCL and SDA with the time of every change and the time of every sample the host takes
// of SDA, and counts each time a phase was shorter than the datasheet's least for the bus speed,
// or a sample came before the chip's output could be valid. It only counts; the chip still
// answers as if the timing had been kept.
#pragma once
#include <array>
#include <cstdint>
#include <string>

struct bus_timing_check {
  enum kind {
    clock_low,     // SCL low too short
    clock_high,    // SCL high too short
    start_setup,   // SCL high too short before a (repeated) start
    start_hold,    // SCL fell too soon after a start
    stop_setup,    // SCL high too short before a stop
    bus_free,      // a start too soon after a stop
    data_setup,    // SCL rose too soon after SDA changed
    output_valid,  // SDA sampled before the chip's output is valid after SCL fell
    kinds
  };
  std::array<unsigned long, kinds> violations{};

  bus_timing_check();
  // 100 or 400 kHz; false (and nothing changed) for any other speed. 100 at first.
  bool set_khz(unsigned khz);
  unsigned khz() const { return speed_khz; }

  // The wired lines at `now_ns`, told after every change the host or the chip made. Only
  // counted while the chip has power: an unpowered chip has no timing to keep.
  void lines(bool scl, bool sda, bool powered, uint64_t now_ns);
  // The host read SDA at `now_ns`.
  void sample(bool powered, uint64_t now_ns);

  unsigned long total() const;
  // "clock low 12, clock high 30" for the kinds that occurred; empty when none did.
  std::string summary() const;
  static const char* name(kind k);

 private:
  unsigned speed_khz = 100;
  std::array<uint32_t, kinds> least{};  // ns, by kind
  bool scl = true, sda = true;
  bool seen = false;  // whether any level was told yet
  // Times of the last edges; `has_` says whether there was one.
  uint64_t scl_rose = 0, scl_fell = 0, sda_changed = 0, start_at = 0, stop_at = 0;
  bool has_rise = false, has_fall = false, has_sda = false, has_start = false, has_stop = false;

  void use(unsigned khz);
  void at_least(kind k, bool has, uint64_t since, uint64_t now_ns);
};
