// The clock and speaker seam. Waits run on real time, or on a virtual clock that only counts
// (tests, and --no-delays with the simulated radio), so nothing ever sleeps there.
#pragma once
#include <cstdint>
#include <vector>

// Waits ms milliseconds; presents the screen first so progress shows while the program waits.
void delay_ms(unsigned ms);
// Starts a tone of hz on the speaker; nosound() stops it. The terminal can only ring its bell,
// so a tone is one bell at its start.
void sound(unsigned hz);
void nosound();

// Milliseconds since start on the clock in use (virtual or real).
uint64_t clock_now_ms();
// Microseconds since start, same clock: the simulated EEPROM times its write cycle with it.
uint64_t clock_now_us();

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
