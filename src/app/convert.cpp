// The conversion reuses the readers and the writers of Open and Save; their messages, which on
// the screen are panels, are caught by a panel recorder and printed instead.
#include "app/convert.h"

#include <string>

#include "files/chanfile.h"
#include "files/csv.h"
#include "files/list_file.h"
#include "model/channel.h"
#include "platform/fileio.h"
#include "platform/visible.h"
#include "stdpanel/panels.h"

namespace {

// Catches every panel for the length of a conversion: no screen, no keys; a question is No and a
// critical error fails the operation.
struct quiet_panels {
  panel_recorder recorder;
  panel_recorder* before = get_panel_recorder();
  quiet_panels() { set_panel_recorder(&recorder); }
  ~quiet_panels() { set_panel_recorder(before); }
};

void say(std::FILE* to, const char* file, const std::string& what) {
  std::fprintf(to, "rmp: %s: %s\n", visible(file).c_str(), visible(what).c_str());
}

// Reads IN into the table (and, from a channel file, the settings); false after its messages.
bool read_input(const char* in, std::FILE* messages) {
  const list_file list = read_list_file(in);
  for (const std::string& m : refusal_with_cause(list)) say(messages, in, m);
  if (!list.accepted) return false;
  for (const std::string& line : list.report) say(messages, in, line);
  commit_list_file(list);
  return true;
}

}  // namespace

int convert_file(const char* in, const char* out, std::FILE* messages) {
  quiet_panels panels;
  std::string refused;
  fio_stat_info info;
  const bool plain = !fio_stat(out, info) || !(info.is_directory || info.is_special);
  if (plain && fio_exists(out) && !fio_check_output(out, refused)) {
    std::fprintf(messages, "rmp: %s\n", visible(refused).c_str());
    return 1;
  }
  new_channel_list();
  if (!read_input(in, messages)) return 1;
  const std::string text = has_csv_extension(out) ? csv_text(channel_list) : channel_file_text();
  if (!save_bytes(out, text)) {
    for (const std::string& m : panels.recorder.errors) say(messages, out, with_save_cause(m));
    return 1;
  }
  return 0;
}
