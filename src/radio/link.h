// The writer link: the radio's serial EEPROM driven bit by bit through the printer port the
// MBT-5 writer hangs on. Data register bits: 0 clock (SCL), 1 data to the EEPROM (SDA), 2 xwr,
// 3 radio power; status bit 7 is the data line read back. The two bus lines are inverted (a set
// bit pulls the line low). Every line change is one read-modify-write of the data register, so
// bits 4-7 keep whatever the register held.
//
// The commands select the port with set_port, bring the writer up with init, switch xwr on while
// they talk to the EEPROM and release the port at their end.
//
// The bus lines never change sooner than the EEPROM's timing allows: before each edge the link
// spins on the program's clock until the phase that edge ends has lasted its minimum. A host whose
// port accesses are slower than the minimums never waits. The order of the port accesses is the
// same with or without the pauses.
#pragma once
#include <cstdint>
#include <string>

#include "radio/bus.h"

// ---- bus timing ------------------------------------------------------------------------------
// The least time, in nanoseconds, between an edge and the next one that depends on it.
struct bus_timing {
  uint32_t clock_low;    // SCL falls .. SCL rises
  uint32_t clock_high;   // SCL rises .. SCL falls
  uint32_t start_setup;  // SCL rises .. SDA falls for a (repeated) start
  uint32_t start_hold;   // SDA falls for a start .. SCL falls
  uint32_t stop_setup;   // SCL rises .. SDA rises for a stop
  uint32_t bus_free;     // SDA rises for a stop .. SDA falls for the next start
  uint32_t data_setup;   // SDA changes .. SCL rises
  uint32_t data_valid;   // SCL falls .. the EEPROM's next bit may be sampled
};
constexpr bus_timing standard_mode_timing{4700, 4000, 4700, 4000, 4000, 4700, 250, 3500};  // 100 kHz
constexpr bus_timing fast_mode_timing{1300, 600, 600, 600, 600, 1300, 100, 900};          // 400 kHz
constexpr bus_timing no_pauses{};  // the bus as fast as the port goes (measurements only)

// The pauses for a bus speed of 100 or 400 kHz; false for any other speed, which leaves the
// pauses as they were. 100 kHz until told otherwise.
bool set_bus_khz(unsigned khz);
void set_bus_timing(const bus_timing& timing);
const bus_timing& get_bus_timing();

// I/O base of the selected printer port: data register here, status register at port + 1.
extern uint16_t port;

// Selects LPT`printer_port` and claims it for the command; a printer_port other than 1-3 leaves
// `port` as it was. Shows the reason and returns 0 when the port does not exist or cannot be
// opened; the link is then not driven at all (its writes go nowhere, acknowledges read as
// missing). 1 when the port is ready.
int set_port();
// What the last set_port() that failed showed; empty after one that succeeded.
const std::string& set_port_failure();
// Ends the command's claim on the port. Shows the reason and returns 0 when the port's backend
// lost something on the way (the simulated radio could not save its image).
int release_port();

void xwr_on();     // xwr on, 100 ms
void xwr_off();    // xwr off, 100 ms
void power_on();   // radio power on, 3000 ms for the radio to start up (cut short by a signal)
void power_off();  // radio power off, 1000 ms
void init();       // xwr_off, power_on, stop: the writer in a known state

void start();  // bus start condition; SCL ends low
void stop();   // bus stop condition; both lines end released
// One clock pulse; SCL ends low. (The C library owns the name clock().)
void clock_pulse();
// One clock pulse sampling the acknowledge; 1 when the EEPROM pulled SDA low. SDA is not
// released first: it stays at the last bit sent.
int isack();
// 8 bits, most significant first, each put on SDA while SCL is low and clocked.
void send_byte(unsigned char byte);
// 8 bits, most significant first, each sampled before its clock pulse. No acknowledge, no extra
// clock: the caller ends the read with stop, or asks for the next byte with send_ack.
unsigned char get_byte();
// The master's acknowledge after get_byte: SDA pulled low for one clock pulse, then released so
// that the EEPROM can put out the next byte of a sequential read.
void send_ack();

// ---- transfers -------------------------------------------------------------------------------
// The read form of the device address of `addr` and one byte from wherever the EEPROM's counter
// stands, ended with a stop. 1 when the EEPROM acknowledged, so it is there and not busy with a
// write cycle; 0 (after a stop) when not.
int current_read(unsigned addr, uint8_t& value);

// The link as the bus the radio commands use: claim is set_port, bring_up is init and xwr_on,
// wind_down is xwr_off, release is release_port; a write is the page write's sequence (a byte
// write for one byte), a read the sequential read's (a random read for one byte), a poll a
// current-address read. A missing acknowledge leaves the bus without a stop, except in a poll:
// the next transfer's start abandons what was under way. It never fails otherwise.
eeprom_bus& writer_link();
