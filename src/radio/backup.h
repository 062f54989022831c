// The safety net under every write to the radio: the whole EEPROM read within the same power-up
// before the first byte is written and kept as a dated image file, the newest of them kept, and a
// history line per write. Also the image files of the command line's backup and restore.
//
// Backups live in $XDG_STATE_HOME/rmp/backups/ (else ~/.local/state/rmp/backups/) as
// YYYYMMDD-HHMMSS.img in local time; a second backup within the same second gets -2, -3 ...,
// numbered past every backup of that second already there, and created without ever replacing
// a file.
// The history is $XDG_STATE_HOME/rmp/history.log, one tab-separated line per write.
#pragma once
#include <array>
#include <cstdint>
#include <ctime>
#include <string>

#include "radio/sinks.h"

constexpr unsigned eeprom_size = 2048;
using eeprom_image = std::array<uint8_t, eeprom_size>;
// Backups kept; storing one more removes the oldest.
constexpr int backups_kept = 50;

// How reading the whole EEPROM ended.
enum class image_read {
  done,               // `image` holds the radio's 2048 bytes
  no_answer,          // the radio never answered
  stopped_answering,  // it answered, then stopped before the last byte
  stopped,            // the progress sink asked to stop
};
// Reads the whole EEPROM into `image` by one sequential read from address 0, with one more try
// when the radio does not answer it throughout; reports the bytes done to `progress` and honours
// a stop it asks for once the read is over. No message either way. `image` is changed only when
// done. The radio is up and xwr is on.
image_read read_image(eeprom_image& image, progress_sink& progress);

// Where the backups go, ending in "/"; empty when there is no home directory.
std::string backup_dir();
// The history log's path; empty when there is no home directory.
std::string history_path();

// Keeps `image` as a new backup named after `now`, then removes the oldest beyond backups_kept.
// true with the new file's path; false with the reason when it could not be kept completely
// (nothing is left behind then).
bool store_backup(const eeprom_image& image, std::time_t now, std::string& path,
                  std::string& error);

// One line of the history.
struct history_entry {
  std::time_t when = 0;
  const char* command = "";  // "write" or "restore"
  std::string source;        // the channel file or image written; empty when it has no name
  int capacity = 0;          // channels of the radio; 0 when it never answered
  std::string result;        // "done" or what went wrong
  std::string backup;        // the backup's file name; empty when none was kept
};
// The line as the log holds it, without its line end.
std::string history_line(const history_entry& entry);
// Appends the line to the history; false with the reason when it could not.
bool append_history(const history_entry& entry, std::string& error);

// ---- image files ---------------------------------------------------------------------------
// Reads a 2048-byte image. false with the reason for anything that is not a regular file of
// exactly that size (a directory, a FIFO or a device is refused without being opened).
bool load_image_file(const std::string& path, eeprom_image& image, std::string& error);
// Writes an image, replacing the file only once the new one is complete. A directory, a FIFO or a
// device is refused.
bool save_image_file(const std::string& path, const eeprom_image& image, std::string& error);
