// The application's menu bar and pull-down menus.
#pragma once

// Command codes the menus return: 10-14 File, 20-22 Radio, 30-35 Options, 40-42 Help; -1 when
// the menus were left with Esc.
enum menu_command_code {
  cmd_new = 10, cmd_open = 11, cmd_save = 12, cmd_saveas = 13, cmd_exit = 14,
  cmd_read = 20, cmd_write = 21, cmd_information = 22,
  cmd_printer_port = 30, cmd_lcd_display = 31, cmd_protect = 32, cmd_dtmf_functions = 33,
  cmd_users_functions = 34, cmd_other_functions = 35,
  cmd_help_on_help = 40, cmd_help_contents = 41, cmd_help_index = 42,
};

// The four pull-downs, each run once from its first item: a command code, -1 (Esc), -2 (Left)
// or -3 (Right).
int dialog_file_menu();
int dialog_radio_menu();
int dialog_options_menu();
int dialog_help_menu();

// Runs the bar (menu 0) or opens pull-down 1-4 (File, Radio, Options, Help) at once, moving
// between the pull-downs with Left and Right. A command code, or -1 after Esc.
int dialog_menu_bar(int menu);

// The menu bar entry (1-4: File, Radio, Options, Help) drawn at a screen cell, or 0.
int menu_bar_entry_at(int row, int column);

// Runs the menus, opened on the bar (0) or on pull-down 1-4 (File, Radio, Options, Help), and then
// the chosen command. Returns 0 only when the user chose File Exit.
int menu_system(int menu);
