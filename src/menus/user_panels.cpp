// The user's functions panel (the radio's user-mode items S-1 to S-8) and the miscellaneous
// functions panel (auto dialer memories M-1 to M-7, condition code, transmit power).
#include <array>
#include <cstdio>
#include <cstring>

#include "menus/panels.h"
#include "menus/settings_panel.h"
#include "model/settings.h"
#include "platform/keys.h"

namespace {

// Choice 1 is On and choice 2 is Off, and the settings hold these numbers, not 0 and 1. Four radio
// sets of the user's functions panel share this table, so a new wording shows in all of them.
radio_handle available[] = {{1, 1, "On: Available"}, {2, 1, "Off: Not available"}};
radio_handle permitted[] = {{1, 1, "On: Permitted"}, {2, 1, "Off: Not permitted"}};
radio_handle beep_choices[] = {{1, 1, "On: Beep On"}, {2, 1, "Off: Beep off"}};
// The marked letters are backed by Alt-L and Alt-H in other_functions_panel, which store 1 and 2.
radio_handle power_choices[] = {{1, 1, "|L|ow power"}, {2, 1, "|H|igh power"}};

// The setting tot counts these entries from 1, so its time is (tot - 1) * 30 seconds: 1 is 0sec, 5
// is 120sec and 16 is 450sec.
const char* const tot_list[tot_codes] = {"  0sec", " 30sec", " 60sec", " 90sec",
                                         "120sec", "150sec", "180sec", "210sec",
                                         "240sec", "270sec", "300sec", "330sec",
                                         "360sec", "390sec", "420sec", "450sec"};

// Handed to create_dialog as the panel's critical keys. Each key of users_hot_keys is listed here
// too; keep the two in step when adding one.
constexpr key_code users_keys[] = {keys::enter,     keys::esc,   keys::f1,    keys::tab,
                                   keys::shift_tab, keys::alt_l, keys::alt_s, keys::alt_o,
                                   keys::alt_p,     keys::alt_m, keys::alt_c, keys::alt_t,
                                   keys::alt_b};

// The numbers are 1-based positions in the items array of users_functions_panel, so reordering
// that array means renumbering here. With no selection given, these keys move the focus and change
// no setting.
constexpr panel_hot_key users_hot_keys[] = {
    {keys::alt_l, 1}, {keys::alt_s, 2}, {keys::alt_o, 3}, {keys::alt_p, 4},
    {keys::alt_m, 5}, {keys::alt_c, 6}, {keys::alt_t, 7}, {keys::alt_b, 8}};

// Alt-1 to Alt-7 at the end reach the memories M-1 to M-7, whose labels mark no letter; the keys
// before them are the panel's own, in their order.
constexpr key_code other_keys[] = {keys::f1,    keys::enter, keys::esc,   keys::tab,
                                   keys::shift_tab, keys::alt_l, keys::alt_h, keys::alt_c,
                                   keys::alt_1, keys::alt_2, keys::alt_3, keys::alt_4,
                                   keys::alt_5, keys::alt_6, keys::alt_7};
// Entry i serves twice in other_functions_panel: as the hot key that focuses memory field i + 1
// and as that field's own_key.
constexpr key_code memory_keys[auto_dialer_count] = {keys::alt_1, keys::alt_2, keys::alt_3,
                                                     keys::alt_4, keys::alt_5, keys::alt_6,
                                                     keys::alt_7};

const char* const memory_labels[auto_dialer_count] = {
    "M-1: Auto dialer memory 1st channel", "M-2: Auto dialer memory 2nd channel",
    "M-3: Auto dialer memory 3rd channel", "M-4: Auto dialer memory 4th channel",
    "M-5: Auto dialer memory 5th channel", "M-6: Auto dialer memory 6th channel",
    "M-7: Auto dialer memory 7th channel"};

// Gives the check the signature that panel_item::validate expects.
int check_env_code(char* text) { return validate_self_code(text); }

}  // namespace

// Works on local copies that the controls write to through pointers; the settings themselves are
// assigned only after Enter, so Esc drops all the edits together.
int users_functions_panel() {
  int bcl_select = bcl, bs_select = bs, tot_select = tot, transfer_select = transfer,
      monitor_select = monitor, ctcss_select = ctcss, scan_select = scan, beep_select = beep;
  // The time-out list shows 4 of its 16 choices; the current one must be among them.
  int tot_start = tot > 4 ? tot - 3 : 1;

  dialog_handle* d = create_dialog(2, 2, 20, 77, "User's functions specify", users_keys,
                                   int(std::size(users_keys)));
  put_dialog(d, 1, 1, "S-1 Busy channel |L|ockout:");
  put_dialog(d, 4, 1, "S-2 Battery |S|ave function:");
  put_dialog(d, 7, 1, "S-3 PTT Time |O|ut Timer:");
  put_dialog(d, 12, 1, "S-4 Change of transfer |P|ower:");
  put_dialog(d, 1, 35, "S-5 |M|onitor function:");
  put_dialog(d, 4, 35, "S-6 Change of |C|TCSS type:");
  put_dialog(d, 7, 35, "S-7 Scan |T|uning:");
  put_dialog(d, 10, 35, "S-8 |B|eep sound:");

  radioset_handle* bcl_set = create_radioset(d, 2, 2, 2, 10, available, 2, &bcl_select);
  radioset_handle* bs_set = create_radioset(d, 5, 2, 2, 10, available, 2, &bs_select);
  // The list gets both its first visible entry and its selection. With tot at 10, tot_start is 7
  // and entries 7 to 10 show; up to 4 the list starts at 1.
  list_handle* tot_box =
      create_list(d, 8, 2, 4, 10, tot_list, tot_codes, &tot_start, &tot_select, nullptr);
  radioset_handle* transfer_set = create_radioset(d, 13, 2, 2, 10, permitted, 2, &transfer_select);
  radioset_handle* monitor_set = create_radioset(d, 2, 36, 2, 10, available, 2, &monitor_select);
  radioset_handle* ctcss_set = create_radioset(d, 5, 36, 2, 10, permitted, 2, &ctcss_select);
  radioset_handle* scan_set = create_radioset(d, 8, 36, 2, 10, available, 2, &scan_select);
  radioset_handle* beep_set = create_radioset(d, 11, 36, 2, 10, beep_choices, 2, &beep_select);
  button_handle* ok = create_button(d, 13, 60, "OK|<ENTER>|");
  button_handle* cancel = create_button(d, 15, 60, "Cancel|<ESC>|");
  button_handle* help = create_button(d, 17, 60, "Help|<F1>|");

  // The order sets the Tab sequence and the item numbers used by users_hot_keys: S-1 to S-8 are
  // items 1 to 8, the buttons 9 to 11.
  const std::array<panel_item, 11> items{{
      {.radioset = bcl_set},
      {.radioset = bs_set},
      {.list = tot_box},
      {.radioset = transfer_set},
      {.radioset = monitor_set},
      {.radioset = ctcss_set},
      {.radioset = scan_set},
      {.radioset = beep_set},
      {.button = ok, .pressed = keys::enter},
      {.button = cancel, .pressed = keys::esc},
      {.button = help, .pressed = keys::f1},
  }};

  key_code key;
  {
    panel_key_line key_line;
    // No first_button is passed, so the arrows on the buttons run through all items: Right on Help
    // goes to S-1, and Left on OK goes to S-8.
    key = run_panel_loop(items.data(), int(items.size()), users_hot_keys,
                         int(std::size(users_hot_keys)), "USER_FUNCTION");
  }
  remove_panel_items(items.data(), int(items.size()));
  remove_dialog(d);

  if (key != keys::enter) return 0;
  bcl = bcl_select;
  bs = bs_select;
  tot = tot_select;
  transfer = transfer_select;
  monitor = monitor_select;
  ctcss = ctcss_select;
  scan = scan_select;
  beep = beep_select;
  return 1;
}

// Edits copies of the memories, the condition code and the power. A field is checked when the
// focus leaves it or Enter is pressed in it, so the copies are stored without another check at the
// end.
int other_functions_panel() {
  char auto_dialer_memory_new[auto_dialer_count][dial_string_length + 1];
  // The memories are copied whole in both directions, so the local array must have exactly the
  // size of the global one.
  static_assert(sizeof auto_dialer_memory_new == sizeof auto_dialer_memory);
  std::memcpy(auto_dialer_memory_new, auto_dialer_memory, sizeof auto_dialer_memory_new);
  // Three characters, the width of the field below, and the terminating null.
  char env_code_new[4];
  std::snprintf(env_code_new, sizeof env_code_new, "%s", env_code);
  int power_select = power;

  dialog_handle* d = create_dialog(2, 2, 20, 77, "Miscelloneous functions specify", other_keys,
                                   int(std::size(other_keys)));
  std::array<string_handle*, auto_dialer_count> memory_fields{};
  for (int i = 0; i < auto_dialer_count; ++i) {
    // Each memory takes two rows, label above field: M-1 uses rows 1 and 2, M-7 rows 13 and 14,
    // which leaves row 16 free for the note.
    put_dialog(d, 1 + 2 * i, 1, memory_labels[i]);
    memory_fields[i] = create_string(d, 2 + 2 * i, 2, dial_string_length,
                                     auto_dialer_memory_new[i], dial_string_length, nullptr,
                                     nullptr);
  }
  put_dialog(d, 16, 5, "(*=E,#=F)");
  put_dialog(d, 1, 40, "|C|ondition code:");
  string_handle* env_code_field = create_string(d, 2, 41, 3, env_code_new, 3, nullptr, nullptr);
  put_dialog(d, 3, 40, "Transmit power:");
  radioset_handle* power_set = create_radioset(d, 4, 41, 2, 10, power_choices, 2, &power_select);
  button_handle* ok = create_button(d, 13, 60, "OK|<ENTER>|");
  button_handle* cancel = create_button(d, 15, 60, "Cancel|<ESC>|");
  button_handle* help = create_button(d, 17, 60, "Help|<F1>|");

  // Seven memories, the condition code, the power set and three buttons. The indexes 7 to 11 below
  // are written out, so they and this count must change along with auto_dialer_count.
  constexpr int item_count = 12;
  std::array<panel_item, item_count> items{};
  std::array<panel_hot_key, auto_dialer_count + 3> hot_keys{};
  for (int i = 0; i < auto_dialer_count; ++i) {
    // own_key and the hot key name the same field: Alt-3 typed in M-3 skips the check but comes
    // straight back to M-3, so the check is only put off. Alt-4 typed there is checked first.
    items[i] = {.field = memory_fields[i], .validate = validate_ani_memory,
                .own_key = memory_keys[i]};
    hot_keys[i] = {memory_keys[i], i + 1};
  }
  items[7] = {.field = env_code_field, .validate = check_env_code, .own_key = keys::alt_c};
  items[8] = {.radioset = power_set};
  items[9] = {.button = ok, .pressed = keys::enter};
  items[10] = {.button = cancel, .pressed = keys::esc};
  items[11] = {.button = help, .pressed = keys::f1};
  // Item numbers are one above the array index: the condition code is items[7] and so item 8, the
  // power set item 9.
  hot_keys[7] = {keys::alt_c, 8};
  // These two also mark a choice, writing to the same power_select the radio set uses.
  hot_keys[8] = {keys::alt_l, 9, &power_select, 1};
  hot_keys[9] = {keys::alt_h, 9, &power_select, 2};

  key_code key;
  {
    panel_key_line key_line;
    key = run_panel_loop(items.data(), item_count, hot_keys.data(), int(hot_keys.size()),
                         "OTHER_FUNCTION");
  }
  remove_panel_items(items.data(), item_count);
  remove_dialog(d);

  if (key != keys::enter) return 0;
  // Reached only after Enter; until here the global memories, code and power are untouched.
  std::memcpy(auto_dialer_memory, auto_dialer_memory_new, sizeof auto_dialer_memory);
  std::snprintf(env_code, sizeof env_code, "%s", env_code_new);
  power = power_select;
  return 1;
}

// Clears is_saved after any OK, even if no value was changed; Cancel leaves it as it was.
int edit_users_functions() {
  const int result = users_functions_panel();
  if (result == 1) is_saved = 0;
  return result;
}

// The flag is cleared here and not in the panel, so a direct call of other_functions_panel stores
// the settings without marking them unsaved.
int edit_other_functions() {
  const int result = other_functions_panel();
  if (result == 1) is_saved = 0;
  return result;
}
