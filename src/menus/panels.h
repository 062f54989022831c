// The six settings panels of the Options menu. Each edits copies of its settings and writes them
// back only when left with OK.
#pragma once

// Printer port, LCD display and protection: one radio set each. OK sets the setting and redraws
// the STATUS box; the printer port is also written to RMP.CFG as the next start's default.
void printer_port_panel();
void lcd_display_panel();
void write_protect_panel();

// The DTMF functions d-1 to d-A; 1 when left with OK.
int dtmf_functions_panel();
// The user's mode functions S-1 to S-8; 1 when left with OK.
int users_functions_panel();
// The auto dialer memories M-1 to M-7, the condition code and the transmit power; 1 after OK.
int other_functions_panel();

// The panels as the menu runs them: after OK the table counts as changed (is_saved cleared),
// since these settings are saved in the channel file. Return the panel's result.
int edit_dtmf_functions();
int edit_users_functions();
int edit_other_functions();
