#include "radio/link.h"

#include <string>

#include "model/settings.h"
#include "platform/clock.h"
#include "platform/signals.h"
#include "platform/port.h"
#include "stdpanel/panels.h"

uint16_t port = 0;

namespace {

// The writer's lines in the data register, and the data line in the status register.
constexpr uint8_t scl_bit = 0x01;    // set: clock line low
constexpr uint8_t sda_bit = 0x02;    // set: data line low
constexpr uint8_t xwr_bit = 0x04;    // set: xwr on
constexpr uint8_t power_bit = 0x08;  // set: radio power on
constexpr uint8_t sda_in_bit = 0x80;  // set: data line high

// ---- pauses ----------------------------------------------------------------------------------
bus_timing pauses = standard_mode_timing;
// When the link last changed each line (program clock, ns), and when it last made a start and a
// stop: each edge waits for the phases it ends.
uint64_t scl_rose = 0, scl_fell = 0, sda_changed = 0, start_made = 0, stop_made = 0;

// Waits until `phase` has lasted since `began`. A mark ahead of the clock (a clock started again)
// counts from now, so the wait is never longer than the phase.
void hold(uint64_t began, uint32_t phase) {
  if (phase == 0) return;
  const uint64_t now = clock_now_ns();
  clock_spin_until_ns((began < now ? began : now) + phase);
}

// The phases the edge about to happen ends, for the lines as `before` holds them.
void wait_for_edge(uint8_t before, uint8_t mask) {
  const bool scl_high = !(before & scl_bit);
  if (mask == scl_bit) {
    if (scl_high) {  // SCL falls
      hold(scl_rose, pauses.clock_high);
      hold(start_made, pauses.start_hold);
    } else {  // SCL rises
      hold(scl_fell, pauses.clock_low);
      hold(sda_changed, pauses.data_setup);
    }
  } else if (mask == sda_bit && scl_high) {
    if (before & sda_bit) {  // SDA rises: stop
      hold(scl_rose, pauses.stop_setup);
    } else {  // SDA falls: start
      hold(scl_rose, pauses.start_setup);
      hold(stop_made, pauses.bus_free);
    }
  }
  // SDA changing while SCL is low needs no hold time on this EEPROM.
}

void note_edge(uint8_t before, uint8_t mask) {
  const uint64_t now = clock_now_ns();
  const bool scl_high = !(before & scl_bit);
  if (mask == scl_bit) {
    (scl_high ? scl_fell : scl_rose) = now;
  } else if (mask == sda_bit) {
    sda_changed = now;
    if (scl_high) (before & sda_bit ? stop_made : start_made) = now;
  }
}

// One line change: read the register, wait out the phases the change ends, write it back.
void change(uint8_t mask, bool set) {
  const uint8_t before = port_in(port);
  const uint8_t after = set ? uint8_t(before | mask) : uint8_t(before & ~mask);
  const bool edge = after != before && (mask == scl_bit || mask == sda_bit);
  if (edge) wait_for_edge(before, mask);
  port_out(port, after);
  if (edge) note_edge(before, mask);
}

void set_bit(uint8_t mask) { change(mask, true); }
void clear_bit(uint8_t mask) { change(mask, false); }
// The EEPROM puts its next bit out some time after SCL falls; sample only once it is there.
bool sda_high() {
  hold(scl_fell, pauses.data_valid);
  return (port_in(uint16_t(port + 1)) & sda_in_bit) != 0;
}

}  // namespace

bool set_bus_khz(unsigned khz) {
  if (khz == 100) set_bus_timing(standard_mode_timing);
  else if (khz == 400) set_bus_timing(fast_mode_timing);
  else return false;
  return true;
}

void set_bus_timing(const bus_timing& timing) { pauses = timing; }
const bus_timing& get_bus_timing() { return pauses; }

namespace {
std::string port_failure;  // set_port's last refusal, for the history of a write
int refuse_port(const std::string& why) {
  port_failure = why;
  error_panel(why.c_str());
  return 0;
}
}  // namespace

const std::string& set_port_failure() { return port_failure; }

int set_port() {
  std::string error;
  port_failure.clear();
  if (!port_release(error)) return refuse_port(error);
  if (printer_port >= 1 && printer_port <= 3) {
    uint16_t base = printer_port_base(printer_port, error);
    port = base;
    if (base == 0) return refuse_port(error);
  } else if (port == 0) {
    return refuse_port(port_messages::none_selected);
  }
  if (!port_claim(port, error)) return refuse_port(error);
  return 1;
}

int release_port() {
  std::string error;
  if (port_release(error)) return 1;
  error_panel(error.c_str());
  return 0;
}

void xwr_on() {
  set_bit(xwr_bit);
  delay_ms(100);
}

void xwr_off() {
  clear_bit(xwr_bit);
  delay_ms(100);
}

void power_on() {
  set_bit(power_bit);
  // A signal meanwhile is not held up for the rest of the 3 s: the command then stops without
  // speaking to a radio that may still be starting.
  delay_ms_unless(3000, termination_pending);
}

void power_off() {
  clear_bit(power_bit);
  delay_ms(1000);
}

void init() {
  xwr_off();
  power_on();
  stop();
}

void start() {
  clear_bit(sda_bit);
  clear_bit(scl_bit);
  set_bit(sda_bit);
  set_bit(scl_bit);
}

void stop() {
  set_bit(scl_bit);
  set_bit(sda_bit);
  clear_bit(scl_bit);
  clear_bit(sda_bit);
}

void clock_pulse() {
  set_bit(scl_bit);
  clear_bit(scl_bit);
  set_bit(scl_bit);
}

int isack() {
  set_bit(scl_bit);
  clear_bit(scl_bit);
  bool high = sda_high();
  set_bit(scl_bit);
  return high ? 0 : 1;
}

void send_byte(unsigned char byte) {
  for (int n = 7; n >= 0; --n) {
    if (byte & (1u << n))
      clear_bit(sda_bit);
    else
      set_bit(sda_bit);
    clock_pulse();
  }
}

unsigned char get_byte() {
  unsigned char result = 0;
  for (int n = 7; n >= 0; --n) {
    if (sda_high()) result |= uint8_t(1u << n);
    clock_pulse();
  }
  return result;
}

void send_ack() {
  set_bit(sda_bit);
  clock_pulse();
  clear_bit(sda_bit);
}

// ---- transfers -------------------------------------------------------------------------------

namespace {

// Start, the device address and the word address of a transfer at `addr`; false at the first
// one not acknowledged.
bool addressed(unsigned addr) {
  start();
  send_byte(device_address(addr));
  if (!isack()) return false;
  send_byte(uint8_t(addr & 0xFF));
  return isack() != 0;
}

bus_status link_write(unsigned addr, const uint8_t* data, unsigned len) {
  if (!addressed(addr)) return bus_status::no_ack;
  for (unsigned i = 0; i < len; ++i) {
    send_byte(data[i]);
    if (!isack()) return bus_status::no_ack;
  }
  stop();  // the chip's write cycle starts here
  return bus_status::ok;
}

bus_status link_read(unsigned addr, uint8_t* data, unsigned len) {
  if (!addressed(addr)) return bus_status::no_ack;
  start();
  send_byte(uint8_t(device_address(addr) | 1));
  if (!isack()) return bus_status::no_ack;
  for (unsigned i = 0; i < len; ++i) {
    if (i > 0) send_ack();
    data[i] = get_byte();
  }
  stop();  // the last byte is not acknowledged: the EEPROM lets go of the line
  return bus_status::ok;
}

struct writer_link_bus final : eeprom_bus {
  int claim() override { return set_port(); }
  std::string claim_failure() const override { return set_port_failure(); }
  void bring_up() override {
    init();
    xwr_on();
  }
  void wind_down() override { xwr_off(); }
  int release() override { return release_port(); }
  bool switches_power() const override { return true; }
  void power_on() override { ::power_on(); }
  void power_off() override { ::power_off(); }
  bus_status write(unsigned addr, const uint8_t* data, unsigned len) override {
    return link_write(addr, data, len);
  }
  bus_status read(unsigned addr, uint8_t* data, unsigned len) override {
    return link_read(addr, data, len);
  }
  bus_status poll(unsigned addr) override {
    uint8_t ignored = 0;
    return current_read(addr, ignored) ? bus_status::ok : bus_status::no_ack;
  }
};

}  // namespace

int current_read(unsigned addr, uint8_t& value) {
  start();
  // The read form ends in a 1 bit, so SDA is released through the acknowledge clock and only the
  // EEPROM can pull it low (the write form's 0 bit would pass for an acknowledge).
  send_byte(uint8_t(device_address(addr) | 1));
  if (!isack()) {
    stop();
    return 0;
  }
  value = get_byte();
  stop();
  return 1;
}

eeprom_bus& writer_link() {
  static writer_link_bus link;
  return link;
}
