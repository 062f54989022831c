// Reading a channel list from a path, whatever its kind: the bytes decide whether it is a CSV
// list or a channel file, and the list comes back as a new table, the settings when the file has
// them and the report, while the table, the settings and the file name in use stay as they are.
// Open, the conversion and the radio commands all read through here and take over only a list
// that was accepted, so a refused file never costs the work in hand.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Files larger than this are refused before anything of them is looked at.
constexpr size_t list_file_limit = 16u << 20;
namespace list_file_messages {
constexpr const char* too_large = "File Too Large; The Limit Is 16 MiB";
constexpr const char* cannot_open = "File Not Found or Cannot Open File";
constexpr const char* not_regular = "not a regular file";
}  // namespace list_file_messages

struct list_file {
  bool accepted = false;
  // What refused the file, in the order the reader said it (a dial-code validator's message
  // comes before "File Is Not An DTMF RMP Type File"); empty when accepted.
  std::vector<std::string> messages;
  // Why the file could not be read at all, in the system's words ("No such file or directory");
  // the screen's message leaves it out, the command line adds it.
  std::string cause;
  bool is_csv = false;
  // A channel file: its settings wait in the staging copies (new_...) for commit_list_file.
  bool has_settings = false;
  std::vector<std::string> rows;    // the whole table as it is to become, channel_count rows
  std::vector<std::string> report;  // a CSV list's lines left out or changed, then its notes
  int imported = 0;                 // a CSV list's lines taken into the table
};

// Reads the file at `path`. An I/O failure on the way consults the critical-error handler as
// every file read does; the reading of the bytes itself shows nothing.
list_file read_list_file(const char* path);
// The same for bytes already read.
list_file read_list_bytes(std::string_view bytes);
// The refusal as the command line says it: the messages, the one of a file that could not be
// read followed by its cause in parentheses.
std::vector<std::string> refusal_with_cause(const list_file& list);

// Puts an accepted list into the table and, when it has them, its settings over the live ones.
// is_saved, the file name and the screen are the caller's.
// Pre: `list` was accepted and no other channel file was read since (the staging copies are its).
void commit_list_file(const list_file& list);
