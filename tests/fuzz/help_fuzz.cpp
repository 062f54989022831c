// Fuzz target for the help file reader: the globals file, the chapter scan and the page renderer
// over arbitrary bytes. An input is the globals file, a NUL byte, then the help file (no NUL:
// all of it is the help file). Every chapter named in the file is scanned, searched and drawn at
// its first, a middle and its last page. The renderer must stay inside rows 2-22, columns 1-78,
// and every recorded link must lie inside that area.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "help/mischelp.h"
#include "help/puthelp.h"
#include "ui/tcua.h"

namespace {

std::string scratch;  // directory of this process's files

void write_file(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

bool inside_page(int row, int column) {
  return row >= help_first_row && row <= help_last_row() && column >= help_first_column &&
         column <= help_last_column;
}

void check_outside_unchanged(const std::vector<screen_element>& before) {
  for (int r = 0; r < screen_rows; ++r)
    for (int c = 0; c < screen_cols; ++c) {
      if (inside_page(r, c)) continue;
      const screen_element& a = before[r * screen_cols + c];
      const screen_element& b = video_buffer[r * screen_cols + c];
      if (a.ch != b.ch || a.attr != b.attr) {
        std::fprintf(stderr, "cell %d,%d changed outside the page\n", r, c);
        std::abort();
      }
    }
}

void check_links() {
  for (link_node* n = start_link; n; n = n->next) {
    if (n->width < 1 || !inside_page(n->y, n->x) || !inside_page(n->y, n->x + n->width - 1)) {
      std::fprintf(stderr, "link at %d,%d width %d outside the page\n", n->y, n->x, n->width);
      std::abort();
    }
    if (n->next && n->next->prev != n) std::abort();
    if (!n->next && end_link != n) std::abort();
  }
}

// Chapter names on the marker lines of the file, as the scan would match them.
std::vector<std::string> chapter_names(const uint8_t* data, size_t size) {
  std::vector<std::string> names = {"*", ""};
  for (size_t i = 0; i < size && names.size() < 12; ++i) {
    if (data[i] != 0x0C || (i > 0 && data[i - 1] != '\n')) continue;
    std::string name;
    for (size_t j = i + 1; j < size && data[j] != ' ' && data[j] != '\n' && data[j] != '\r' &&
                           name.size() < help_chapter_max;
         ++j)
      name += char(data[j]);
    names.push_back(name);
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "help_fuzz_XXXXXX").string();
  if (!mkdtemp(tmpl.data())) std::abort();
  scratch = tmpl;
  init_tcua(0, 0);
  std::snprintf(help_global_file, sizeof help_global_file, "%s/HELP.GLB", scratch.c_str());
  std::snprintf(help_file, sizeof help_file, "%s/MAIN.HLP", scratch.c_str());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  const uint8_t* text = nul ? nul + 1 : data;
  const size_t text_size = size - size_t(text - data);
  write_file(help_global_file, data, nul ? size_t(nul - data) : 0);
  write_file(help_file, text, text_size);

  load_help_global_file();
  for (global_node* g = global_list; g; g = g->next) (void)get_global(g->name);

  // A search text taken from the input, so that matches happen.
  std::string search;
  for (size_t i = 0; i < text_size && search.size() < 4; ++i)
    if (text[i] >= 0x20 && text[i] < 0x7F) search += char(text[i]);

  for (const std::string& chapter : chapter_names(text, text_size)) {
    for (const std::string& wanted : {std::string(), search}) {
      std::memset(video_buffer, 0x5A, sizeof video_buffer);
      std::vector<screen_element> before(video_buffer, video_buffer + screen_rows * screen_cols);
      std::string title;
      int32_t offset = 0;
      int lines = 0, found = -1;
      int r = get_help_info(help_file, chapter.c_str(), wanted.c_str(), title, offset, lines,
                            found);
      check_outside_unchanged(before);
      if (r != 1) continue;
      if (title.size() > size_t(help_title_max) || lines < 0 || found >= lines) std::abort();
      const int last = lines > help_page_rows() ? lines - help_page_rows() : 0;
      for (int top : {0, last / 2, last}) {
        put_help(help_file, offset, lines, top);
        check_outside_unchanged(before);
        check_links();
        for (link_node* n = start_link; n; n = n->next) {
          std::string path, ch, s;
          split_hypertext_link(n->link.c_str(), path, ch, s, help_file, chapter.c_str());
          if (ch.size() > size_t(help_chapter_max) || s.size() > size_t(help_search_max))
            std::abort();
          (void)find_link_node_below(n->y, n->x);
          (void)find_link_node_above(n->y, n->x);
          (void)quick_key_link_node(n->quick_key);
        }
      }
    }
  }
  destroy_link_chain(start_link);
  unload_help_global_file();
  return 0;
}
