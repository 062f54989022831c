// The main channel window and its command loop.
#pragma once

// Runs the main window until the user leaves; `file` (null: none) is opened first.
void run_app(const char* file);
