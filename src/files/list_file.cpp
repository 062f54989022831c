#include "files/list_file.h"

#include <cerrno>
#include <cstring>

#include "files/chanfile.h"
#include "files/csv.h"
#include "model/channel.h"
#include "platform/fileio.h"
#include "stdpanel/panels.h"

namespace {

list_file refused(std::vector<std::string> messages) {
  list_file list;
  list.messages = std::move(messages);
  return list;
}

// The channel file reader says what is wrong through the standard panels, as it reads; here its
// messages are kept instead, for the caller to show once the work is known to be safe.
struct kept_messages {
  panel_recorder recorder;
  // Taken before the constructor body installs the new recorder, so the destructor can put the
  // earlier one back.
  panel_recorder* before = get_panel_recorder();
  kept_messages() { set_panel_recorder(&recorder); }
  ~kept_messages() { set_panel_recorder(before); }
  kept_messages(const kept_messages&) = delete;
  kept_messages& operator=(const kept_messages&) = delete;
};

}  // namespace

list_file read_list_bytes(std::string_view bytes) {
  if (is_csv_header(bytes)) {
    csv_import csv = read_csv(bytes);
    if (!csv.error.empty()) return refused({csv.error});
    list_file list;
    list.accepted = true;
    list.is_csv = true;
    list.rows = std::move(csv.rows);
    list.report = std::move(csv.report);
    list.imported = csv.imported;
    return list;
  }

  list_file list;
  load_result r;
  {
    kept_messages kept;
    r = read_channel_bytes(bytes, list.rows);
    list.messages = std::move(kept.recorder.errors);
  }
  if (r != load_result::ok) {
    if (list.messages.empty()) list.messages.emplace_back(list_file_messages::cannot_open);
    // Neither kind: what the CSV reader looked for and did not find follows the channel file's
    // own refusal.
    if (list.messages.back() == chanfile_messages::not_rmp_file) list.messages.push_back(not_csv_reason(bytes));
    return refused(std::move(list.messages));
  }
  list.messages.clear();
  list.accepted = true;
  list.has_settings = true;
  return list;
}

list_file read_list_file(const char* path) {
  std::string bytes;
  if (!fio_read_file(path, bytes, list_file_limit)) {
    const int error = errno;
    if (error == EFBIG) return refused({list_file_messages::too_large});
    list_file list = refused({list_file_messages::cannot_open});
    // A FIFO, a device or a socket is refused before it is opened, as EINVAL.
    list.cause = error == EINVAL ? list_file_messages::not_regular : error ? std::strerror(error) : "";
    return list;
  }
  return read_list_bytes(bytes);
}

std::vector<std::string> refusal_with_cause(const list_file& list) {
  std::vector<std::string> said = list.messages;
  if (!list.cause.empty())
    for (std::string& m : said)
      if (m == list_file_messages::cannot_open) m += " (" + list.cause + ")";
  return said;
}

// Needs an accepted list: rows is indexed up to channel_count unchecked.
void commit_list_file(const list_file& list) {
  for (int n = 0; n < channel_count; ++n) replace_channel(n, list.rows[size_t(n)].c_str());
  if (list.has_settings) commit_channel_settings();
}
