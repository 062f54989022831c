// The file prompt and its path helpers.
//
// The panel rebuilds all its elements after every change of directory or pattern: a build reads
// the directory, creates the field, both lists and the buttons, runs the focus loop until a key
// asks for a change or the end, and removes them again. The dialog itself stays open throughout.
#include "stdpanel/filehelp.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <new>

#include "platform/cp437.h"
#include "platform/fileio.h"
#include "stdpanel/help_hook.h"
#include "stdpanel/panels.h"
#include "ui/button.h"
#include "ui/flist.h"
#include "platform/keys.h"
#include "ui/string.h"
#include "ui/window.h"
#include "ui/xlist.h"

namespace {

const char* const library_name = "Standard Panel Library";
const char* const module_name = "FILEHELP";

namespace filehelp_messages {
constexpr const char* invalid_path = "Invalid Path Specification";
constexpr const char* invalid_directory = "Invalid Directory Specified";
constexpr const char* path_too_long = "Path Too Long";
constexpr const char* cannot_read = "Cannot Read Directory";
}  // namespace filehelp_messages

// The File field takes twice the longest path, so that a directory and a file name put together
// are never cut short in it; what does not fit a path is refused when the panel finishes.
constexpr int field_size = 2 * file_path_size - 1;

constexpr int working_row = 0, working_column = 69, working_width = 9;

[[noreturn]] void out_of_memory(int line) { tcua_assertfail(library_name, module_name, line); }

std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatted(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  va_list again;
  va_copy(again, ap);
  const int n = std::vsnprintf(nullptr, 0, format, ap);
  va_end(ap);
  std::string out(size_t(std::max(n, 0)), '\0');
  std::vsnprintf(out.data(), out.size() + 1, format, again);
  va_end(again);
  return out;
}

bool has_wildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// A name splits at its last point into the part before it and the extension after it; a name
// without a point has an empty extension.
void split_name(const std::string& name, std::string& base, std::string& extension) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) {
    base = name;
    extension.clear();
  } else {
    base = name.substr(0, dot);
    extension = name.substr(dot + 1);
  }
}

unsigned char folded(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

// "*" takes any run of characters, "?" any one character.
bool wildcard_match(const char* p, const char* s) {
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*s) {
    if (*p == '*') {
      star = p++;
      resume = s;
    } else if (*p == '?' || (*p && folded(*p) == folded(*s))) {
      ++p;
      ++s;
    } else if (star) {
      p = star + 1;
      s = ++resume;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  return *p == '\0';
}

bool name_before(const std::string& a, const std::string& b) {
  const int c = strcasecmp(a.c_str(), b.c_str());
  return c != 0 ? c < 0 : a < b;
}

// Resolves the path in place; false when ".." would climb above the root.
bool normalize(std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  std::vector<std::string> kept;
  size_t i = 1;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string part = path.substr(i, j - i);
    i = j + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (kept.empty()) return false;
      kept.pop_back();
    } else {
      kept.push_back(std::move(part));
    }
  }
  std::string out = "/";
  for (const auto& k : kept) out += k + "/";
  path = std::move(out);
  return true;
}

// The reason a directory read failed is worth a message unless the directory is simply not there.
bool missing(int error) { return error == ENOENT || error == ENOTDIR; }

}  // namespace

int pattern_matches(const char* pattern, const char* name) {
  std::string pb, pe, nb, ne;
  split_name(pattern, pb, pe);
  split_name(name, nb, ne);
  // "NAME" alone means the name without an extension, as "NAME." does.
  return wildcard_match(pb.c_str(), nb.c_str()) && wildcard_match(pe.c_str(), ne.c_str()) ? 1
                                                                                          : 0;
}

int normalize_path(char* path) {
  try {
    std::string p = path;
    if (!normalize(p) || p.size() >= size_t(file_path_size)) return 0;
    std::memcpy(path, p.c_str(), p.size() + 1);
    return 1;
  } catch (const std::bad_alloc&) {
    out_of_memory(__LINE__);
  }
}

int modify_path(char* directory, char* pattern, const char* input) {
  try {
    std::string copy = directory;
    std::string in = input;

    // "~" stands where a drive letter would: the home directory, with the rest relative to it.
    if (in == "~" || in.rfind("~/", 0) == 0) {
      std::string home = fio_home_directory();
      if (home.empty() || home[0] != '/') return 0;
      if (home.back() != '/') home += '/';
      copy = home;
      in.erase(0, in.size() > 1 ? 2 : 1);
    }

    const size_t slash = in.rfind('/');
    std::string dir_part = slash == std::string::npos ? "" : in.substr(0, slash + 1);
    std::string name_part = slash == std::string::npos ? in : in.substr(slash + 1);
    if (name_part == "." || name_part == "..") {
      dir_part += name_part + "/";
      name_part.clear();
    }
    if (!dir_part.empty()) {
      if (dir_part[0] == '/')
        copy = dir_part;
      else
        copy += dir_part;
    }
    if (!normalize(copy)) {
      error_panel(filehelp_messages::invalid_path);
      return 0;
    }

    std::string new_pattern;
    std::string base, extension;
    split_name(name_part, base, extension);
    const bool dotted = name_part.find('.') != std::string::npos;
    if (!name_part.empty() && !has_wildcard(name_part) &&
        fio_is_directory((copy + name_part).c_str())) {
      // Directory names here often carry a point, so any name is tried as a directory.
      copy += name_part + "/";
      new_pattern = "*.*";
    } else if (!base.empty() && dotted) {
      new_pattern = name_part;
    } else if (!base.empty()) {
      new_pattern = base;
      if (base.size() < 8 && !has_wildcard(base)) new_pattern += "*";
      new_pattern += ".*";
    } else if (dotted) {
      new_pattern = "*." + extension;
    } else {
      new_pattern = "*.*";
    }

    if (copy.size() >= size_t(file_path_size) || new_pattern.size() >= size_t(file_path_size)) {
      error_panel(filehelp_messages::path_too_long);
      return 0;
    }
    if (!fio_is_directory(copy.c_str())) {
      error_panel(filehelp_messages::invalid_directory);
      return 0;
    }
    std::memcpy(directory, copy.c_str(), copy.size() + 1);
    std::memcpy(pattern, new_pattern.c_str(), new_pattern.size() + 1);
    return 1;
  } catch (const std::bad_alloc&) {
    out_of_memory(__LINE__);
  }
}

std::string file_entry_text(const std::string& name, unsigned long long size, long long mtime,
                            unsigned mode, bool special) {
  std::tm tm{};
  const std::time_t t = static_cast<std::time_t>(mtime);
  localtime_r(&t, &tm);
  // Noon is "p" as every hour after it; the year shows in two digits in every century.
  int hour = tm.tm_hour;
  const char half = hour >= 12 ? 'p' : 'a';
  if (hour > 12) hour -= 12;
  const bool read_only = (mode & 0222) == 0;
  const bool hidden = !name.empty() && name[0] == '.';
  return formatted("%-12s %9llu  %02d-%02d-%02d %02d:%02d%c %s%s%s%s", name.c_str(), size,
                   tm.tm_mon + 1, tm.tm_mday, tm.tm_year % 100, hour, tm.tm_min, half,
                   read_only ? "R" : "", hidden ? "H" : "", special ? "S" : "", "");
}

int load_file_list(const char* pattern_path, std::vector<std::string>& entries,
                   std::vector<std::string>& names) {
  try {
    entries.clear();
    names.clear();
    const std::string p = pattern_path;
    const size_t slash = p.rfind('/');
    const std::string dir = slash == std::string::npos ? "./" : p.substr(0, slash + 1);
    const std::string pattern = slash == std::string::npos ? p : p.substr(slash + 1);
    std::vector<fio_entry> all;
    if (!fio_list_directory(dir.c_str(), all)) {
      if (!missing(errno)) error_panel(filehelp_messages::cannot_read);
      return 0;
    }
    std::vector<const fio_entry*> files;
    for (const auto& e : all)
      if (!e.is_directory && pattern_matches(pattern.c_str(), e.name.c_str()))
        files.push_back(&e);
    std::sort(files.begin(), files.end(),
              [](const fio_entry* a, const fio_entry* b) { return name_before(a->name, b->name); });
    for (const fio_entry* e : files) {
      names.push_back(e->name);
      entries.push_back(
          file_entry_text(name_to_cp437(e->name), e->size, e->mtime, e->mode, e->is_special));
    }
    return 1;
  } catch (const std::bad_alloc&) {
    out_of_memory(__LINE__);
  }
}

int load_dir_list(const char* directory, std::vector<std::string>& entries) {
  try {
    entries.clear();
    if (std::strcmp(directory, "/") != 0) entries.emplace_back("../");
    std::vector<fio_entry> all;
    const int ok = fio_list_directory(directory, all);
    if (!ok && !missing(errno)) error_panel(filehelp_messages::cannot_read);
    std::vector<std::string> subdirectories;
    for (const auto& e : all)
      if (e.is_directory) subdirectories.push_back(e.name);
    std::sort(subdirectories.begin(), subdirectories.end(), name_before);
    for (const auto& s : subdirectories) entries.push_back(s + "/");
    entries.emplace_back("/");
    if (!fio_home_directory().empty()) entries.emplace_back("~/");
    return ok;
  } catch (const std::bad_alloc&) {
    out_of_memory(__LINE__);
  }
}

long long disk_free(const char* path) {
  uint64_t bytes = 0;
  if (!fio_free_space(path, bytes)) return -1;
  return static_cast<long long>(bytes);
}

// ---- the panel ---------------------------------------------------------------------------

namespace {

// Ctrl-A .. Ctrl-Z: the letter's scan code with its control character.
constexpr key_code ctrl_letter(key_code alt, int n) { return key_code(alt | n); }
constexpr key_code ctrl_c_alternate = 0x2EFF;

constexpr key_code alt_letters[26] = {
    keys::alt_a, keys::alt_b, keys::alt_c, keys::alt_d, keys::alt_e, keys::alt_f, keys::alt_g,
    keys::alt_h, keys::alt_i, keys::alt_j, keys::alt_k, keys::alt_l, keys::alt_m, keys::alt_n,
    keys::alt_o, keys::alt_p, keys::alt_q, keys::alt_r, keys::alt_s, keys::alt_t, keys::alt_u,
    keys::alt_v, keys::alt_w, keys::alt_x, keys::alt_y, keys::alt_z};

bool is_drive_key(key_code key) {
  if (key == ctrl_c_alternate) return true;
  for (int i = 0; i < 26; ++i)
    if (key == ctrl_letter(alt_letters[i], i + 1)) return true;
  return false;
}

// The 37 keys that end a focus visit; slot 10 holds the caller's extra key when there is one.
std::vector<key_code> panel_keys(key_code extra_key) {
  std::vector<key_code> k = {keys::enter,     keys::keypad_enter, keys::esc,
                             keys::f1,        keys::tab,          keys::shift_tab,
                             keys::alt_f,     keys::alt_d,        keys::ctrl_backspace,
                             extra_key ? extra_key : keys::ctrl_backspace};
  for (int i = 0; i < 3; ++i) k.push_back(ctrl_letter(alt_letters[i], i + 1));
  k.push_back(ctrl_c_alternate);
  for (int i = 3; i < 26; ++i) k.push_back(ctrl_letter(alt_letters[i], i + 1));
  return k;
}

bool is_key(key_code key, key_code plain, key_code grey) { return key == plain || key == grey; }

// The " WORKING " sign on the menu bar while the disk is read.
struct working_sign {
  screen_element* saved = nullptr;
  void show() {
    if (!saved) saved = get_screen(working_row, working_column, 1, working_width);
    put_text(working_row, working_column, " WORKING ", color_data.working_color,
             color_data.working_color);
  }
  void restore() {
    if (!saved) return;
    put_screen(saved, working_row, working_column, 1, working_width);
    std::free(saved);
    saved = nullptr;
  }
  ~working_sign() { std::free(saved); }
};

void show_cursor() {
  const video_record& v = video_data[video_adapter];
  my_setcursor(insert_status ? v.insert_cursor : v.overwrite_cursor);
}

void set_field(char* field, const std::string& text) {
  const size_t n = std::min(text.size(), size_t(field_size));
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

// The File field holds code page 437 cells, as every field does, while names are UTF-8 bytes.
// What the panel itself put there is remembered with the name it stands for, so a name with a
// character the screen cannot show is still handed back byte for byte as long as the user left
// it alone; typed text is turned back into a name cell by cell.
struct field_text {
  char* field;
  std::string name, shown;  // the name last put into the field and the cells it became

  void set(const std::string& new_name) {
    name = new_name;
    set_field(field, name_to_cp437(new_name));
    shown = field;
  }
  std::string current() const { return shown == field ? name : cp437_to_name(field); }
};

// A name typed as "~/..." is relative to the home directory, as the Directories entry "~/" is.
std::string expand_home(const std::string& name) {
  if (name.rfind("~/", 0) != 0) return name;
  std::string home = fio_home_directory();
  if (home.empty() || home[0] != '/') return name;
  if (home.back() != '/') home += '/';
  return home + name.substr(2);
}

// A list column ends a name at its first blank, so blanks inside a name are shown as the
// no-break space (which looks the same) while the list is on screen.
std::string shown_entry(const std::string& entry, const std::string& name) {
  std::string s = entry;
  const size_t cells = name_to_cp437(name).size();
  std::replace(s.begin(), s.begin() + long(std::min(cells, s.size())), ' ', '\xFF');
  return s;
}

enum class next_step { stay, rebuild, finish };

}  // namespace

key_code file_panel(const char* title, int first_field, char* name, char* pattern,
                    _history_data* history, key_code extra_key, const char* extra_text) {
  try {
    working_sign working;
    working.show();

    std::vector<char> directory_buffer(file_path_size, '\0');
    std::vector<char> pattern_buffer(file_path_size, '\0');
    std::vector<char> field_buffer(field_size + 1, '\0');
    char* const directory = directory_buffer.data();
    char* const current_pattern = pattern_buffer.data();
    char* const field = field_buffer.data();

    std::strcpy(current_pattern, "*.*");
    std::string cwd = fio_current_directory();
    if (cwd.empty() || cwd[0] != '/') cwd = "/";
    if (cwd.back() != '/') cwd += '/';
    if (cwd.size() >= size_t(file_path_size)) cwd = "/";
    std::memcpy(directory, cwd.c_str(), cwd.size() + 1);
    field_text text{field, {}, {}};
    text.set(name);

    if (!modify_path(directory, current_pattern, name)) {
      // The start name's directory may be gone (a medium taken out, a directory removed). Offer
      // the same name in the current directory rather than no prompt at all, or the table could
      // not be saved anywhere any more.
      const char* slash = std::strrchr(name, '/');
      bool retried = false;
      if (slash && slash[1]) {
        std::memcpy(directory, cwd.c_str(), cwd.size() + 1);
        std::strcpy(current_pattern, "*.*");
        text.set(slash + 1);
        retried = modify_path(directory, current_pattern, slash + 1);
      }
      if (!retried) {
        working.restore();
        return keys::esc;
      }
    }
    const int last = extra_key ? 7 : 6;
    int focus = first_field >= 1 && first_field <= last ? first_field : 1;
    bool take_selection = first_field != 1;
    if (first_field == 1) {
      const size_t n = strnlen(pattern, file_path_size - 1);
      std::memcpy(current_pattern, pattern, n);
      current_pattern[n] = '\0';
    }

    const std::vector<key_code> critical = panel_keys(extra_key);
    dialog_handle* d = create_dialog(2, 7, 19, 64, title, critical.data(), int(critical.size()));
    my_setcursor(0x2000);

    bool first_build = true;
    key_code key = 0;
    for (;;) {
      // ---- build ----
      std::vector<std::string> files, names, shown_files, dirs;
      int file_start = 1, file_selected = 1, dir_start = 1, dir_selected = 1;
      int file_count = -1, dir_count = -1;
      bool stale = false;
      std::string footer;
      const std::string dir = directory;
      const std::string pattern_path = dir + current_pattern;

      if (immediate_dirs || take_selection) {
        long long free_bytes = -1;
        if (load_dir_list(directory, dirs)) {
          load_file_list(pattern_path.c_str(), files, names);
          free_bytes = disk_free(directory);
        }
        file_count = int(files.size());
        dir_count = int(dirs.size());
        if (first_build && file_count > 0) {
          const std::string typed = text.current();
          const size_t slash = typed.rfind('/');
          const std::string wanted = slash == std::string::npos ? typed : typed.substr(slash + 1);
          const size_t n = wanted.size();
          for (int i = 0; i < file_count; ++i)
            if (strncasecmp(names[size_t(i)].c_str(), wanted.c_str(), n) == 0) {
              file_selected = i + 1;
              break;
            }
          if (file_selected > 24) file_start = file_selected + file_selected % 2 - 23;
        }
        const char* word = file_count == 1 ? "file" : "files";
        footer = free_bytes >= 0
                     ? formatted("%lluK\xCD%d %s", (unsigned long long)free_bytes / 1024,
                                 file_count, word)
                     : formatted("%d %s", file_count, word);
        if (take_selection)
          text.set(file_count > 0 ? dir + names[size_t(file_selected - 1)] : dir);
      } else {
        stale = true;
      }
      first_build = false;

      for (int i = 0; i < file_count; ++i)
        shown_files.push_back(shown_entry(files[size_t(i)], names[size_t(i)]));
      std::vector<std::string> shown_dirs;
      for (const auto& s : dirs) shown_dirs.push_back(name_to_cp437(s));
      std::vector<const char*> file_items, dir_items;
      for (const auto& s : shown_files) file_items.push_back(s.c_str());
      for (const auto& s : shown_dirs) dir_items.push_back(s.c_str());
      const std::string shown_dir = name_to_cp437(dir);

      put_area(d->win->y + 17, d->win->x + 2, 1, 44, 1, ' ', 0);
      put_dialog(d, 1, 1, "|F|ile:");
      string_handle* file_field = create_string(d, 1, 7, 51, field, field_size, history,
                                                history ? history_panel : nullptr);
      file_field->takes_cp437 = true;
      // A long name makes a long pattern; the title stays within the frame all the same.
      const std::string shown_path = name_to_cp437(pattern_path);
      const std::string list_title = shown_path.size() > 29
                                         ? name_to_cp437(current_pattern).substr(0, 29)
                                         : shown_path;
      flist_handle* file_list = create_flist(
          d, 3, 1, 14, list_title.c_str(), footer.c_str(), file_items.data(), file_count,
          &file_start, &file_selected, 17, 2, shown_dir.c_str(), file_field);
      list_handle* dir_list = create_xlist(d, 3, 34, 14, 15, "|D|irectories", dir_items.data(),
                                           dir_count, &dir_start, &dir_selected, nullptr);
      button_handle* buttons[4] = {create_button(d, 4, 51, "OK|<ENTER>|"),
                                   create_button(d, 6, 51, "Cancel|<ESC>|"),
                                   create_button(d, 10, 51, "Help|<F1>|"),
                                   extra_key ? create_button(d, 12, 51, extra_text) : nullptr};
      const key_code press_means[4] = {keys::enter, keys::esc, keys::f1, extra_key};

      working.restore();
      take_selection = true;
      show_cursor();

      // ---- focus loop ----
      next_step step = next_step::stay;
      bool entered_stale = false;
      std::string apply;  // what the rebuild applies to the directory and pattern
      while (step == next_step::stay) {
        if (focus == 1) {
          const std::string before = field;
          key = dialog_string(file_field);
          if (before != field) stale = true;
        } else if (focus == 2) {
          if (stale) {
            key = 0;
            entered_stale = true;
          } else {
            key = dialog_flist(file_list);
            // The list put the displayed name into the field; put the real one there.
            if (file_count > 0) {
              text.set(dir + names[size_t(file_selected - 1)]);
              put_string(file_field);
            }
          }
        } else if (focus == 3) {
          key = dialog_xlist(dir_list);
        } else {
          key = dialog_button(buttons[focus - 4]);
          if (key == keys::space) key = press_means[focus - 4];
        }

        const bool accepting =
            (extra_key && key == extra_key) ||
            ((key == keys::enter || key == keys::keypad_enter) && focus != 3);
        if (entered_stale) {
          apply = text.current();
          step = next_step::rebuild;
        } else if (accepting && expand_home(text.current()).size() >= size_t(file_path_size)) {
          // Never handed back cut short: a shorter text would name another file.
          error_panel(filehelp_messages::path_too_long);
        } else if (extra_key && key == extra_key) {
          step = next_step::finish;
        } else if (key == keys::esc) {
          push_button(buttons[1]);
          step = next_step::finish;
        } else if (key == keys::enter || key == keys::keypad_enter) {
          if (focus == 3) {
            if (dir_count > 0) {
              const std::string& entry = dirs[size_t(dir_selected - 1)];
              // A subdirectory is applied as relative to the directory, whatever it is named.
              apply = entry == "../" || entry == "/" || entry == "~/" ? entry : "./" + entry;
            }
            step = next_step::rebuild;
          } else {
            push_button(buttons[0]);
            step = next_step::finish;
          }
        } else if (key == keys::tab) {
          focus = focus % last + 1;
        } else if (key == keys::shift_tab) {
          focus = focus == 1 ? last : focus - 1;
        } else if (key == keys::alt_f) {
          focus = 1;
        } else if (key == keys::alt_d) {
          focus = 3;
        } else if (focus >= 4 && (is_key(key, keys::up, keys::grey_up) ||
                                  is_key(key, keys::left, keys::grey_left))) {
          focus = focus == 4 ? last : focus - 1;
        } else if (focus >= 4 && (is_key(key, keys::down, keys::grey_down) ||
                                  is_key(key, keys::right, keys::grey_right))) {
          focus = focus == last ? 4 : focus + 1;
        } else if (key == keys::ctrl_backspace) {
          apply = "..";
          step = next_step::rebuild;
        } else if (key == keys::f1) {
          push_button(buttons[2]);
          if (stdpanel_help) stdpanel_help("FILE_PROMPT");
          pull_button(buttons[2]);
        } else if (key == keys::mouse) {
          const int under = focus_under_click(
              focus - 1, {string_area(file_field), flist_area(file_list), list_area(dir_list),
                          button_area(buttons[0]), button_area(buttons[1]),
                          button_area(buttons[2]), button_area(buttons[3])});
          if (under >= 0) focus = under + 1;
        } else if (is_drive_key(key)) {
          // There are no drive letters here; "/" and "~/" in the Directories list stand for them.
        }
      }

      working.show();
      if (step == next_step::rebuild && !apply.empty()) {
        if (!modify_path(directory, current_pattern, apply.c_str()) && entered_stale) focus = 1;
      }

      for (button_handle* b : buttons)
        if (b) remove_button(b);
      remove_xlist(dir_list);
      remove_flist(file_list);
      remove_string(file_field);
      if (step == next_step::finish) break;
    }

    remove_dialog(d);
    if (key != keys::esc) {
      const std::string chosen = expand_home(text.current());
      std::memcpy(name, chosen.c_str(), chosen.size() + 1);
      std::memcpy(pattern, current_pattern, std::strlen(current_pattern) + 1);
      // The history gives its entries back as field text, so it keeps them as such.
      if (history) add_history(history, name_to_cp437(chosen).c_str());
    }
    working.restore();
    return key;
  } catch (const std::bad_alloc&) {
    out_of_memory(__LINE__);
  }
}
