// The file commands. The names keep the case the user gave them: names are case-sensitive here,
// so an upper-cased name would be another file.
#include "files/filecmd.h"

#include <cstring>
#include <cstdlib>
#include <string>

#include "files/chanfile.h"
#include "files/csv.h"
#include "files/import_report.h"
#include "files/list_file.h"
#include "model/channel.h"
#include "model/guard.h"
#include "model/status_box.h"
#include "platform/cp437.h"
#include "platform/fileio.h"
#include "stdpanel/panels.h"
#include "platform/keys.h"
#include "ui/relayout.h"
#include "ui/window.h"

char filename[path_size] = "UNTITLED";
char filespec[path_size] = "*.*";
namespace {
_history_data history_record{};
}
_history_data* filename_history = &history_record;

namespace {

constexpr const char* overwrite_question = "File Exists.  Overwrite?";

// The main window's frame.

void copy_path(char* to, const char* from) {
  const size_t n = strnlen(from, path_size - 1);
  std::memcpy(to, from, n);
  to[n] = '\0';
}

// Runs the file prompt over the key line; 1 with the chosen name and pattern, 0 after Esc.
int prompt(const char* title, char* name, char* pattern) {
  kept_key_line* key_line = keep_key_line();
  put_area(key_line_row(), 0, 1, screen_cols, 3, ' ', color_data.menu_text_color);
  put_text(key_line_row(), 0, " |F1| Help  |Tab| Next Field  |Shift-Tab| Previous Field",
           color_data.menu_text_color, color_data.menu_bold_color);
  copy_path(name, filename);
  copy_path(pattern, filespec);
  const key_code key = file_panel(title, 1, name, pattern, filename_history, 0, nullptr);
  put_back_key_line(key_line);
  return key != keys::esc;
}

// Checks a name before anything is written to it. Only a regular file or a new name is written
// through; a FIFO, a device or a directory is refused and left alone, and so are an empty name
// and a new name with a wildcard (a file named "*.RMP" would be taken by the next "rm *.RMP" for
// all the others). An existing file is overwritten only when the user agrees. 1 to go on.
int may_save_to(const char* name) {
  fio_target target;
  if (!*name || !fio_resolve_target(name, target) || (target.exists && !target.regular) ||
      (!target.exists && (std::strpbrk(name, "*?") || std::strpbrk(target.path.c_str(), "*?")))) {
    error_panel(chanfile_messages::cannot_open_output);
    return 0;
  }
  return target.exists ? confirmation_panel(8, overwrite_question) : 1;
}

// ---- other formats -------------------------------------------------------------------------
// Open goes by what the file holds, Save by the name it is given.

// The name a table imported from `name` carries: the extension replaced by .RMP, so that Save
// writes a channel file beside the list instead of over it. A list that is itself called .RMP
// keeps its whole name in front of the new extension.
void set_imported_name(const char* name) {
  std::string n = name;
  const size_t base = n.find_last_of('/') + 1;  // npos + 1 is 0
  const size_t dot = n.find_last_of('.');
  if (dot != std::string::npos && dot > base) n.resize(dot);
  n += ".RMP";
  if (n == name) n += ".RMP";
  copy_path(filename, n.size() < size_t(path_size) ? n.c_str() : "UNTITLED");
}

// The table written safely, as CSV to a name ending in .csv, else as a channel file; 1 when
// saved (is_saved is then set).
int write_table(const char* name) {
  if (has_csv_extension(name)) return save_bytes(name, csv_text(channel_list));
  return save_bytes(name, channel_file_text());
}

}  // namespace

int is_directory(const char* name) { return fio_is_directory(name); }

void open_file(const char* file) {
  // A Yes to the question gives the table up only for a file that is then loaded: a cancelled
  // or failed open leaves the work unsaved, so that leaving asks again.
  const int was_saved = is_saved;
  if (!are_you_sure_dialog()) return;
  char name[path_size];
  char pattern[path_size];
  if (file) {
    if (std::strlen(file) >= size_t(path_size)) {
      is_saved = was_saved;
      error_panel(list_file_messages::cannot_open);
      return;
    }
    copy_path(name, file);
    copy_path(pattern, filespec);
  } else if (!prompt("OPEN FILE", name, pattern)) {
    is_saved = was_saved;
    return;
  }

  // The whole file is read before anything is touched: whatever refuses it (a file that cannot
  // be opened or read, one that is too large, a fault in it) leaves the table, the settings, the
  // name and the work to keep as they were.
  const list_file list = read_list_file(name);
  if (!list.accepted) {
    is_saved = was_saved;
    for (const std::string& m : list.messages) error_panel(m.c_str());
    return;
  }
  commit_list_file(list);
  if (list.is_csv) {
    // A list brings no settings, and the table now differs from every file.
    is_saved = 0;
    set_imported_name(name);
  } else {
    is_saved = 1;
    copy_path(filename, name);
  }
  copy_path(filespec, pattern);
  update_title();
  if (list.has_settings) update_status();
  if (!list.report.empty()) import_report_panel(list.imported, list.report);
}

void save_file() {
  if (!may_save_to(filename)) return;
  write_table(filename);
}

void saveas_file() {
  char name[path_size];
  char pattern[path_size];
  if (!prompt("SAVE FILE AS", name, pattern)) return;
  if (!may_save_to(name)) return;
  // The name becomes the current file only once the table is in it.
  if (!write_table(name)) return;
  copy_path(filename, name);
  copy_path(filespec, pattern);
  update_title();
}

screen_area main_window_area() { return lay_out(main_window_design, layout_grow_down); }

void update_title() {
  const screen_area frame = main_window_area();
  const int frame_row = frame.row, frame_column = frame.column, frame_width = frame.width;
  put_box(frame_row, frame_column, frame.height, frame_width, 3, color_data.menu_border_color);
  // The title is the file's name, drawn as it is (no hot-key markup); one that does not fit
  // between the corners shows its end, which tells the files apart.
  const int room = frame_width - 2;
  std::string title = name_to_cp437(filename);
  if (int(title.size()) > room) title = "..." + title.substr(title.size() - size_t(room - 3));
  const int column = frame_column + (frame_width - int(title.size())) / 2;
  for (size_t i = 0; i < title.size(); ++i)
    put_char(frame_row, column + int(i), uint8_t(title[i]), color_data.menu_text_color);
}
