#include "radio/hand_power.h"

#include "platform/clock.h"
#include "platform/message.h"
#include "stdpanel/panels.h"

// What the user is asked to do for a radio that nothing switches; "%s" is the interface.
namespace hand_power_messages {
constexpr const char* switch_off = "Switch the Radio Off: It Must Not Run on a Write Stopped Half-Way";
constexpr const char* switch_off_and_on = "Switch the Radio Off and On: It Starts With Its New Memory";
constexpr const char* switch_on = "%s Cannot Switch the Radio On: Switch It On Now";
}  // namespace hand_power_messages

void hand_powered_bus::ask_off_if_stopped() {
  if (off_asked) instruction_panel(hand_power_messages::switch_off);
  off_asked = false;
}

void hand_powered_bus::power_off() { off_asked = true; }

void hand_powered_bus::power_on() {
  if (!off_asked) return;
  off_asked = false;
  instruction_panel(hand_power_messages::switch_off_and_on);
}

void hand_powered_bus::bring_up() {
  // The radio is already on when its chip answers: no wait at all then.
  if (poll(0) != bus_status::no_ack) return;
  const std::string ask = message_fill(hand_power_messages::switch_on, {label()});
  instruction_panel(ask.c_str());
  const uint64_t until = clock_now_ms() + hand_power_find_chip_ms;
  while (clock_now_ms() < until) {
    delay_ms(hand_power_find_chip_every_ms);
    if (poll(0) != bus_status::no_ack) return;
  }
  // Still silent: the transfers that follow find no acknowledge, and the command says so.
}
