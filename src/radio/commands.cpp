// The Radio menu's commands and the cores under them. Each core selects the printer port, brings
// the writer and the radio up, reads the information block and only then does its work, all
// inside one claim of the port; the radio's power is left on at the end.
#include "radio/commands.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <utility>

#include "model/channel.h"
#include "model/guard.h"
#include "model/settings.h"
#include "model/status_box.h"
#include "radio/bus.h"
#include "radio/dtmfcode.h"
#include "radio/eeprom.h"
#include "radio/fastwrite.h"
#include "radio/progress.h"
#include "radio/seqread.h"
#include "stdpanel/panels.h"
#include "ui/button.h"
#include "platform/keyboard.h"
#include "platform/keys.h"
#include "platform/message.h"
#include "platform/signals.h"
#include "ui/window.h"

// What a radio command ends on; its message and its history line say the same. "%s" is the
// command (Write, Restore), the cause or the channel.
namespace commands_messages {
constexpr const char* interrupted_unchanged = "%s Interrupted; Radio Not Changed";
constexpr const char* backup_read_failed = "Backup Read Failed; Radio Not Changed";
constexpr const char* backup_not_stored = "Backup Not Stored (%s); Radio Not Changed";
constexpr const char* no_channel_verified = "Write Interrupted; No Channel Verified";
constexpr const char* last_verified = "Write Interrupted; Last Verified Channel %s";
constexpr const char* partly_restored = "Restore Interrupted; Radio Partly Restored";
constexpr const char* image_not_saved = "Image Not Saved";
constexpr const char* history_not_written = "History Not Written: %s";
constexpr const char* read_interrupted = "Read Interrupted";
constexpr const char* information_interrupted = "Information Interrupted";
constexpr const char* backup_interrupted = "Backup Interrupted";
constexpr const char* capacity_exceeded =
    "Channel %3.3d exceeds the maximum channel capacity of your radio (%d channels)";
}  // namespace commands_messages

namespace {

// How the link is left at the end of a command.
enum class ending {
  power_on,   // radio power stays on, as after every command
  restart,    // off and on again, so that the radio starts with its new memory
  power_off,  // off: a write was stopped half-way, and the radio must not run on it
};

// The bus of one command. open() claims the interface and brings the radio up; close() ends the
// transfers and gives the interface back. An interface that could not be claimed is never
// driven, not even to end the transfers.
struct radio_link {
  eeprom_bus& bus = radio_bus();
  bool claimed = false;
  bool stopped = false;  // asked to stop while the radio came up; nothing was said to it

  // 1 when the interface is claimed and the radio up; 0 after its message, or with `stopped`
  // when the command was asked to stop meanwhile (the power-up wait ends early then, and a radio
  // that may still be starting is not spoken to: the command says it was interrupted).
  int power_up(progress_sink& p) {
    p.phase(radio_phase::power_up);
    if (!bus.claim()) return 0;
    claimed = true;
    bus.bring_up();
    stopped = p.stop_requested();
    return !stopped;
  }

  // 1 when the radio answered with a valid information block; 0 after its message.
  int open(progress_sink& p) { return power_up(p) && parse_info_block(); }

  // 0 when giving the port back lost something (after its message), else 1.
  int close(progress_sink& p, ending how) {
    if (!claimed) return 1;
    bus.wind_down();
    if (how == ending::restart) {
      p.phase(radio_phase::resetting);
      bus.power_off();
      bus.power_on();
    } else if (how == ending::power_off) {
      bus.power_off();
    }
    claimed = false;
    return bus.release();
  }
};

// `changed`: bytes may have reached the radio before the command ended.
ending ending_for(radio_result r, bool changed) {
  if (r == radio_result::done) return ending::restart;
  if (r == radio_result::interrupted) return ending::power_off;
  // The writer leaves a radio that a failed write left half-written on, as it always has; one
  // switched by hand is asked to go off, as after a stop, since nothing switches it then.
  if (r == radio_result::failed && changed && !radio_bus().switches_power())
    return ending::power_off;
  return ending::power_on;
}

// Writes one information block, with one more try; 0 when both failed.
int write_block_twice(const void* block, unsigned address, unsigned size) {
  return block_write(block, address, size) || block_write(block, address, size);
}

// ---- the write's record ----------------------------------------------------------------------
// What the history says about one write, filled in as the write goes. The result is the first
// cause the write ended on, in the words its message used; the command line's result line says
// the same.
struct write_record {
  history_entry entry;
  radio_result result = radio_result::no_radio;
  bool changed = false;       // writing has begun: bytes may have reached the radio
  std::string history_error;  // why a line could not be added, the first time it could not

  write_record(const char* command, const char* file) {
    entry.when = std::time(nullptr);
    entry.command = command;
    entry.source = file ? file : "";
    entry.result = eeprom_messages::not_responding;
  }
  radio_result end(radio_result r, const std::string& why) {
    result = r;
    entry.result = r == radio_result::done ? "done" : why;
    return r;
  }
  // Stopped with its message `text`.
  radio_result interrupted(message_sink& m, const std::string& text) {
    m.message(text.c_str());
    return end(radio_result::interrupted, text);
  }
  // The link never came up: a port that could not be used, or else a radio that did not answer.
  void not_up() {
    const std::string why = radio_bus().claim_failure();
    if (!why.empty()) entry.result = why;
  }
  // The radio is about to change, its backup kept: a line that says so, and stays the last word
  // of a write the program never finished (killed, or the machine gone).
  void started() {
    history_entry line = entry;
    line.when = std::time(nullptr);
    line.result = "started";
    add(line);
  }
  // After the port is back: a failed release spoils a write that was otherwise done.
  radio_result log(int released, message_sink& m) {
    if (!released && result == radio_result::done) end(radio_result::failed, commands_messages::image_not_saved);
    entry.when = std::time(nullptr);
    add(entry);
    if (!history_error.empty()) m.message(message_fill(commands_messages::history_not_written, {history_error}).c_str());
    return result;
  }

 private:
  void add(const history_entry& line) {
    std::string error;
    if (!append_history(line, error) && history_error.empty()) history_error = error;
  }
};

// The radio's whole EEPROM, read for a backup before anything is written. false after its
// message, with the record saying how the command ends. `answered` says whether the radio has
// answered already (it has when its information block was read); when it has not, a radio that
// does not answer now is not there.
bool read_backup(progress_sink& p, message_sink& m, write_record& rec, eeprom_image& image,
                 const char* what, bool answered) {
  p.phase(radio_phase::backup);
  const image_read r = read_image(image, p);
  if (r == image_read::done) return true;
  if (r == image_read::stopped) {
    rec.interrupted(m, message_fill(commands_messages::interrupted_unchanged, {what}));
  } else if (!answered && r == image_read::no_answer) {
    m.message(eeprom_messages::not_responding);
    rec.end(radio_result::no_radio, eeprom_messages::not_responding);
  } else {
    m.message(commands_messages::backup_read_failed);
    rec.end(radio_result::failed, commands_messages::backup_read_failed);
  }
  return false;
}

// Keeps the image read as the backup. false after its message.
bool keep_backup(message_sink& m, write_record& rec, const eeprom_image& image) {
  std::string path, error;
  if (!store_backup(image, std::time(nullptr), path, error)) {
    const std::string text = message_fill(commands_messages::backup_not_stored, {error});
    m.message(text.c_str());
    rec.end(radio_result::failed, text);
    return false;
  }
  rec.entry.backup = path.substr(path.find_last_of('/') + 1);
  rec.started();
  return true;
}

bool take_backup(progress_sink& p, message_sink& m, write_record& rec, eeprom_image& image,
                 const char* what, bool answered) {
  return read_backup(p, m, rec, image, what, answered) && keep_backup(m, rec, image);
}

// The fast Write's preparation: the backup read first, and the information blocks taken from
// it, so that the radio is read once. A bad check byte gets one more read, as the information
// block always has. false after its message.
bool read_radio_once(progress_sink& p, message_sink& m, write_record& rec, eeprom_image& image) {
  if (!read_backup(p, m, rec, image, "Write", false)) return false;
  if (image[0] != 0xA5 && !read_backup(p, m, rec, image, "Write", true)) return false;
  if (!parse_info_image(image)) {
    rec.end(radio_result::no_radio, eeprom_messages::not_responding);
    return false;
  }
  return true;
}

// The message of a write stopped after `last` (the last channel verified, -1 for none) when
// `written` says whether anything reached the radio yet.
std::string interrupted_text(bool written, int last) {
  if (!written) return message_fill(commands_messages::interrupted_unchanged, {"Write"});
  if (last < 0) return commands_messages::no_channel_verified;
  return message_fill(commands_messages::last_verified, {std::to_string(last)});
}

// Everything after the radio is up, in this order: the information block (the fast way from the
// backup's image, read first), the capacity, the backup, the two information blocks, the
// channels.
radio_result write_everything(progress_sink& p, message_sink& m, write_record& rec) {
  eeprom_image backup;
  if (compatible_write ? !parse_info_block() : !read_radio_once(p, m, rec, backup))
    return rec.result;
  rec.entry.capacity = max_channel;
  const int past = first_channel_past_capacity();
  if (past >= 0) {
    m.capacity_exceeded(past, max_channel);
    return rec.end(radio_result::failed, capacity_exceeded_text(past, max_channel));
  }
  // Its message ("Invalid Data; Channel %d") has been shown.
  if (!check_channels_fit()) return rec.end(radio_result::failed, "Invalid Data");
  if (compatible_write ? !take_backup(p, m, rec, backup, "Write", true)
                       : !keep_backup(m, rec, backup))
    return rec.result;

  auto stopped = [&](bool written, int last) {
    return rec.interrupted(m, interrupted_text(written, last));
  };
  if (p.stop_requested()) return stopped(false, -1);
  if (!compatible_write) {
    fast_write_result f = fast_write(backup, p);
    rec.changed = f.written;
    if (f.outcome == fast_write_outcome::done) return rec.end(radio_result::done, "");
    if (f.outcome == fast_write_outcome::stopped) return stopped(f.written, f.last_verified);
    return rec.end(radio_result::failed, f.message);
  }
  p.phase(radio_phase::blocks);
  rec.changed = true;
  encode_info_settings();
  if (!write_block_twice(&info_block, info_block_address, sizeof info_block)) {
    m.message(eeprom_messages::info_write_failed);
    return rec.end(radio_result::failed, eeprom_messages::info_write_failed);
  }
  encode_dtmf_settings();
  if (!write_block_twice(&dtmf_info_block, dtmf_info_block_address, sizeof dtmf_info_block)) {
    m.message(eeprom_messages::dtmf_write_failed);
    return rec.end(radio_result::failed, eeprom_messages::dtmf_write_failed);
  }
  // Channels past the capacity are blank (checked above) and are never written.
  p.phase(radio_phase::writing);
  for (int i = 0; i < max_channel; ++i) {
    if (p.stop_requested()) return stopped(true, i - 1);
    p.item(i);
    if (!write_channel(i))
      return rec.end(radio_result::failed,
                     message_fill(eeprom_messages::write_failed, {std::to_string(i)}));
    p.done(i + 1, max_channel);
  }
  return rec.end(radio_result::done, "");
}

// The bytes of `image` that differ from the radio's, after the radio's own are kept: by pages,
// or byte by byte the compatible way.
radio_result restore_everything(const eeprom_image& image, progress_sink& p, message_sink& m,
                                write_record& rec) {
  eeprom_image now;
  if (!read_backup(p, m, rec, now, "Restore", false)) return rec.result;
  // Before the backup is kept: its "started" line names the radio's capacity, as the last line
  // of the restore does.
  if (now[0] == 0xA5) rec.entry.capacity = capacity(now[6], now[7]);
  if (!keep_backup(m, rec, now)) return rec.result;
  p.phase(radio_phase::restoring);
  auto stopped = [&](bool written) {
    return rec.interrupted(m, written ? commands_messages::partly_restored
                                      : message_fill(commands_messages::interrupted_unchanged,
                                                     {"Restore"}));
  };
  if (!compatible_write) {
    const fast_write_result f = fast_restore(now, image, p);
    rec.changed = f.written;
    if (f.outcome == fast_write_outcome::done) return rec.end(radio_result::done, "");
    if (f.outcome == fast_write_outcome::stopped) return stopped(f.written);
    m.message(f.message.c_str());
    return rec.end(radio_result::failed, f.message);
  }
  int differing = 0;
  for (unsigned a = 0; a < eeprom_size; ++a) differing += now[a] != image[a];
  int written = 0;
  for (unsigned a = 0; a < eeprom_size; ++a) {
    if (now[a] == image[a]) continue;
    if (p.stop_requested()) return stopped(written > 0);
    p.item(int(a));
    rec.changed = true;
    if (!write_block_twice(&image[a], a, 1)) {
      const std::string text = message_fill(eeprom_messages::restore_failed, {std::to_string(a)});
      m.message(text.c_str());
      return rec.end(radio_result::failed, text);
    }
    p.done(++written, differing);
  }
  return rec.end(radio_result::done, "");
}

std::vector<std::string> unshown;  // see take_unshown_messages

// The screen's sinks: the progress dialog and the error panels. A panel that waits for a key
// takes only one pressed once it shows, never one typed while the radio was at work. Once the
// program has been told to end, no one may be there to close a panel: the message is kept for
// the user's own screen instead.
struct panel_messages : message_sink {
  void message(const char* text) override {
    if (shutdown_waiting()) {
      unshown.emplace_back(text);
      return;
    }
    platform_discard_input();
    error_panel(text);
  }
  void capacity_exceeded(int channel, int capacity) override {
    if (shutdown_waiting()) {
      unshown.push_back(capacity_exceeded_text(channel, capacity));
      return;
    }
    platform_discard_input();
    capacity_warning();
  }
};

// What a menu command's radio work is wrapped in, declared before the rest of the command.
// Keys, clicks and pastes made while a radio command ran were made at a screen that could not
// act on them: they end with the command, so that none opens a panel or moves the table after.
// A termination signal meanwhile stops the command, and ends the program only once everything
// else of the command is done.
struct command_scope {
  shutdown_held until_the_command_is_over;
  ~command_scope() { platform_discard_input(); }
};

}  // namespace

// ---- the cores -------------------------------------------------------------------------------

radio_result read_radio(progress_sink& p, message_sink& m, read_adjustments* adjusted) {
  radio_link link;
  radio_result r = radio_result::no_radio;
  if (link.open(p)) {
    r = radio_result::done;
    new_channel_list();
    p.phase(radio_phase::reading);
    for (int i = 0; i < max_channel; ++i) {
      if (p.stop_requested()) {
        m.message(commands_messages::read_interrupted);
        new_channel_list();
        r = radio_result::interrupted;
        break;
      }
      p.item(i);
      if (!(compatible_write ? read_channel(i) : read_channel_sequential(i))) {
        // A table read only in part would pass for the radio's; it is dropped, while the
        // settings below are still taken over.
        new_channel_list();
        r = radio_result::failed;
        break;
      }
      p.done(i + 1, max_channel);
    }
    // Values a channel file could not hold are brought into its range here, so that the
    // table saves and opens again; the caller tells the user which.
    read_adjustments a = decode_read_settings();
    remember_settings();
    if (adjusted) *adjusted = a;
  } else if (link.stopped) {
    m.message(commands_messages::read_interrupted);  // before the radio was read: nothing changed
  }
  if (!link.close(p, ending::power_on) && r == radio_result::done) r = radio_result::failed;
  return r;
}

radio_result write_radio(progress_sink& p, message_sink& m, const char* file,
                         std::string* backup, std::string* said) {
  write_record rec("write", file);
  radio_link link;
  if (link.power_up(p)) {
    write_everything(p, m, rec);
  } else if (link.stopped) {
    rec.interrupted(m, message_fill(commands_messages::interrupted_unchanged, {"Write"}));
  } else if (!link.claimed) {
    rec.not_up();
  }
  const radio_result r = rec.log(link.close(p, ending_for(rec.result, rec.changed)), m);
  if (backup) *backup = rec.entry.backup;
  if (said) *said = rec.entry.result;
  return r;
}

radio_result radio_information(progress_sink& p, message_sink& m,
                               const std::function<void()>& show) {
  radio_link link;
  radio_result r = radio_result::no_radio;
  if (link.open(p)) {
    show();
    r = radio_result::done;
  } else if (link.stopped) {
    m.message(commands_messages::information_interrupted);
  }
  if (!link.close(p, ending::power_on) && r == radio_result::done) r = radio_result::failed;
  return r;
}

radio_result backup_radio(eeprom_image& image, progress_sink& p, message_sink& m) {
  radio_link link;
  radio_result r = radio_result::no_radio;
  if (link.power_up(p)) {
    p.phase(radio_phase::backup);
    const image_read read = read_image(image, p);
    if (read == image_read::done) {
      r = radio_result::done;
    } else if (read == image_read::stopped) {
      m.message(commands_messages::backup_interrupted);
      r = radio_result::interrupted;
    } else {
      m.message(eeprom_messages::not_responding);
    }
  } else if (link.stopped) {
    m.message(commands_messages::backup_interrupted);
    r = radio_result::interrupted;
  }
  if (!link.close(p, ending::power_on) && r == radio_result::done) r = radio_result::failed;
  return r;
}

radio_result restore_radio(const eeprom_image& image, progress_sink& p, message_sink& m,
                           const char* file, std::string* backup, std::string* said) {
  write_record rec("restore", file);
  radio_link link;
  // The radio's information block is not needed: a restore is the way back for a radio whose
  // memory a failed write has left unreadable to the other commands.
  if (link.power_up(p))
    restore_everything(image, p, m, rec);
  else if (link.stopped)
    rec.interrupted(m, message_fill(commands_messages::interrupted_unchanged, {"Restore"}));
  else
    rec.not_up();
  const radio_result r = rec.log(link.close(p, ending_for(rec.result, rec.changed)), m);
  if (backup) *backup = rec.entry.backup;
  if (said) *said = rec.entry.result;
  return r;
}

// ---- the menu commands -----------------------------------------------------------------------

void read_all() {
  read_adjustments adjusted;
  const int was_saved = is_saved;
  if (!are_you_sure_dialog()) return;
  command_scope command;
  dialog_handle* d = open_progress("READ");
  dialog_progress progress(d);
  panel_messages messages;
  if (read_radio(progress, messages, &adjusted) == radio_result::no_radio) {
    // The Yes gave the table up for the radio's, but the radio never answered: the table is
    // still the user's unsaved work, and leaving must go on asking for it.
    is_saved = was_saved;
  } else {
    update_status();
    is_saved = 0;
  }
  remove_dialog(d);
  if (!adjusted.names.empty()) messages.message(adjusted.message().c_str());
}

void write_all_named(const char* file) {
  // Nothing in the program changes, so there is nothing to ask first.
  command_scope command;
  dialog_handle* d = open_progress("WRITE");
  dialog_progress progress(d);
  panel_messages messages;
  write_radio(progress, messages, file);
  remove_dialog(d);
}

void write_all() { write_all_named(nullptr); }

std::vector<std::string> take_unshown_messages() { return std::exchange(unshown, {}); }

void information() {
  static const key_code keys_list[] = {keys::esc};
  command_scope command;
  dialog_handle* d = create_dialog(8, 20, 6, 38, "INFORMATION", keys_list, 1);
  my_setcursor(0x2000);
  dialog_progress progress(d);
  panel_messages messages;
  radio_information(progress, messages, [d] {
    printf_dialog(d, 1, 3, "  This radio has %d channels.  ", int(max_channel));
    platform_discard_input();  // an Enter typed during the power-up is no answer to the box
    button_handle* ok = create_button(d, 3, 13, "OK|<ENTER>|");
    // A click beside the button leaves the box up.
    while (dialog_button(ok) == keys::mouse) {
    }
    remove_button(ok);
  });
  remove_dialog(d);
}

// ---- the capacity warning ------------------------------------------------------------------

namespace {

struct warning_line {
  int row, column;
  const char* text;
};

const warning_line capacity_warning_lines[] = {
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

std::string capacity_exceeded_text(int channel, int capacity) {
  char text[120];
  std::snprintf(text, sizeof text, commands_messages::capacity_exceeded, channel, capacity);
  return text;
}

int first_channel_past_capacity() {
  for (int i = max_channel; i < channel_count; ++i)
    if (!is_blank_channel(channel_list[i])) return i;
  return -1;
}

void capacity_warning() {
  const uint8_t a = color_data.error_color;
  window_handle* w =
      create_window(3, 10, 18, 60, a, a, a, "ERROR", 1, 2, exploding_boxes ? 2 : 1, 0, 1,
                    layout_centred);
  // The lines are placed as on the 80 x 25 screen, where the window is at (3, 10).
  for (const warning_line& l : capacity_warning_lines)
    put_text(l.row + w->y - 3, l.column + w->x - 10, l.text, a, a);
  my_getch_any();
  remove_window(w);
}

int range_error() {
  if (first_channel_past_capacity() < 0) return 0;
  capacity_warning();
  return 1;
}
