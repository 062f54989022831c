// The DTMF functions panel: the radio's menu items d-1 to d-A.
#include <array>
#include <cstdio>

#include "menus/panels.h"
#include "menus/settings_panel.h"
#include "model/settings.h"
#include "platform/keys.h"

namespace {

const char* const ani_timing_list[] = {"1:PTT off->on", "2:PTT on->off",
                                       "3:PTT on->off & off->on", "4:ANI disable"};
const char* const c1wait_list[] = {"0.1sec", "0.4sec", "0.7sec", "1.0sec"};
// Serves two lists, d-4 and d-5, so a change of wording or order here shows in both.
const char* const msec_list[] = {" 50msec", " 80msec", "160msec", "200msec"};
const char* const dtmfcall_list[] = {"off:Not available", "1: 3 Columns", "2: 7 Columns",
                                     "3: 7 Columns & answer"};
const char* const answer_list[] = {"1:Self code", "2:environ. code", "3:single tone",
                                   "off:Do not answer"};
// Both radio sets, d-9 and d-0, are built from this one array. The buttons sit on rows 1 and 2,
// which fits the height of 2 given to create_radioset.
radio_handle on_off[] = {{1, 1, "On: Available"}, {2, 1, "Off: Not available"}};

// Alt-3 at the end reaches d-3, whose marked letter D belongs to d-6; the keys before it are the
// panel's own, in their order.
constexpr key_code dtmf_keys[] = {
    keys::f1,    keys::enter, keys::esc,   keys::tab,   keys::shift_tab, keys::alt_t,
    keys::alt_m, keys::alt_d, keys::alt_i, keys::alt_1, keys::alt_d,     keys::alt_o,
    keys::alt_s, keys::alt_g, keys::alt_a, keys::alt_n, keys::alt_3};

// The numbers count from 1 through the items array in dtmf_functions_panel, not from 0: Alt-M
// gives 2, the ANI memory field, and Alt-N gives 11, the answer list. Inserting or moving an item
// there means renumbering here. The three buttons, items 12 to 14, have no entry.
constexpr panel_hot_key dtmf_hot_keys[] = {
    {keys::alt_t, 1}, {keys::alt_m, 2}, {keys::alt_3, 3}, {keys::alt_i, 4},
    {keys::alt_1, 5}, {keys::alt_d, 6}, {keys::alt_o, 7}, {keys::alt_s, 8},
    {keys::alt_g, 9}, {keys::alt_a, 10}, {keys::alt_n, 11}};

// Eleven settings and three buttons. It sizes the items array and is passed on as its length, so a
// smaller initializer would leave empty items at the end that the loop still gets.
constexpr int item_count = 14;

int check_self_code(char* text) { return validate_self_code(text); }

}  // namespace

int dtmf_functions_panel() {
  // The controls work on these copies and not on the settings themselves, so leaving the panel
  // without Enter needs no undo.
  int ani_timing_select = ani_timing, c1wait_select = c1wait, bptime_select = bptime,
      c1tran_select = c1tran, dtmfcall_select = dtmfcall, groupcall_select = groupcall,
      aof_select = aof, answer_select = answer;
  int ani_timing_start = 1, c1wait_start = 1, bptime_start = 1, c1tran_start = 1,
      dtmfcall_start = 1, answer_start = 1;
  // Each buffer has one byte more than the length limit given to its create_string call, for the
  // terminator: self_code_new holds 3 characters in 4 bytes. Change the size and the limit
  // together.
  char ani_memory_new[dial_string_length + 1], self_code_new[4], middle_code_new[2];
  std::snprintf(ani_memory_new, sizeof ani_memory_new, "%s", ani_memory);
  std::snprintf(self_code_new, sizeof self_code_new, "%s", self_code);
  std::snprintf(middle_code_new, sizeof middle_code_new, "%s", middle_code);

  dialog_handle* d = create_dialog(2, 2, 20, 77, "DTMF functions specify", dtmf_keys,
                                   int(std::size(dtmf_keys)));
  // Each label stands one row above and one column left of its control: d-1 at 1,1 has its list at
  // 2,2, and d-A at 4,52 has its list at 5,53. Move the two as a pair.
  put_dialog(d, 1, 1, "d-1 ANI |T|iming:");
  put_dialog(d, 6, 1, "d-2 ANI |M|emory:(*=E,#=F)");
  put_dialog(d, 8, 1, "d-3 |D|elay for 1st digit:");
  put_dialog(d, 13, 1, "d-4 TX/|I|nterval Time:");
  put_dialog(d, 1, 27, "d-5 |1|st digit:");
  put_dialog(d, 6, 27, "d-6 |D|TMF pager mode:");
  put_dialog(d, 11, 27, "d-7 |O|wn code:");
  put_dialog(d, 13, 27, "d-8 |S|eparating character:(*=E,#=F)");
  put_dialog(d, 15, 27, "d-9 |G|roup pager func:");
  put_dialog(d, 1, 52, "d-0 |A|nswer on/off:");
  put_dialog(d, 4, 52, "d-A A|n|swer:");

  list_handle* ani_timing_box =
      create_list(d, 2, 2, 4, 25, ani_timing_list, 4, &ani_timing_start, &ani_timing_select,
                  nullptr);
  string_handle* ani_memory_field = create_string(d, 7, 2, 24, ani_memory_new,
                                                  dial_string_length, nullptr, nullptr);
  list_handle* c1wait_box =
      create_list(d, 9, 2, 4, 10, c1wait_list, 4, &c1wait_start, &c1wait_select, nullptr);
  list_handle* bptime_box =
      create_list(d, 14, 2, 4, 10, msec_list, 4, &bptime_start, &bptime_select, nullptr);
  list_handle* c1tran_box =
      create_list(d, 2, 28, 4, 10, msec_list, 4, &c1tran_start, &c1tran_select, nullptr);
  list_handle* dtmfcall_box = create_list(d, 7, 28, 4, 23, dtmfcall_list, 4, &dtmfcall_start,
                                          &dtmfcall_select, nullptr);
  string_handle* self_code_field = create_string(d, 12, 28, 3, self_code_new, 3, nullptr, nullptr);
  string_handle* middle_code_field =
      create_string(d, 14, 28, 1, middle_code_new, 1, nullptr, nullptr);
  radioset_handle* groupcall_set = create_radioset(d, 16, 28, 2, 10, on_off, 2, &groupcall_select);
  radioset_handle* aof_set = create_radioset(d, 2, 53, 2, 10, on_off, 2, &aof_select);
  list_handle* answer_box =
      create_list(d, 5, 53, 4, 23, answer_list, 4, &answer_start, &answer_select, nullptr);
  button_handle* ok = create_button(d, 13, 65, "OK|<ENTER>|");
  button_handle* cancel = create_button(d, 15, 65, "Cancel|<ESC>|");
  button_handle* help = create_button(d, 17, 65, "Help|<F1>|");

  // The order matters: the first eleven items follow the labels d-1 to d-A, and dtmf_hot_keys
  // refers to them by position. The own_key of a text field repeats that field's entry in
  // dtmf_hot_keys, such as Alt-O for item 7, so a changed letter has to be changed in both, in
  // dtmf_keys and in the label.
  const std::array<panel_item, item_count> items{{
      {.list = ani_timing_box},
      {.field = ani_memory_field, .validate = validate_ani_memory, .own_key = keys::alt_m},
      {.list = c1wait_box},
      {.list = bptime_box},
      {.list = c1tran_box},
      {.list = dtmfcall_box},
      {.field = self_code_field, .validate = check_self_code, .own_key = keys::alt_o},
      {.field = middle_code_field, .validate = validate_middle_code, .own_key = keys::alt_s},
      {.radioset = groupcall_set},
      {.radioset = aof_set},
      {.list = answer_box},
      {.button = ok, .pressed = keys::enter},
      {.button = cancel, .pressed = keys::esc},
      {.button = help, .pressed = keys::f1},
  }};

  key_code key;
  {
    // The inner block ends the life of key_line as soon as the loop returns, before the items and
    // the dialog are removed.
    panel_key_line key_line;
    key = run_panel_loop(items.data(), item_count, dtmf_hot_keys, int(std::size(dtmf_hot_keys)),
                         "DTMF_FUNCTION");
  }
  remove_panel_items(items.data(), item_count);
  remove_dialog(d);

  // Past this point the copies replace the settings, all of them together. Any other key leaves
  // every setting as it was and returns 0, which edit_dtmf_functions takes as no change.
  if (key != keys::enter) return 0;
  ani_timing = ani_timing_select;
  std::snprintf(ani_memory, sizeof ani_memory, "%s", ani_memory_new);
  c1wait = c1wait_select;
  bptime = bptime_select;
  c1tran = c1tran_select;
  dtmfcall = dtmfcall_select;
  std::snprintf(self_code, sizeof self_code, "%s", self_code_new);
  std::snprintf(middle_code, sizeof middle_code, "%s", middle_code_new);
  groupcall = groupcall_select;
  aof = aof_select;
  answer = answer_select;
  return 1;
}

int edit_dtmf_functions() {
  const int result = dtmf_functions_panel();
  // Enter counts as a change even when the values are the same as before, since nothing compares
  // them. After a cancel is_saved keeps its value.
  if (result == 1) is_saved = 0;
  return result;
}
