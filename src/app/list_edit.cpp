#include "app/list_edit.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "files/filecmd.h"
#include "model/channel.h"
#include "model/clipboard.h"
#include "model/settings.h"
#include "model/status_box.h"
#include "model/table_edit.h"
#include "model/undo.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "ui/tcua.h"

// ---- keys --------------------------------------------------------------------------------------

namespace {
// Digits typed closer together than this make one channel number.
constexpr uint64_t digit_gap_ms = 1000;

// Top-row digits, then the keypad's digits as they come with Num Lock on.
constexpr key_code digit_keys[] = {0x0B30, 0x0231, 0x0332, 0x0433, 0x0534, 0x0635, 0x0736,
                                   0x0837, 0x0938, 0x0A39, 0x5230, 0x4F31, 0x5032, 0x5133,
                                   0x4B34, 0x4C35, 0x4D36, 0x4737, 0x4838, 0x4939};

// Ins and Ctrl-Del in both their forms (0x93E0 is the grey Ctrl-Del).
constexpr key_code command_keys[] = {keys::ctrl_c,   keys::ctrl_x, keys::ctrl_v,   keys::ins,
                                     keys::grey_ins, keys::ctrl_del, 0x93E0,        keys::alt_up,
                                     keys::alt_down, keys::ctrl_z, keys::ctrl_y};
}  // namespace

std::vector<key_code> list_edit_keys() {
  std::vector<key_code> k(std::begin(command_keys), std::end(command_keys));
  k.insert(k.end(), std::begin(digit_keys), std::end(digit_keys));
  return k;
}

int channel_mark = 0;

namespace {

bool is_digit_key(key_code key) {
  return std::find(std::begin(digit_keys), std::end(digit_keys), key) != std::end(digit_keys);
}

// The channels a command works on: the marked range, or the selected channel.
struct range {
  int first, last;  // channel numbers, first <= last
};

range selected_range() {
  const int p = channel_select - 1;
  if (!channel_mark) return {p, p};
  const int m = channel_mark - 1;
  return {std::min(m, p), std::max(m, p)};
}

// ---- commands -------------------------------------------------------------------------------

// The typed number so far, when its last digit came, the item it selected and my_keys_taken()
// after that digit.
std::string typed_number;
uint64_t typed_at_ms = 0;
int typed_item = 0;
unsigned long typed_keys = 0;

void type_digit(char digit, list_handle* list) {
  const uint64_t now = clock_now_ms();
  std::string number = typed_number;
  // A pause, or any key between two digits (a move in the list, even one that came back to the
  // same row), starts a new number.
  if (now - typed_at_ms > digit_gap_ms || channel_select != typed_item ||
      my_keys_taken() != typed_keys + 1)
    number.clear();
  typed_keys = my_keys_taken();
  number += digit;
  // A digit that would make a number past the last channel is refused: the selection stays on
  // the number typed so far.
  if (number.size() > 3 || std::stoi(number) >= channel_count) {
    refuse_key();
    return;
  }
  typed_number = number;
  typed_at_ms = now;
  channel_mark = 0;
  typed_item = std::stoi(number) + 1;
  select_list_item(list, typed_item);
}

void move_range(int by, list_handle* list) {
  const range r = selected_range();
  if (!move_channels(r.first, r.last, by)) return;
  if (channel_mark) channel_mark += by;
  select_list_item(list, channel_select + by);
}

// After undo or redo the name goes with the table it belongs to, the STATUS box with the
// settings, and the list shows the selection the step brought back.
void show_state(const std::string& name, list_handle* list) {
  select_list_item(list, channel_select);
  std::snprintf(filename, sizeof filename, "%s", name.c_str());
  update_title();
  update_status();
}

}  // namespace

void end_typed_number() { typed_number.clear(); }

void run_list_edit(key_code key, list_handle* list) {
  if (is_digit_key(key)) {
    // A digit typed after blanks belongs to the list's own type-ahead ("  125"), which has
    // matched it already: the next visit goes on with it.
    if (list->typed > 0)
      list->view_x = list->typed;
    else
      type_digit(char(key & 0xFF), list);
    return;
  }
  end_typed_number();
  const range r = selected_range();
  std::string name;
  switch (key) {
    case keys::ctrl_c: copy_channels(r.first, r.last); return;  // the mark stays
    case keys::alt_up:
    case keys::alt_down: {
      change_begins(filename);
      move_range(key == keys::alt_up ? -1 : 1, list);
      change_ends(filename);
      return;  // the mark moves with its rows
    }
    case keys::ctrl_z:
      name = filename;
      if (undo_change(name)) show_state(name, list);
      break;
    case keys::ctrl_y:
      name = filename;
      if (redo_change(name)) show_state(name, list);
      break;
    default:
      change_begins(filename);
      switch (key) {
        case keys::ctrl_x:
          copy_channels(r.first, r.last);
          blank_channels(r.first, r.last);
          break;
        case keys::ctrl_v:
          if (!paste_channels(r.first)) {
            // Refused, or nothing to paste: the mark stays for another command.
            change_ends(filename);
            return;
          }
          break;
        case keys::ins:
        case keys::grey_ins: insert_channel(channel_select - 1); break;
        default:  // Ctrl-Del
          delete_channels(r.first, r.last);
          select_list_item(list, r.first + 1);
          break;
      }
      change_ends(filename);
      break;
  }
  channel_mark = 0;
}
