// The printer port, LCD display and protect panels: one radio set, OK, Cancel and Help each.
#include <array>

#include "menus/menu_commands.h"
#include "menus/panels.h"
#include "menus/settings_panel.h"
#include "model/config.h"
#include "model/settings.h"
#include "model/status_box.h"
#include "platform/progdir.h"
#include "platform/keys.h"
#include "stdpanel/panels.h"

namespace {

struct option_panel {
  int row, column, height, width;  // the dialog
  const char* title;
  int label_column;                // the label stands on dialog row 1
  const char* label;
  int set_row, set_column, set_height, set_width;
  radio_handle* choices;
  int count;                       // at most 3
  int button_row;
  const key_code* critical_keys;
  int critical_count;
  const key_code* hot_keys;        // hot_keys[i] marks choice i + 1
  const char* help_context;
};

// The items: 1 the radio set, 2 OK, 3 Cancel, 4 Help; the arrows cycle among the buttons.
constexpr int item_count = 4;

// Runs the panel on a copy of `setting`; on OK the copy is stored and 1 returned.
int run_option_panel(const option_panel& p, int& setting) {
  int selection = setting;
  dialog_handle* d = create_dialog(p.row, p.column, p.height, p.width, p.title, p.critical_keys,
                                   p.critical_count);
  put_dialog(d, 1, p.label_column, p.label);
  radioset_handle* set = create_radioset(d, p.set_row, p.set_column, p.set_height, p.set_width,
                                         p.choices, p.count, &selection);
  button_handle* ok = create_button(d, p.button_row, 1, "OK|<ENTER>|");
  button_handle* cancel = create_button(d, p.button_row, 12, "Cancel|<ESC>|");
  button_handle* help = create_button(d, p.button_row, 25, "Help|<F1>|");
  const std::array<panel_item, item_count> items{{
      {.radioset = set},
      {.button = ok, .pressed = keys::enter},
      {.button = cancel, .pressed = keys::esc},
      {.button = help, .pressed = keys::f1},
  }};

  panel_hot_key hot[3]{};
  for (int i = 0; i < p.count; ++i) hot[i] = {p.hot_keys[i], 1, &selection, i + 1};

  key_code key;
  {
    panel_key_line key_line;
    key = run_panel_loop(items.data(), item_count, hot, p.count, p.help_context, 2);
  }
  remove_panel_items(items.data(), item_count);
  remove_dialog(d);

  if (key != keys::enter) return 0;
  setting = selection;
  return 1;
}

radio_handle port_choices[] = {{1, 1, "Printer Port |1| (LPT1)"},
                               {2, 1, "Printer Port |2| (LPT2)"},
                               {3, 1, "Printer Port |3| (LPT3)"}};
constexpr key_code port_keys[] = {keys::enter, keys::esc,   keys::f1,    keys::tab,
                                  keys::shift_tab, keys::alt_1, keys::alt_2, keys::alt_3};

radio_handle lcd_choices[] = {{1, 1, "|C|hannel Display"}, {2, 1, "|F|requency Display"}};
constexpr key_code lcd_keys[] = {keys::enter,     keys::esc,   keys::f1,   keys::tab,
                                 keys::shift_tab, keys::alt_c, keys::alt_f};

radio_handle protect_choices[] = {{1, 1, "|Y|es"}, {2, 1, "|N|o"}};
constexpr key_code protect_keys[] = {keys::enter,     keys::esc,   keys::f1,   keys::tab,
                                     keys::shift_tab, keys::alt_y, keys::alt_n};

}  // namespace

void printer_port_panel() {
  const option_panel p{7, 22, 10, 35, "PRINTER PORT", 2, "Select the MBT-5 printer port:",
                       3, 5, 3, 8, port_choices, 3, 7, port_keys, 8, port_keys + 5,
                       "PRINTER_PORT"};
  if (!run_option_panel(p, printer_port)) return;
  // The choice still holds for this run when it cannot be kept, which is said.
  const std::string not_kept = store_config();
  if (!not_kept.empty()) error_panel(not_kept.c_str());
  update_status();
}

void lcd_display_panel() {
  const option_panel p{8, 22, 9, 35, "LCD DISPLAY", 4, "Select LCD display option:",
                       3, 7, 2, 21, lcd_choices, 2, 6, lcd_keys, 7, lcd_keys + 5,
                       "LCD_DISPLAY"};
  if (run_option_panel(p, lcd_display)) update_status();
}

void write_protect_panel() {
  const option_panel p{8, 22, 9, 35, "PROTECT", 6, "Select protect option:",
                       3, 14, 2, 7, protect_choices, 2, 6, protect_keys, 7, protect_keys + 5,
                       "PROTECT"};
  if (run_option_panel(p, write_protect)) update_status();
}
