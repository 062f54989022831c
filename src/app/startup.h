// Start-up and shutdown of a run: the static main screen (background, menu bar, key line, title
// box, STATUS box), the run itself, and the user's screen given back at the end.
#pragma once

// The static parts of the main screen.
void heading();
void display_menu_bar();
void display_status_line();
// Reads RMP.CFG beside the program, draws the STATUS box and its values.
void status();
// The whole static main screen drawn anew at the screen's size (after a resize).
void paint_main_screen();

// Paints the main screen, runs the main window on `file` (null: none) and restores the screen and
// cursor found at the start. The library must be initialised.
void run_program(const char* file);

// The line printed after the user's screen is back.
constexpr const char* closing_line = "Thank-you for using Tarvos products!\n";
