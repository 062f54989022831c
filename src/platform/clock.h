// The clock and speaker seam. Waits run on real time, or on a virtual clock that only counts
// (tests, and --no-delays with the simulated radio), so nothing ever sleeps there.
#pragma once
#include <cstdint>
#include <vector>

// Waits ms milliseconds; presents the screen first so progress shows while the program waits.
void delay_ms(unsigned ms);
// The same for a long wait that the program must be able to cut short: waited in steps of at
// most wait_step_ms, and ended before the next step once `stop` says so. true when the whole
// wait was waited.
bool delay_ms_unless(unsigned ms, bool (*stop)());
constexpr unsigned wait_step_ms = 50;
// Starts a tone of hz on the speaker; nosound() stops it. The terminal can only ring its bell,
// so a tone is one bell at its start.
void sound(unsigned hz);
void nosound();

// Milliseconds since start on the clock in use (virtual or real).
uint64_t clock_now_ms();
// Microseconds since start, same clock: the simulated EEPROM times its write cycle with it.
uint64_t clock_now_us();
// Nanoseconds since start, same clock: the writer link times the bus's phases with it. The real
// clock is the monotonic one, so it never goes back when the system time is set.
uint64_t clock_now_ns();

// Moves the virtual clock on by ns: the time a simulated port access takes. Nothing on the real
// clock, where the access took its own time.
void clock_advance_ns(uint64_t ns);
// Waits until clock_now_ns() reaches `until`, by spinning on the clock: a sleep is far too coarse
// for the bus's microseconds. The virtual clock jumps there. A wait never lasts more than
// longest_spin_ns, and a clock that stands still or goes back ends it after a bounded number of
// readings (each reading takes time of its own, so the wait is still as long as it asked for).
void clock_spin_until_ns(uint64_t until);
constexpr uint64_t longest_spin_ns = 1000000;
// Tests replace the real clock's reading to make it stand still, go back or jump; null gives the
// monotonic clock back.
void set_clock_source(uint64_t (*source)());

// Switches between the real clock (false) and the virtual one (true). The virtual clock starts at 0.
void set_virtual_clock(bool on);
bool is_virtual_clock();

// What the speaker did, for tests: each sound() call's frequency, and 0 for each nosound().
struct speaker_event {
  unsigned hz;
  uint64_t at_ms;
};
std::vector<speaker_event>& speaker_log();
// Turns the terminal bell on or off (off in tests and headless runs).
void set_speaker_bell(bool on);
