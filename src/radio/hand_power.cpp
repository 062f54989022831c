#include "radio/hand_power.h"

#include "platform/clock.h"
#include "stdpanel/panels.h"

void hand_powered_bus::ask_off_if_stopped() {
  if (off_asked) instruction_panel("Switch the Radio Off: It Must Not Run on a Write Stopped Half-Way");
  off_asked = false;
}

void hand_powered_bus::power_off() { off_asked = true; }

void hand_powered_bus::power_on() {
  if (!off_asked) return;
  off_asked = false;
  instruction_panel("Switch the Radio Off and On: It Starts With Its New Memory");
}

void hand_powered_bus::bring_up() {
  // The radio is already on when its chip answers: no wait at all then.
  if (poll(0) != bus_status::no_ack) return;
  const std::string ask = label() + " Cannot Switch the Radio On: Switch It On Now";
  instruction_panel(ask.c_str());
  const uint64_t until = clock_now_ms() + hand_power_find_chip_ms;
  while (clock_now_ms() < until) {
    delay_ms(hand_power_find_chip_every_ms);
    if (poll(0) != bus_status::no_ack) return;
  }
  // Still silent: the transfers that follow find no acknowledge, and the command says so.
}
