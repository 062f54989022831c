// The help system's shared pieces: reading help files as text, the link syntax, the chapter scan,
// the globals table read from the globals file, and the chain of links drawn on the page.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/fileio.h"

// ---- paths ----------------------------------------------------------------------------------

constexpr int help_path_max = 4096;  // the platform's longest path, terminator included
constexpr int help_chapter_max = 21;
constexpr int help_search_max = 80;
constexpr int help_title_max = 80;
constexpr int help_line_max = 254;   // longer lines are taken as several lines
constexpr int help_token_max = 255;  // link targets and global names

// Path of the main help file. File parts missing from a link target are taken from it.
extern char help_file[help_path_max];
// The globals file, read at the start of every viewer run.
extern char help_global_file[help_path_max];

// ---- help files as text ---------------------------------------------------------------------

// One open help file read in text mode: every CR is dropped and 0x1A ends the file, as DOS
// text-mode reads do, so files written on either system read alike. Positions are byte offsets
// in the file. Reads go through the file services, so a failing medium reaches the
// critical-error handler; a read that fails ends the text.
struct help_text_file {
  fio_handle f;
  unsigned char buffer[4096];
  size_t used = 0, length = 0;  // read position in and bytes held by the buffer
  long base = 0;                // file offset of buffer[0]
  bool ended = false;           // once the end is read, every later read is the end again

  bool open(const char* path);
  void close();
  // Next character (0..255), or -1 at the end.
  int get();
  long tell() const { return base + long(used); }
  bool seek(long offset);
  // Next line, at most help_line_max characters and then its line end if that follows at once
  // (a longer line comes back in pieces). False at the end of the file.
  bool read_line(std::string& line);
};

// ---- link targets ---------------------------------------------------------------------------

// Splits a link target [file "^"][chapter]["%" search] into the file it names (parts it leaves
// out come from help_file; no file part means current_path), the chapter (current_chapter when
// none is named) and the search text.
void split_hypertext_link(const char* link, std::string& path, std::string& chapter,
                          std::string& search, const char* current_path,
                          const char* current_chapter);

// ---- chapter scan ---------------------------------------------------------------------------

// Finds `chapter` in the help file at `path` and measures it: -1 when the file can't be opened,
// 0 when the chapter isn't in it, 1 on success. On success `offset` is the position of the
// chapter's first text line, `line_count` the number of its lines, `title` its title (left alone
// for a chapter without one) and, for a non-empty `search`, `found_line` the 0-based index of the
// first line holding it, or -1 when no line does.
int get_help_info(const char* path, const char* chapter, const char* search, std::string& title,
                  int32_t& offset, int& line_count, int& found_line);
// True when `search` occurs in the help text line `line` (its line end included) outside link
// targets and global references, letter case ignored.
bool help_line_contains(const std::string& line, const std::string& search);

// ---- globals --------------------------------------------------------------------------------

struct global_node {
  std::string name;
  char type = 0;  // first character of the type field; kept, never used
  std::string value;
  global_node* next = nullptr;  // older record
};
extern global_node* global_list;  // newest first

void load_help_global_file();
void unload_help_global_file();
void destory_global_chain(global_node* node);
std::optional<std::string> get_global(const std::string& name);

// ---- the links on the page ------------------------------------------------------------------

struct link_node {
  std::string link;  // the target
  int y = 0, x = 0;  // screen position of the first cell
  int width = 1;     // cells of the link's text, at least 1
  int quick_key = 0;  // upper case, 0 for none
  link_node* prev = nullptr;
  link_node* next = nullptr;
};
extern link_node* start_link;
extern link_node* end_link;

link_node* create_link_node(const std::string& link, int y, int x, int width, int quick_key);
// Frees `node` and every node after it.
void destroy_link_chain(link_node* node);
link_node* position_link_node(int y, int x);
link_node* find_link_node(int y, int x);
link_node* find_link_node_below(int y, int x);
link_node* find_link_node_above(int y, int x);
link_node* quick_key_link_node(int key);
