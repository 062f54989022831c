// The simulated radio on the writer link, for tests that talk to it through the link functions.
#pragma once
#include "radio/link.h"
#include "sim/sim.h"
#include "stdpanel/panels.h"

// Puts `sim` on printer port 1 with the writer initialised and switched on, the virtual clock
// running and the standard panels recorded in `panels`. A fatal failure when the port does not
// open.
void attach_sim(sim_radio& sim, panel_recorder& panels);
// Takes the radio, the recorder and the virtual clock away again.
void detach_sim();

// The link's pauses set to `timing` for one scope, then back to those of 100 kHz.
struct scoped_bus_timing {
  explicit scoped_bus_timing(const bus_timing& timing) { set_bus_timing(timing); }
  ~scoped_bus_timing() { set_bus_timing(standard_mode_timing); }
  scoped_bus_timing(const scoped_bus_timing&) = delete;
  scoped_bus_timing& operator=(const scoped_bus_timing&) = delete;
};
