// The commands the menus and the settings panels reach outside their own module. The program
// fills the table at start-up with the file commands, the radio commands and the help viewer; an
// entry left null makes its command do nothing.
#pragma once

struct menu_command_table {
  void (*open)(const char* file);      // File Open...: called with null, so it prompts for a name
  void (*save)();                      // File Save
  void (*saveas)();                    // File Save as...
  void (*read)();                      // Radio Read
  void (*write)();                     // Radio Write
  void (*information)();               // Radio Information
  void (*help)(const char* context);   // the help viewer, opened on a context
  void (*new_file)();                  // after File New emptied the table: title and window
};

extern menu_command_table menu_commands;

// Shows help for the context through the table; nothing when no viewer is installed.
void menu_help(const char* context);
