#include "radio/backup.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/fileio.h"
#include "platform/message.h"
#include "platform/userdirs.h"
#include "platform/visible.h"
#include "radio/seqread.h"

// Why a backup, the history or an image file cannot be used; a path goes before it.
namespace backup_messages {
constexpr const char* no_home = "no home directory";
constexpr const char* a_directory = "is a directory";
constexpr const char* not_regular = "not a regular file";
constexpr const char* too_many = "%s: too many backups within one second";
constexpr const char* not_an_image = "not a 2048-byte EEPROM image";
}  // namespace backup_messages

namespace {

std::string reason() { return std::strerror(errno); }

// ---- backup names --------------------------------------------------------------------------
// "YYYYMMDD-HHMMSS" then "-N" for the N-th backup of that second (N >= 2), then ".img".
constexpr size_t stamp_length = 15;

struct backup_name {
  std::string stamp;
  int sequence = 1;
  std::string file;
};

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Only names this module gives count as backups; anything else in the directory is left alone.
bool parse_backup_name(const std::string& file, backup_name& out) {
  std::string_view s = file;
  if (s.size() < stamp_length + 4 || s.substr(s.size() - 4) != ".img") return false;
  s.remove_suffix(4);
  if (!all_digits(s.substr(0, 8)) || s[8] != '-' || !all_digits(s.substr(9, 6))) return false;
  out.stamp = std::string(s.substr(0, stamp_length));
  out.file = file;
  out.sequence = 1;
  std::string_view rest = s.substr(stamp_length);
  if (rest.empty()) return true;
  if (rest[0] != '-' || !all_digits(rest.substr(1)) || rest.size() > 6) return false;
  out.sequence = std::stoi(std::string(rest.substr(1)));
  return out.sequence >= 2;
}

std::string stamp_of(std::time_t t, const char* format) {
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

// The backups in `dir`, oldest first: by the second they were made in, then by their number
// within it.
std::vector<backup_name> backups_in(const std::string& dir) {
  std::vector<fio_entry> entries;
  std::vector<backup_name> backups;
  if (!fio_list_directory(dir.c_str(), entries)) return backups;
  for (const fio_entry& e : entries) {
    backup_name b;
    if (!e.is_directory && !e.is_special && parse_backup_name(e.name, b)) backups.push_back(b);
  }
  std::sort(backups.begin(), backups.end(), [](const backup_name& a, const backup_name& b) {
    return a.stamp != b.stamp ? a.stamp < b.stamp : a.sequence < b.sequence;
  });
  return backups;
}

// The first number after every backup of `stamp` already there: a name pruned a moment ago is
// never taken again, where the new backup would sort as the oldest and go at once.
int next_sequence(const std::vector<backup_name>& backups, const std::string& stamp) {
  int highest = 0;
  for (const backup_name& b : backups)
    if (b.stamp == stamp) highest = std::max(highest, b.sequence);
  return highest + 1;
}

std::string backup_file(const std::string& stamp, int sequence) {
  return sequence == 1 ? stamp + ".img" : stamp + "-" + std::to_string(sequence) + ".img";
}

// Removes the oldest backups beyond backups_kept, never `own` (the one just made: a clock set
// back would sort it first). A backup that cannot be removed stays; the new one is kept either
// way. Other programs' backups appear here only complete, so none is removed half-written.
void prune_backups(const std::string& dir, const std::string& own) {
  std::vector<backup_name> backups = backups_in(dir);
  if (backups.size() <= size_t(backups_kept)) return;
  size_t excess = backups.size() - size_t(backups_kept);
  for (size_t i = 0; i < backups.size() && excess > 0; ++i) {
    if (backups[i].file == own) continue;
    fio_remove((dir + backups[i].file).c_str());
    --excess;
  }
}

// A regular file or nothing at all; the reason otherwise.
bool plain_file_or_missing(const std::string& path, std::string& error) {
  fio_stat_info info;
  if (!fio_stat(path.c_str(), info)) return true;  // missing, or an error the open will report
  if (info.is_directory) {
    error = backup_messages::a_directory;
    return false;
  }
  if (info.is_special) {
    error = backup_messages::not_regular;
    return false;
  }
  return true;
}

}  // namespace

image_read read_image(eeprom_image& image, progress_sink& progress) {
  progress.done(0, int(image.size()));
  if (progress.stop_requested()) return image_read::stopped;
  progress.item(0);
  // One transfer for the lot (the chip's counter runs on over its blocks), with one more try, as
  // every read has.
  eeprom_image read{};
  bool answered = false;
  for (int attempt = 0;; ++attempt) {
    bool this_time = false;
    if (answered_read(read.data(), 0, unsigned(read.size()), &this_time)) break;
    answered = answered || this_time;
    if (attempt == 1) return answered ? image_read::stopped_answering : image_read::no_answer;
  }
  progress.done(int(read.size()), int(read.size()));
  if (progress.stop_requested()) return image_read::stopped;
  image = read;
  return image_read::done;
}

std::string backup_dir() {
  const std::string state = user_state_dir();
  return state.empty() ? state : state + "backups/";
}

std::string history_path() {
  const std::string state = user_state_dir();
  return state.empty() ? state : state + "history.log";
}

bool store_backup(const eeprom_image& image, std::time_t now, std::string& path,
                  std::string& error) {
  const std::string dir = backup_dir();
  if (dir.empty()) {
    error = backup_messages::no_home;
    return false;
  }
  // The state directory first, so that a refusal names it.
  if (!make_user_dir(user_state_dir(), error) || !make_user_dir(dir, error)) return false;
  // The image is written completely under a temporary name and then linked to a backup name
  // no one holds: programs writing radios at the same moment each get a file of their own, and
  // a backup name never shows a file half-written.
  const std::string stamp = stamp_of(now, "%Y%m%d-%H%M%S");
  fio_handle temp = fio_create_temp((dir + stamp + ".img").c_str(), 0600);
  if (!temp) {
    error = fio_last_error();
    return false;
  }
  const std::string temp_path = temp->path;
  auto fail = [&] {
    const int saved = errno;
    temp.reset();
    fio_remove(temp_path.c_str());
    errno = saved;
    return false;
  };
  bool ok = fio_write(*temp, image.data(), image.size()) && fio_flush(*temp);
  ok = fio_close(temp) && ok;
  if (!ok) {
    error = reason();
    return fail();
  }
  std::string file;
  for (int n = next_sequence(backups_in(dir), stamp);; ++n) {
    if (n > 99999) {
      errno = EEXIST;
      error = message_fill(backup_messages::too_many, {dir});
      return fail();
    }
    file = backup_file(stamp, n);
    if (fio_link_new(temp_path.c_str(), (dir + file).c_str())) break;
    if (errno != EEXIST) {
      error = dir + file + ": " + reason();
      return fail();
    }
  }
  fio_remove(temp_path.c_str());
  path = dir + file;
  prune_backups(dir, file);
  return true;
}

std::string history_line(const history_entry& e) {
  // A tab or a line end inside a file name must not split the log into other fields or lines,
  // nor an escape sequence act on the terminal it is later shown on.
  auto field = [](const std::string& s) { return s.empty() ? std::string("-") : visible(s); };
  std::string line = stamp_of(e.when, "%Y-%m-%d %H:%M:%S");
  line += '\t';
  line += e.command;
  line += '\t' + field(e.source);
  line += '\t' + (e.capacity > 0 ? std::to_string(e.capacity) + " channels" : std::string("-"));
  line += '\t' + field(e.result);
  line += '\t' + field(e.backup);
  return line;
}

bool append_history(const history_entry& entry, std::string& error) {
  const std::string path = history_path();
  if (path.empty()) {
    error = backup_messages::no_home;
    return false;
  }
  if (!make_user_dir(user_state_dir(), error)) return false;
  const std::string line = history_line(entry) + "\n";
  fio_handle f = fio_open_append(path.c_str(), 0600);
  if (!f) {
    error = fio_last_error().empty() ? path + ": " + reason() : fio_last_error();
    return false;
  }
  bool ok = fio_write(*f, line.data(), line.size());
  ok = fio_close(f) && ok;
  if (!ok) error = path + ": " + reason();
  return ok;
}

bool load_image_file(const std::string& path, eeprom_image& image, std::string& error) {
  if (!plain_file_or_missing(path, error)) return false;
  std::string bytes;
  if (!fio_read_file(path.c_str(), bytes, eeprom_size + 1)) {
    error = errno == EFBIG ? backup_messages::not_an_image : reason();
    return false;
  }
  if (bytes.size() != eeprom_size) {
    error = backup_messages::not_an_image;
    return false;
  }
  std::memcpy(image.data(), bytes.data(), eeprom_size);
  return true;
}

bool save_image_file(const std::string& path, const eeprom_image& image, std::string& error) {
  if (!plain_file_or_missing(path, error)) return false;
  const std::string_view bytes(reinterpret_cast<const char*>(image.data()), image.size());
  if (fio_replace_file(path.c_str(), bytes) != fio_replace_result::ok) {
    error = reason();
    return false;
  }
  return true;
}
