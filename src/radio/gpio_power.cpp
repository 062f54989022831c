#include "radio/gpio_power.h"

#include "platform/clock.h"
#include "stdpanel/panels.h"

int gpio_powered_bus::claim() {
  line_failure.clear();
  switch_failure_said = false;
  if (!inner.claim()) return 0;
  if (!gpio_request(line, true, line_failure)) {
    inner.release();
    error_panel(line_failure.c_str());
    return 0;
  }
  return 1;
}

std::string gpio_powered_bus::claim_failure() const {
  return line_failure.empty() ? inner.claim_failure() : line_failure;
}

int gpio_powered_bus::release() {
  const int released = inner.release();
  gpio_release(line);
  return released;
}

void gpio_powered_bus::switch_to(bool on) {
  std::string error;
  if (gpio_set(line, on, error) || !line.held || switch_failure_said) return;
  // The radio stays as it was; the transfers that follow say whether it answers.
  switch_failure_said = true;
  error_panel(error.c_str());
}

void gpio_powered_bus::power_on() {
  switch_to(true);
  delay_ms(radio_power_up_ms);
}

void gpio_powered_bus::power_off() {
  switch_to(false);
  delay_ms(radio_power_down_ms);
}
