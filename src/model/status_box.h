// The STATUS box of the main screen: the printer port, the radio's display mode and the write
// protection, redrawn whenever one of them changes.
#pragma once

// Draws the box with its labels (the values follow with update_status).
void draw_status_box();
// Redraws the three values from the current settings.
void update_status();
