// Help files as text, link targets, the chapter scan, the globals table and the link chain.
#include "help/mischelp.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>

#include <unistd.h>

#include "ui/tcua.h"
#include "ui/window.h"

char help_file[help_path_max] = "TALVERN.HLP";
char help_global_file[help_path_max] = "HELP.GLB";
global_node* global_list = nullptr;
link_node* start_link = nullptr;
link_node* end_link = nullptr;

namespace {
const char* const library = "Help System";
constexpr char form_feed = 0x0C;
}  // namespace

// ============================================================================================
// Help files as text
// ============================================================================================

bool help_text_file::open(const char* path) {
  close();
  f = fio_open_read(path);
  used = length = 0;
  base = 0;
  ended = false;
  return f != nullptr;
}

void help_text_file::close() {
  if (f) fio_close(f);
}

int help_text_file::get() {
  for (;;) {
    if (ended || !f) return -1;
    if (used == length) {
      base += long(length);
      used = length = 0;
      long n = fio_read(*f, buffer, sizeof buffer);
      if (n <= 0) {
        ended = true;
        return -1;
      }
      length = size_t(n);
    }
    int c = buffer[used++];
    if (c == '\r') continue;
    // 0x1A is the end-of-file mark editors of the old system append.
    if (c == 0x1A) {
      ended = true;
      return -1;
    }
    return c;
  }
}

bool help_text_file::seek(long offset) {
  // The file services have no seek of their own; the position is set on the open descriptor.
  if (!f || offset < 0 || ::lseek(f->fd, offset, SEEK_SET) < 0) return false;
  base = offset;
  used = length = 0;
  ended = false;
  return true;
}

bool help_text_file::read_line(std::string& line) {
  line.clear();
  while (int(line.size()) < help_line_max) {
    int c = get();
    if (c < 0) return !line.empty();
    line += char(c);
    if (c == '\n') return true;
  }
  // A full piece: its line end belongs to it when it follows at once.
  int c = get();
  if (c == '\n') {
    line += '\n';
  } else if (c >= 0) {
    --used;  // not a line end: it starts the next piece
  }
  return true;
}

// ============================================================================================
// Link targets
// ============================================================================================

namespace {

struct path_parts {
  std::string dir, name, ext;  // dir keeps its final "/", ext its "."
};

path_parts split_path(const std::string& given) {
  path_parts p;
  size_t slash = given.rfind('/');
  size_t base = slash == std::string::npos ? 0 : slash + 1;
  p.dir = given.substr(0, base);
  std::string file = given.substr(base);
  size_t dot = file.rfind('.');
  if (dot == std::string::npos) {
    p.name = file;
  } else {
    p.name = file.substr(0, dot);
    p.ext = file.substr(dot);
  }
  return p;
}

std::string cut(const std::string& s, size_t n) { return s.size() > n ? s.substr(0, n) : s; }

}  // namespace

void split_hypertext_link(const char* link, std::string& path, std::string& chapter,
                          std::string& search, const char* current_path,
                          const char* current_chapter) {
  path = current_path;
  chapter.clear();
  search.clear();
  std::string buffer;
  for (const char* p = link; *p; ++p) {
    if (*p == '^') {
      path_parts given = split_path(cut(buffer, help_path_max - 1));
      path_parts main = split_path(help_file);
      std::string merged = (given.dir.empty() ? main.dir : given.dir) +
                           (given.name.empty() ? main.name : given.name) +
                           (given.ext.empty() ? main.ext : given.ext);
      path = cut(merged, help_path_max - 1);
      buffer.clear();
    } else if (*p == '%') {
      chapter = buffer.empty() ? std::string(current_chapter) : cut(buffer, help_chapter_max);
      buffer.clear();
    } else {
      buffer += *p;
    }
  }
  if (!buffer.empty()) {
    if (chapter.empty())
      chapter = cut(buffer, help_chapter_max);
    else
      search = cut(buffer, help_search_max);
  }
  if (chapter.empty()) chapter = current_chapter;
}

// ============================================================================================
// Chapter scan
// ============================================================================================

bool help_line_contains(const std::string& line, const std::string& search) {
  const int n = int(search.size());
  const int length = int(line.size());
  // A match has to end before the line's last character, which is normally its line end.
  for (int i = 0; i < length - n;) {
    char c = line[i];
    if (c == '@') {
      if (line[i + 1] == '@') {
        i += 2;
        continue;
      }
      // A link's target is not text the reader sees; its text after the "[" is.
      size_t bracket = line.find('[', i + 1);
      if (bracket == std::string::npos) break;
      i = int(bracket) + 1;
      continue;
    }
    if (c == '^') {
      if (line[i + 1] != 'G') {
        ++i;
        continue;
      }
      // Skip the whole global reference: ^G, "-", width, the quoted name.
      int j = i + 2;
      if (j < length && line[j] == '-') ++j;
      while (j < length && std::isdigit(static_cast<unsigned char>(line[j]))) ++j;
      if (j < length && line[j] == '"') {
        size_t close = line.find('"', j + 1);
        i = close == std::string::npos ? length : int(close) + 1;
      } else {
        i = j;
      }
      continue;
    }
    bool same = true;
    for (int k = 0; k < n && same; ++k)
      same = std::toupper(static_cast<unsigned char>(line[i + k])) ==
             std::toupper(static_cast<unsigned char>(search[k]));
    if (same) return true;
    ++i;
  }
  return false;
}

int get_help_info(const char* path, const char* chapter, const char* search, std::string& title,
                  int32_t& offset, int& line_count, int& found_line) {
  help_text_file file;
  if (!file.open(path)) return -1;

  screen_element* saved = get_screen(0, 69, 1, 9);
  put_text(0, 69, " WORKING ", color_data.working_color, color_data.working_color);

  const std::string name = chapter;
  const std::string wanted = search;
  const size_t n = name.size();
  int result = 0;
  std::string line;
  bool more = file.read_line(line);
  for (; more; more = file.read_line(line)) {
    if (line[0] != form_feed || line.size() < n + 1 || line.compare(1, n, name) != 0) continue;
    if (line.size() == n + 1 || line[n + 1] == ' ' || line[n + 1] == '\n') break;
  }
  if (more) {
    offset = int32_t(file.tell());
    if (line.size() > n + 1 && line[n + 1] == ' ') {
      std::string rest = line.substr(n + 2);
      if (!rest.empty() && rest.back() == '\n') rest.pop_back();
      title = cut(rest, help_title_max);
    }
    line_count = 0;
    found_line = -1;
    while (file.read_line(line) && line[0] != form_feed) {
      if (!wanted.empty() && found_line < 0 && help_line_contains(line, wanted))
        found_line = line_count;
      ++line_count;
    }
    result = 1;
  }

  if (saved) {
    put_screen(saved, 0, 69, 1, 9);
    std::free(saved);
  }
  return result;
}

// ============================================================================================
// Globals
// ============================================================================================

void load_help_global_file() {
  help_text_file file;
  if (!file.open(help_global_file)) return;
  std::string line;
  while (file.read_line(line)) {
    if (!line.empty() && line.back() == '\n') line.pop_back();
    // Runs of commas are one separator, as are commas before the name.
    size_t p = line.find_first_not_of(',');
    if (p == std::string::npos) continue;
    size_t e = line.find(',', p);
    std::string name = line.substr(p, e == std::string::npos ? std::string::npos : e - p);
    std::string type, value;
    if (e != std::string::npos && (p = line.find_first_not_of(',', e)) != std::string::npos) {
      e = line.find(',', p);
      type = line.substr(p, e == std::string::npos ? std::string::npos : e - p);
      if (e != std::string::npos && (p = line.find_first_not_of(',', e)) != std::string::npos)
        value = line.substr(p);
    }
    global_node* node = new (std::nothrow) global_node;
    if (!node) tcua_assertfail(library, "MISCHELP", 182);
    try {
      node->name = name;
    } catch (const std::bad_alloc&) {
      tcua_assertfail(library, "MISCHELP", 183);
    }
    node->type = type.empty() ? 0 : type[0];
    try {
      node->value = value;
    } catch (const std::bad_alloc&) {
      tcua_assertfail(library, "MISCHELP", 185);
    }
    node->next = global_list;
    global_list = node;
  }
}

void destory_global_chain(global_node* node) {
  while (node) {
    global_node* next = node->next;
    delete node;
    node = next;
  }
}

void unload_help_global_file() {
  destory_global_chain(global_list);
  global_list = nullptr;
}

std::optional<std::string> get_global(const std::string& name) {
  for (global_node* g = global_list; g; g = g->next)
    if (g->name == name) return g->value;
  return std::nullopt;
}

// ============================================================================================
// The link chain
// ============================================================================================

link_node* create_link_node(const std::string& link, int y, int x, int width, int quick_key) {
  link_node* node = new (std::nothrow) link_node;
  if (!node) tcua_assertfail(library, "MISCHELP", 236);
  try {
    node->link = link;
  } catch (const std::bad_alloc&) {
    tcua_assertfail(library, "MISCHELP", 237);
  }
  node->y = y;
  node->x = x;
  node->width = width;
  node->quick_key = quick_key;
  node->prev = end_link;
  if (end_link)
    end_link->next = node;
  else
    start_link = node;
  end_link = node;
  return node;
}

void destroy_link_chain(link_node* node) {
  if (!node) return;
  // Cut the chain before the node so start_link and end_link stay true.
  if (node->prev) {
    node->prev->next = nullptr;
    end_link = node->prev;
  } else {
    start_link = end_link = nullptr;
  }
  while (node) {
    link_node* next = node->next;
    delete node;
    node = next;
  }
}

link_node* position_link_node(int y, int x) {
  for (link_node* n = start_link; n; n = n->next)
    if (n->y >= y && n->x >= x) return n;
  return nullptr;
}

link_node* find_link_node(int y, int x) {
  link_node* n = position_link_node(y, x);
  return n && n->y == y && n->x == x ? n : nullptr;
}

link_node* find_link_node_below(int y, int x) {
  if (link_node* n = find_link_node(y + 1, x)) return n;
  if (link_node* n = find_link_node(y + 2, x)) return n;
  link_node* here = find_link_node(y, x);
  return here ? here->next : nullptr;
}

link_node* find_link_node_above(int y, int x) {
  if (link_node* n = find_link_node(y - 1, x)) return n;
  if (link_node* n = find_link_node(y - 2, x)) return n;
  link_node* here = find_link_node(y, x);
  return here ? here->prev : nullptr;
}

link_node* quick_key_link_node(int key) {
  for (link_node* n = start_link; n; n = n->next)
    if (n->quick_key == key) return n;
  return nullptr;
}
