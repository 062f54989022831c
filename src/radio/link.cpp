#include "radio/link.h"

#include <string>

#include "model/settings.h"
#include "platform/clock.h"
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

void set_bit(uint8_t mask) { port_out(port, uint8_t(port_in(port) | mask)); }
void clear_bit(uint8_t mask) { port_out(port, uint8_t(port_in(port) & ~mask)); }
bool sda_high() { return (port_in(uint16_t(port + 1)) & sda_in_bit) != 0; }

}  // namespace

int set_port() {
  std::string error;
  if (!port_release(error)) {
    error_panel(error.c_str());
    return 0;
  }
  if (printer_port >= 1 && printer_port <= 3) {
    uint16_t base = printer_port_base(printer_port, error);
    port = base;
    if (base == 0) {
      error_panel(error.c_str());
      return 0;
    }
  } else if (port == 0) {
    error_panel("No Printer Port Selected");
    return 0;
  }
  if (!port_claim(port, error)) {
    error_panel(error.c_str());
    return 0;
  }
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
  delay_ms(3000);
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
