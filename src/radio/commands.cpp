// The Radio menu's commands. Each one selects the printer port, brings the writer and the radio
// up, reads the information block and only then does its work, all inside one claim of the port;
// the radio's power is left on at the end.
#include "radio/commands.h"

#include <cstdio>

#include "model/channel.h"
#include "model/guard.h"
#include "model/settings.h"
#include "model/status_box.h"
#include "radio/dtmfcode.h"
#include "radio/eeprom.h"
#include "radio/fastwrite.h"
#include "radio/link.h"
#include "radio/progress.h"
#include "radio/seqread.h"
#include "stdpanel/panels.h"
#include "ui/button.h"
#include "platform/keys.h"
#include "ui/window.h"

namespace {

// The link of one command. open() claims the port and brings the radio up; close() switches xwr
// off and gives the port back. A port that could not be selected is never driven, not even to
// switch xwr off.
struct radio_link {
  bool claimed = false;

  // 1 when the radio answered with a valid information block; 0 after its message.
  int open(dialog_handle* d) {
    progress_line(d, "Initialization and Power Up ...");
    if (!set_port()) return 0;
    claimed = true;
    init();
    xwr_on();
    return parse_info_block();
  }

  // After a complete write the radio is switched off and on, so that it starts with its new
  // memory.
  void close(dialog_handle* d, bool restart) {
    if (!claimed) return;
    xwr_off();
    if (restart) {
      progress_line(d, "       Resetting Radio ...       ");
      power_off();
      power_on();
    }
    claimed = false;
    release_port();
  }
};

// Writes one information block, with one more try; 0 when both failed.
int write_block_twice(const void* block, unsigned address, unsigned size) {
  return block_write(block, address, size) || block_write(block, address, size);
}

// Everything between the information block and the last channel; 1 when the radio now holds
// the whole table.
int write_everything(dialog_handle* d) {
  if (range_error() || !check_channels_fit()) return 0;
  if (!compatible_write) return fast_write(d);
  encode_info_settings();
  if (!write_block_twice(&info_block, info_block_address, sizeof info_block)) {
    error_panel("Information Block Write Failed");
    return 0;
  }
  encode_dtmf_settings();
  if (!write_block_twice(&dtmf_info_block, dtmf_info_block_address, sizeof dtmf_info_block)) {
    error_panel("DTMF Information Block Write Failed");
    return 0;
  }
  // Channels past the capacity are blank (range_error saw to that) and are never written.
  for (int i = 0; i < max_channel; ++i) {
    char line[40];
    std::snprintf(line, sizeof line, "     Writing Channel %3.3d ...     ", i);
    progress_line(d, line);
    if (!write_channel(i)) return 0;
    show_progress(d, i + 1, max_channel);
  }
  return 1;
}

}  // namespace

void read_all() {
  read_adjustments adjusted;
  const int was_saved = is_saved;
  if (!are_you_sure_dialog()) return;
  dialog_handle* d = open_progress("READ");
  radio_link link;
  if (!link.open(d)) {
    // The Yes gave the table up for the radio's, but the radio never answered: the table is
    // still the user's unsaved work, and leaving must go on asking for it.
    is_saved = was_saved;
  } else {
    new_channel_list();
    for (int i = 0; i < max_channel; ++i) {
      char line[40];
      std::snprintf(line, sizeof line, "     Reading Channel %3.3d ...     ", i);
      progress_line(d, line);
      if (!(compatible_write ? read_channel(i) : read_channel_sequential(i))) {
        // A table read only in part would pass for the radio's; it is dropped, while the
        // settings below are still taken over.
        new_channel_list();
        break;
      }
      show_progress(d, i + 1, max_channel);
    }
    // Values a channel file could not hold are brought into its range here, so that the
    // table saves and opens again; the user is told which once the Read is over.
    adjusted = decode_read_settings();
    remember_settings();
    update_status();
    is_saved = 0;
  }
  link.close(d, false);
  remove_dialog(d);
  if (!adjusted.names.empty()) error_panel(adjusted.message().c_str());
}

void write_all() {
  // Nothing in the program changes, so there is nothing to ask first.
  dialog_handle* d = open_progress("WRITE");
  radio_link link;
  bool complete = link.open(d) && write_everything(d);
  link.close(d, complete);
  remove_dialog(d);
}

void information() {
  static const key_code keys_list[] = {keys::esc};
  dialog_handle* d = create_dialog(8, 20, 6, 38, "INFORMATION", keys_list, 1);
  my_setcursor(0x2000);
  radio_link link;
  if (link.open(d)) {
    printf_dialog(d, 1, 3, "  This radio has %d channels.  ", int(max_channel));
    button_handle* ok = create_button(d, 3, 13, "OK|<ENTER>|");
    // A click beside the button leaves the box up.
    while (dialog_button(ok) == keys::mouse) {
    }
    remove_button(ok);
  }
  link.close(d, false);
  remove_dialog(d);
}

// ---- the capacity warning ------------------------------------------------------------------

namespace {

struct warning_line {
  int row, column;
  const char* text;
};

const warning_line capacity_warning[] = {
    {4, 12, "You are attempting to program a channel that exceeds the"},
    {5, 12, "maximum channel capacity of your radio."},
    {7, 12, "Please contact the nearest Tarvos dealer for a memory"},
    {8, 12, "channel expansion, or only program channels upto the"},
    {9, 12, "channel capacity listing in the RADIO INFORMATION box."},
    {11, 12, "To find your nearest dealer, please write to Tarvos"},
    {12, 12, "Radio Products, Customer Service, as shown below:"},
    {14, 27, "Address: as printed on the warranty"},
    {15, 27, "         card that came with your radio"},
    {16, 27, "Phone:   see the warranty card"},
    {17, 27, "Fax:     see the warranty card"},
    {19, 26, "<Press ANY key to continue>"},
};

}  // namespace

int range_error() {
  int first_used = -1;
  for (int i = max_channel; i < channel_count && first_used < 0; ++i)
    if (!is_blank_channel(channel_list[i])) first_used = i;
  if (first_used < 0) return 0;

  const uint8_t a = color_data.error_color;
  window_handle* w =
      create_window(3, 10, 18, 60, a, a, a, "ERROR", 1, 2, exploding_boxes ? 2 : 1, 0, 1);
  for (const warning_line& l : capacity_warning) put_text(l.row, l.column, l.text, a, a);
  my_getch_any();
  remove_window(w);
  return 1;
}
