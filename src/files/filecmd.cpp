// The file commands. The names keep the case the user gave them: names are case-sensitive here,
// so an upper-cased name would be another file.
#include "files/filecmd.h"

#include <cstring>
#include <cstdlib>
#include <string>

#include "files/chanfile.h"
#include "files/csv.h"
#include "files/import_report.h"
#include "model/channel.h"
#include "model/guard.h"
#include "model/status_box.h"
#include "platform/fileio.h"
#include "stdpanel/panels.h"
#include "platform/keys.h"
#include "ui/window.h"

char filename[path_size] = "UNTITLED";
char filespec[path_size] = "*.*";
namespace {
_history_data history_record{};
}
_history_data* filename_history = &history_record;

namespace {

constexpr const char* overwrite_question = "File Exists.  Overwrite?";
constexpr const char* cannot_open = "File Not Found or Cannot Open File";
constexpr const char* cannot_create = "Cannot Open File For Output";

// The main window's frame.
constexpr int frame_row = 1, frame_column = 1, frame_height = 12, frame_width = 50;

void copy_path(char* to, const char* from) {
  const size_t n = strnlen(from, path_size - 1);
  std::memcpy(to, from, n);
  to[n] = '\0';
}

// Runs the file prompt over the key line; 1 with the chosen name and pattern, 0 after Esc.
int prompt(const char* title, char* name, char* pattern) {
  screen_element* key_line = get_screen(24, 0, 1, 80);
  put_area(24, 0, 1, 80, 3, ' ', color_data.menu_text_color);
  put_text(24, 0, " |F1| Help  |Tab| Next Field  |Shift-Tab| Previous Field",
           color_data.menu_text_color, color_data.menu_bold_color);
  copy_path(name, filename);
  copy_path(pattern, filespec);
  const key_code key = file_panel(title, 1, name, pattern, filename_history, 0, nullptr);
  put_screen(key_line, 24, 0, 1, 80);
  std::free(key_line);
  return key != keys::esc;
}

// An existing file (not a directory) is overwritten only when the user agrees.
int may_overwrite(const char* name) {
  if (!fio_exists(name) || is_directory(name)) return 1;
  return confirmation_panel(8, overwrite_question);
}

// ---- other formats -------------------------------------------------------------------------
// Open goes by what the file holds, Save by the name it is given.

// True when the file starts with a CSV header line.
bool is_csv_file(const char* name) {
  fio_handle file = fio_open_read(name);
  if (!file) return false;
  char start[4096];
  const long n = fio_read(*file, start, sizeof start);
  fio_close(file);
  return n > 0 && is_csv_header(std::string_view(start, size_t(n)));
}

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

// Reads a CSV list into the table; the table changes only when the whole file was read.
void import_csv(const char* name, const char* pattern) {
  std::string bytes;
  if (!fio_read_file(name, bytes)) {
    error_panel(cannot_open);
    return;
  }
  const csv_import list = read_csv(bytes);
  if (!list.error.empty()) {
    error_panel(list.error.c_str());
    return;
  }
  for (int i = 0; i < channel_count; ++i) replace_channel(i, list.rows[size_t(i)].c_str());
  is_saved = 0;
  set_imported_name(name);
  copy_path(filespec, pattern);
  update_title();
  if (!list.report.empty()) import_report_panel(list.imported, list.report);
}

int write_table(const char* path) {
  if (has_csv_extension(path)) return save_file_bytes(path, csv_text(channel_list));
  return save_it(path);
}

}  // namespace

int is_directory(const char* name) { return fio_is_directory(name); }

void open_file(const char* file) {
  if (!are_you_sure_dialog()) return;
  char name[path_size];
  char pattern[path_size];
  if (file) {
    if (std::strlen(file) >= size_t(path_size)) {
      new_channel_list();
      error_panel(cannot_open);
      return;
    }
    copy_path(name, file);
    copy_path(pattern, filespec);
  } else if (!prompt("OPEN FILE", name, pattern)) {
    return;
  }

  if (is_csv_file(name)) {
    import_csv(name, pattern);
    return;
  }
  switch (load_channel_file(name)) {
    case load_result::cannot_open:
      error_panel(cannot_open);
      return;
    case load_result::bad_file:
      return;
    case load_result::ok:
      break;
  }
  copy_path(filename, name);
  copy_path(filespec, pattern);
  update_title();
  commit_channel_settings();
  update_status();
}

void save_file() {
  if (!may_overwrite(filename)) return;
  write_table(filename);
}

void saveas_file() {
  char name[path_size];
  char pattern[path_size];
  if (!prompt("SAVE FILE AS", name, pattern)) return;
  if (!may_overwrite(name)) return;
  // Only probed, not opened for output: that would empty an existing file before its new content
  // is written, and save_it replaces the file only once the new content is complete.
  if (is_directory(name) || !fio_writable(name)) {
    error_panel(cannot_create);
    return;
  }
  copy_path(filename, name);
  copy_path(filespec, pattern);
  update_title();
  write_table(filename);
}

void update_title() {
  put_box(frame_row, frame_column, frame_height, frame_width, 3, color_data.menu_border_color);
  // The title is the file's name, drawn as it is (no hot-key markup); one that does not fit
  // between the corners shows its end, which tells the files apart.
  const int room = frame_width - 2;
  std::string title = filename;
  if (int(title.size()) > room) title = "..." + title.substr(title.size() - size_t(room - 3));
  const int column = frame_column + (frame_width - int(title.size())) / 2;
  for (size_t i = 0; i < title.size(); ++i)
    put_char(frame_row, column + int(i), uint8_t(title[i]), color_data.menu_text_color);
}
