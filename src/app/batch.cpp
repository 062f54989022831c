// Each command reads its file completely, with the file's own messages, before the radio is
// touched, and writes its output file only once the radio has given everything. The messages
// the screen shows in error panels come here through the panel route, as lines on standard error.
#include "app/batch.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/batch_progress.h"
#include "app/verify.h"
#include "files/chanfile.h"
#include "files/csv.h"
#include "files/list_file.h"
#include "model/channel.h"
#include "model/settings.h"
#include "platform/fileio.h"
#include "platform/message.h"
#include "platform/signals.h"
#include "platform/visible.h"
#include "radio/backup.h"
#include "radio/commands.h"
#include "radio/dtmfcode.h"
#include "radio/eeprom.h"
#include "stdpanel/panels.h"

namespace batch_messages {
constexpr const char* a_directory = "is a directory";
constexpr const char* not_regular = "not a regular file";
constexpr const char* no_directory = "Cannot Open File For Output (no such directory)";
constexpr const char* image_not_saved = "Image Not Saved (%s)";
constexpr const char* not_an_image = "not an image of the radio's memory (check byte 0x%02X, not 0xA5)";
constexpr const char* next_radio = "Connect the next radio and press Enter (q to quit) ";
}  // namespace batch_messages

namespace {

// ---- messages ----------------------------------------------------------------------------------

line_messages* active = nullptr;  // where error_panel's messages go while a command runs

void route_message(const char* text) {
  if (active) active->message(text);
}

// The panel route, the critical-error handler (none: fail) and the stop signals for the length
// of one command.
struct batch_session {
  line_progress progress;
  line_messages messages{progress};
  critical_error_handler handler_before = get_critical_error_handler();

  batch_session(const options& o, const batch_streams& io)
      : progress(io.err, io.err_is_terminal, o.quiet) {
    active = &messages;
    set_message_route(route_message);
    set_critical_error_handler(nullptr);
    catch_stop_signals();
  }
  ~batch_session() {
    progress.end_line();
    set_message_route(nullptr);
    set_critical_error_handler(handler_before);
    active = nullptr;
  }
  batch_session(const batch_session&) = delete;
  batch_session& operator=(const batch_session&) = delete;

  // "rmp: FILE: what".
  void say(const std::string& file, const std::string& what) {
    messages.message((file + ": " + what).c_str());
  }
};

// ---- files -------------------------------------------------------------------------------------

std::string directory_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A file the command is to create: its directory must exist and the name must not be a
// directory, a FIFO or a device. Checked before the radio is touched.
bool output_place_ok(batch_session& s, const std::string& path) {
  fio_stat_info info;
  if (fio_stat(path.c_str(), info) && (info.is_directory || info.is_special)) {
    s.say(path, info.is_directory ? batch_messages::a_directory : batch_messages::not_regular);
    return false;
  }
  // A name another user planted, or another user's file in a shared directory, is refused with
  // the path it led to.
  std::string refused;
  if (fio_exists(path.c_str())) {
    if (fio_check_output(path.c_str(), refused)) return true;
    s.messages.message(refused.c_str());
    return false;
  }
  if (!fio_is_directory(directory_of(path).c_str())) {
    s.say(path, batch_messages::no_directory);
    return false;
  }
  return true;
}

// Reads the channel list IN into the table and, when it carries them, the settings. false after
// its messages. A CSV list holds channels only: the lines it left out or changed are said, as on
// Open.
bool load_input(batch_session& s, const std::string& path, bool& has_settings) {
  const list_file list = read_list_file(path.c_str());
  for (const std::string& m : refusal_with_cause(list)) s.say(path, m);
  if (!list.accepted) return false;
  for (const std::string& line : list.report) s.say(path, line);
  commit_list_file(list);
  has_settings = list.has_settings;
  return true;
}

// The channel list OUT from the table and the settings: CSV to a name ending in .csv. A file
// that cannot be written is said with its name and the cause, which the screen's panel leaves out.
bool save_output(batch_session& s, const std::string& path) {
  panel_recorder caught;
  panel_recorder* before = get_panel_recorder();
  set_panel_recorder(&caught);
  const bool saved = has_csv_extension(path) ? save_bytes(path.c_str(), csv_text(channel_list))
                                             : save_it(path.c_str());
  set_panel_recorder(before);
  for (const std::string& m : caught.errors) s.say(path, with_save_cause(m));
  return saved;
}

// A CSV list brings no settings: the radio keeps its own. They are read from it first, and the
// list's channels put back over what that read brought in.
bool take_radio_settings(batch_session& s) {
  std::vector<std::string> rows(channel_list, channel_list + channel_count);
  const radio_result r = read_radio(s.progress, s.messages);
  s.progress.end_line();
  for (int i = 0; i < channel_count; ++i) replace_channel(i, rows[size_t(i)].c_str());
  return r == radio_result::done;
}

// ---- the commands ------------------------------------------------------------------------------

int do_read(batch_session& s, const options& o) {
  if (!output_place_ok(s, o.command_file)) return batch_failed;
  read_adjustments adjusted;
  if (read_radio(s.progress, s.messages, &adjusted) != radio_result::done) return batch_failed;
  s.progress.end_line();
  if (!adjusted.names.empty()) s.messages.message(adjusted.message().c_str());
  return save_output(s, o.command_file) ? batch_done : batch_failed;
}

int do_verify(batch_session& s, const options& o, const batch_streams& io) {
  bool has_settings = true;
  if (!load_input(s, o.command_file, has_settings)) return batch_failed;
  const table_snapshot file = take_snapshot(has_settings);
  if (read_radio(s.progress, s.messages) != radio_result::done) return batch_failed;
  s.progress.end_line();
  const table_snapshot radio = take_radio_snapshot(has_settings);
  const std::vector<std::string> lines = differences(radio, file);
  for (const std::string& l : lines) std::fprintf(io.out, "%s\n", l.c_str());
  return lines.empty() ? batch_done : batch_failed;
}

int do_info(batch_session& s, const batch_streams& io) {
  const radio_result r = radio_information(s.progress, s.messages, [&] {
    decode_settings();
    s.progress.end_line();
    std::fprintf(io.out, "Channels: %d\n", int(max_channel));
    std::fprintf(io.out, "LCD Display: %s\n", lcd_display == 1 ? "Channel" : "Frequency");
    std::fprintf(io.out, "Protect: %s\n", write_protect == 1 ? "Yes" : "No");
  });
  return r == radio_result::done ? batch_done : batch_failed;
}

int do_backup(batch_session& s, const options& o) {
  if (!output_place_ok(s, o.command_file)) return batch_failed;
  eeprom_image image{};
  if (backup_radio(image, s.progress, s.messages) != radio_result::done) return batch_failed;
  s.progress.end_line();
  std::string error;
  if (!save_image_file(o.command_file, image, error)) {
    s.say(o.command_file, message_fill(batch_messages::image_not_saved, {error}));
    return batch_failed;
  }
  return batch_done;
}

// The write of --write or --restore to the radio now connected: its one-line result on `out`.
bool write_one(batch_session& s, const options& o, const batch_streams& io,
               const eeprom_image& image, bool has_settings, int radio) {
  s.messages.last.clear();
  std::string backup, said;
  radio_result r;
  if (o.command == batch_command::restore)
    r = restore_radio(image, s.progress, s.messages, o.command_file.c_str(), &backup, &said);
  else if (has_settings || take_radio_settings(s))
    r = write_radio(s.progress, s.messages, o.command_file.c_str(), &backup, &said);
  else
    r = radio_result::failed, said = s.messages.last;
  s.progress.end_line();
  // The cause the write ended on, as the history has it: not a later note such as a history
  // line that could not be added.
  if (r == radio_result::done)
    std::fprintf(io.out, "radio %d: done (backup %s)\n", radio, visible(backup).c_str());
  else
    std::fprintf(io.out, "radio %d: %s\n", radio,
                 said.empty() ? "failed" : visible(said).c_str());
  std::fflush(io.out);
  return r == radio_result::done;
}

// "Connect the next radio ..." and its answer: true to go on.
bool next_radio_wanted(const batch_streams& io) {
  std::fputs(batch_messages::next_radio, io.err);
  std::fflush(io.err);
  char line[64];
  // A stop signal ends the wait too: the read is not restarted after it.
  if (!std::fgets(line, sizeof line, io.in) || stop_signal_seen()) {
    std::clearerr(io.in);
    std::fputc('\n', io.err);
    return false;
  }
  return line[0] != 'q' && line[0] != 'Q';
}

int do_writes(batch_session& s, const options& o, const batch_streams& io) {
  eeprom_image image{};
  bool has_settings = true;
  if (o.command == batch_command::restore) {
    std::string error;
    if (!load_image_file(o.command_file, image, error)) {
      s.say(o.command_file, error);
      return batch_failed;
    }
    if (image[0] != 0xA5) {
      char text[96];
      std::snprintf(text, sizeof text, batch_messages::not_an_image, image[0]);
      s.say(o.command_file, text);
      return batch_failed;
    }
  } else if (!load_input(s, o.command_file, has_settings)) {
    return batch_failed;
  }

  int radios = 0, failed = 0;
  for (;;) {
    if (radios > 0) {
      if (!next_radio_wanted(io)) break;
      std::string error;
      if (io.next_radio && !io.next_radio(error)) {
        ++radios;
        ++failed;
        s.messages.message(error.c_str());
        std::fprintf(io.out, "radio %d: %s\n", radios, visible(error).c_str());
        continue;
      }
    }
    ++radios;
    if (!write_one(s, o, io, image, has_settings, radios)) ++failed;
    if (!o.repeat || stop_signal_seen()) break;
  }
  if (o.repeat) std::fprintf(io.out, "%d radio%s, %d failed\n", radios, radios == 1 ? "" : "s",
                             failed);
  return failed ? batch_failed : batch_done;
}

}  // namespace

int run_batch(const options& o, const batch_streams& io) {
  batch_session s(o, io);
  switch (o.command) {
    case batch_command::read:
      return do_read(s, o);
    case batch_command::verify:
      return do_verify(s, o, io);
    case batch_command::info:
      return do_info(s, io);
    case batch_command::backup:
      return do_backup(s, o);
    case batch_command::write:
    case batch_command::restore:
      return do_writes(s, o, io);
    case batch_command::none:
      break;
  }
  return batch_usage;
}
