// The application's menu bar and pull-down menus.
#pragma once

// Runs the menus, opened on the bar (0) or on pull-down 1-4 (File, Radio, Options, Help), and then
// the chosen command. Returns 0 only when the user chose File Exit.
int menu_system(int menu);
