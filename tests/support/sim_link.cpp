#include "sim_link.h"

#include <gtest/gtest.h>

#include "model/settings.h"
#include "platform/clock.h"
#include "radio/link.h"

void attach_sim(sim_radio& sim, panel_recorder& panels) {
  set_virtual_clock(true);
  set_panel_recorder(&panels);
  set_port_backend(&sim);
  printer_port = 1;
  ASSERT_EQ(set_port(), 1);
  init();
  xwr_on();
}

void detach_sim() {
  set_port_backend(nullptr);
  set_panel_recorder(nullptr);
  set_virtual_clock(false);
}
