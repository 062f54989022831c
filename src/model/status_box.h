// The STATUS box of the main screen: the printer port, the radio's display mode and the write
// protection, redrawn whenever one of them changes.
#pragma once
#include <string>

// Draws the box with its labels (the values follow with update_status).
void draw_status_box();
// Redraws the three values from the current settings.
void update_status();
// The radio reached otherwise than through a printer port (a kernel I2C adapter, a USB
// programmer, the simulated radio): the printer-port line reads "Radio: " and the label ("I2C-1",
// "Simulated") instead of "Printer Port: LPTn". Empty: the printer port, as chosen in the Options
// menu.
void set_status_adapter(const std::string& label);
