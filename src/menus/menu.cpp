#include "menus/menu.h"

#include <array>
#include <cstdlib>

#include "menus/menu_commands.h"
#include "menus/panels.h"
#include "menus/tcuamenu.h"
#include "model/channel.h"
#include "model/guard.h"
#include "platform/keys.h"
#include "ui/relayout.h"
#include "ui/mouse.h"

menu_command_table menu_commands{};

void menu_help(const char* context) {
  if (menu_commands.help) menu_commands.help(context);
}

namespace {

constexpr menu_handle separator(int y, int x) { return {y, x, "", "", 0, 0, 0, nullptr}; }

// ---- the tables ---------------------------------------------------------------------------

constexpr std::array<menu_handle, 4> bar_menu{{
    {0, 2, "|F|ile", "", keys::alt_f, 0, 0, "File management commands."},
    {0, 8, "|R|adio", "", keys::alt_r, 0, 0, "Radio interface commands."},
    {0, 15, "|O|ptions", "", keys::alt_o, 0, 0, "Set defaults for the RMP software package."},
    {0, 24, "|H|elp", "", keys::alt_h, 0, 0, "Access online help."},
}};

constexpr std::array<menu_handle, 6> file_menu{{
    {2, 2, "|N|ew", "", keys::alt_n, 0, cmd_new, "Create a new channel table."},
    {3, 2, "|O|pen...", "<F3>", keys::alt_o, keys::f3, cmd_open,
     "Locate and open a channel table."},
    {4, 2, "|S|ave", "<F2>", keys::alt_s, keys::f2, cmd_save, "Save the current channel table."},
    {5, 2, "Save |a|s...", "", keys::alt_a, 0, cmd_saveas,
     "Save the current channel table under a new name."},
    separator(6, 2),
    {7, 2, "E|x|it", "<ALT-X>", keys::alt_x, keys::alt_x, cmd_exit,
     "Exit the RMP software package and return to DOS."},
}};

constexpr std::array<menu_handle, 4> radio_menu{{
    {2, 8, "|R|ead", "", keys::alt_r, 0, cmd_read,
     "Read all channels from the radio into the channel table."},
    {3, 8, "|W|rite", "", keys::alt_w, 0, cmd_write,
     "Write all channels from the channel table to the radio."},
    separator(4, 8),
    {5, 8, "|I|nformation", "", keys::alt_i, 0, cmd_information,
     "Display number of channels in the radio."},
}};

constexpr std::array<menu_handle, 6> options_menu{{
    {2, 15, "|P|rinter Port...", "", keys::alt_p, 0, cmd_printer_port,
     "Specify the printer port that the MBT-5 is connected to."},
    {3, 15, "|L|CD Display...", "", keys::alt_l, 0, cmd_lcd_display,
     "Specify channel or frequency display for the radio."},
    {4, 15, "P|r|otect...", "", keys::alt_r, 0, cmd_protect,
     "Specify whether protection should be enabled or disabled."},
    {5, 15, "|D|TMF functions...", "", keys::alt_d, 0, cmd_dtmf_functions,
     "Specify DTMF code functions"},
    {6, 15, "|U|ser's functions...", "", keys::alt_u, 0, cmd_users_functions,
     "Specify user's mode functions"},
    {7, 15, "|M|iscelloneous functions...", "", keys::alt_m, 0, cmd_other_functions,
     "Specify Miscelloneous functions"},
}};

constexpr std::array<menu_handle, 3> help_menu{{
    {2, 24, "|H|elp on Help", "", keys::alt_h, 0, cmd_help_on_help,
     "Explain the online help system."},
    {3, 24, "|T|able of Contents", "", keys::alt_t, 0, cmd_help_contents,
     "Show the table of contents for the online help."},
    {4, 24, "|I|ndex", "", keys::alt_i, 0, cmd_help_index, "Show the index for the online help."},
}};

// Opens a pull-down over its own copy of the table, runs it and gives the screen back.
template <size_t N>
int run_pull_down(const std::array<menu_handle, N>& table, int y, int x, int height, int width,
                  const char* help_prefix) {
  std::array<menu_handle, N> menu = table;
  window_handle* w = create_menu(y, x, height, width, menu.data(), int(N));
  const int result = dialog_selector(menu.data(), int(N), width, help_prefix);
  remove_window(w);
  return result;
}

void highlight_entry(const menu_handle& entry) {
  select_menu_item(entry.y, entry.x, text_length(entry.text));
}

void put_entry(const menu_handle& entry) {
  put_menu_item(entry.y, entry.x, text_length(entry.text), entry.text, "");
}

bool is_key(key_code k, key_code plain, key_code grey) { return k == plain || k == grey; }

// The bar's neighbours of entry e, round from one end to the other.
int entry_left_of(int e) { return e == 0 ? 3 : e - 1; }
int entry_right_of(int e) { return e == 3 ? 0 : e + 1; }

// The bar itself, before any pull-down: the chosen entry (0-3), or -1 after Esc or a click
// that lands on none of the entries.
int run_bar(const std::array<menu_handle, 4>& bar, int& current) {
  current = 0;  // as it moves, for the screen laid out anew
  for (;;) {
    const menu_handle& entry = bar[current];
    highlight_entry(entry);
    put_menu_status_line(entry.status_line);
    key_code key = my_getch_at(entry.y, entry.x);
    put_entry(entry);

    if (key == keys::mouse) {
      if (!is_click(key)) continue;
      const mouse_event& e = mouse_now();
      if (int n = menu_bar_entry_at(e.row, e.col)) return n - 1;
      key = e.row == key_line_row() ? key_line_key(e.col) : 0;
      if (key == 0) return -1;
    }

    if (key == keys::esc) return -1;
    if (key == keys::enter || is_key(key, keys::down, keys::grey_down)) return current;
    if (key == keys::f1) {
      menu_help("MENU");
    } else if (is_key(key, keys::left, keys::grey_left)) {
      current = entry_left_of(current);
    } else if (is_key(key, keys::right, keys::grey_right)) {
      current = entry_right_of(current);
    } else {
      if (my_isalpha(key)) key = toalt(key);
      for (int i = 0; i < 4; ++i)
        if (bar[i].key1 != 0 && bar[i].key1 == key) return i;
    }
  }
}

// The bar's chosen entry stays chosen when the screen is laid out anew under the menus.
void highlight_chosen_entry(void* current) {
  highlight_entry(bar_menu[size_t(*static_cast<int*>(current))]);
}

int run_entry_pull_down(int entry) {
  switch (entry) {
    case 0: return dialog_file_menu();
    case 1: return dialog_radio_menu();
    case 2: return dialog_options_menu();
    default: return dialog_help_menu();
  }
}

void carry_out(int code) {
  const menu_command_table& c = menu_commands;
  switch (code) {
    case cmd_new:
      if (are_you_sure_dialog()) {
        new_channel_list();
        if (c.new_file) c.new_file();
      }
      break;
    case cmd_open: if (c.open) c.open(nullptr); break;
    case cmd_save: if (c.save) c.save(); break;
    case cmd_saveas: if (c.saveas) c.saveas(); break;
    case cmd_read: if (c.read) c.read(); break;
    case cmd_write: if (c.write) c.write(); break;
    case cmd_information: if (c.information) c.information(); break;
    case cmd_printer_port: printer_port_panel(); break;
    case cmd_lcd_display: lcd_display_panel(); break;
    case cmd_protect: write_protect_panel(); break;
    case cmd_dtmf_functions: edit_dtmf_functions(); break;
    case cmd_users_functions: edit_users_functions(); break;
    case cmd_other_functions: edit_other_functions(); break;
    case cmd_help_on_help: menu_help("HYPE^*"); break;
    case cmd_help_contents: menu_help("*"); break;
    case cmd_help_index: menu_help("INDEX"); break;
    default: break;  // Esc, or File Exit, which the caller handles
  }
}

}  // namespace

int dialog_file_menu() { return run_pull_down(file_menu, 1, 0, 8, 12, "FILE_MENU"); }
int dialog_radio_menu() { return run_pull_down(radio_menu, 1, 6, 6, 11, "RADIO_MENU"); }
int dialog_options_menu() { return run_pull_down(options_menu, 1, 13, 8, 28, "OPTION_MENU"); }
int dialog_help_menu() { return run_pull_down(help_menu, 1, 22, 5, 17, "HELP_MENU"); }

namespace {
// The menus from the bar on; `current` is the bar entry chosen, as it changes.
int run_menu_bar(const std::array<menu_handle, 4>& bar, int menu, int& current) {
  if (menu >= 1 && menu <= 4) {
    current = menu - 1;
  } else {
    const int chosen = run_bar(bar, current);
    if (chosen < 0) return menu_escape;
    current = chosen;
  }
  for (;;) {
    highlight_entry(bar[current]);
    const int result = run_entry_pull_down(current);
    put_entry(bar[current]);
    if (result == menu_escape) return menu_escape;
    if (result == menu_clicked_outside) {
      // A click on another bar entry opens that one; anywhere else it closes the menus.
      const mouse_event& e = mouse_now();
      const int n = menu_bar_entry_at(e.row, e.col);
      if (n == 0) return menu_escape;
      current = n - 1;
    } else if (result == menu_previous)
      current = entry_left_of(current);
    else if (result == menu_next)
      current = entry_right_of(current);
    else
      return result;
  }
}
}  // namespace

int dialog_menu_bar(int menu) {
  const std::array<menu_handle, 4> bar = bar_menu;
  int current = 0;
  push_screen_overlay(highlight_chosen_entry, &current);
  const int result = run_menu_bar(bar, menu, current);
  pop_screen_overlay();
  return result;
}

int menu_bar_entry_at(int row, int column) {
  for (int i = 0; i < 4; ++i) {
    const menu_handle& entry = bar_menu[size_t(i)];
    if (row == entry.y && column >= entry.x - 1 && column <= entry.x + text_length(entry.text))
      return i + 1;
  }
  return 0;
}

int menu_system(int menu) {
  kept_key_line* bottom = keep_key_line();
  const int code = dialog_menu_bar(menu);
  // The command starts with the bottom line the menus found.
  put_back_key_line(bottom);
  if (code == cmd_exit) return 0;
  carry_out(code);
  return 1;
}
