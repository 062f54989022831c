// The help page renderer. A page is drawn afresh from the file at every redraw; nothing of the
// text is cached, and every page starts in the help text colour.
#include "help/puthelp.h"

#include <algorithm>
#include <cctype>

#include "help/mischelp.h"
#include "ui/tcua.h"
#include "ui/window.h"

namespace {

constexpr int no_char = -2;          // the push-back slot is empty
constexpr int form_feed = 0x0C;
constexpr int max_global_width = 1000;  // wider than any row; keeps the count from overflowing

// What the renderer keeps while a page is drawn.
struct page_state {
  help_text_file file;
  int pushed = no_char;      // one character of push-back
  bool line_start = true;    // the next character read from the file starts a line
  bool chapter_over = false; // the next chapter's marker line was reached
  int row = help_first_row;
  int column = help_first_column;
  uint8_t attribute = 0;
};
page_state page;

bool is_hex(int c) { return c >= 0 && c < 256 && std::isxdigit(c); }

// The two hexadecimal digits after ^A or ^C. A character that is no digit ends the escape and is
// dropped with what came before it.
bool read_hex_pair(int& value) {
  int first = get_help_char();
  if (!is_hex(first)) return false;
  int second = get_help_char();
  if (!is_hex(second)) return false;
  value = hexval(first) * 16 + hexval(second);
  return true;
}

}  // namespace

// ============================================================================================
// Reading
// ============================================================================================

int get_help_char() {
  if (page.pushed != no_char) {
    int c = page.pushed;
    page.pushed = no_char;
    return c;
  }
  if (page.chapter_over) return -1;
  int c = page.file.get();
  // The chapter's text ends at the next marker line even where the line count would let the
  // page run on (lines joined with "^" make fewer rows than lines).
  if (c == form_feed && page.line_start) {
    page.chapter_over = true;
    return -1;
  }
  page.line_start = c == '\n';
  return c;
}

void unget_help_char(int ch) {
  if (ch >= 0) page.pushed = ch;
}

int get_help_char_until(int terminator, std::string& buffer) {
  buffer.clear();
  for (;;) {
    int c = get_help_char();
    if (c == terminator) return 1;
    if (c == '\n' || c < 0) {
      unget_help_char(c);
      return 0;
    }
    if (int(buffer.size()) < help_token_max) buffer += char(c);
  }
}

int hexval(int ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  return std::toupper(ch) - 55;
}

// ============================================================================================
// Drawing
// ============================================================================================

void put_help_char(int ch, uint8_t attribute) {
  if (page.column > help_last_column || page.row > help_last_row()) return;
  put_char(page.row, page.column, uint8_t(ch), attribute);
  ++page.column;
}

void put_help_newline() {
  if (page.column <= help_last_column)
    put_area(page.row, page.column, 1, help_last_column - page.column + 1, 3, ' ',
             color_data.help_text_color);
  ++page.row;
  page.column = help_first_column;
}

void put_help_tab() {
  int n = 8 - (page.column - help_first_column) % 8;
  for (int i = 0; i < n; ++i) put_help_char(' ', page.attribute);
}

void put_help_justified(const std::string& text, uint8_t attribute, int width, int pad_after,
                        int fill, uint8_t fill_attribute) {
  int n = std::max(0, width - int(text.size()));
  if (!pad_after)
    for (int i = 0; i < n; ++i) put_help_char(fill, fill_attribute);
  for (char c : text) put_help_char(static_cast<unsigned char>(c), attribute);
  if (pad_after)
    for (int i = 0; i < n; ++i) put_help_char(fill, fill_attribute);
}

void put_help_global() {
  int c = get_help_char();
  int pad_after = 1;
  if (c == '-')
    pad_after = 0;
  else
    unget_help_char(c);
  int width = 0;
  c = get_help_char();
  while (c >= '0' && c <= '9') {
    width = std::min(width * 10 + (c - '0'), max_global_width);
    c = get_help_char();
  }
  if (c != '"') {
    unget_help_char(c);
    return;
  }
  std::string name;
  if (!get_help_char_until('"', name)) return;
  std::string value = get_global(name).value_or("");
  put_help_justified(value, page.attribute, width, pad_after, ' ', page.attribute);
}

void put_help_attribute() {
  int c = get_help_char();
  if (c < 0) return;
  const _color_data& k = color_data;
  uint8_t& a = page.attribute;
  int value = 0;
  switch (c) {
    case '0': a = k.help_text_color; break;
    case '1': a = k.help_attr_1_color; break;
    case '2': a = k.help_attr_2_color; break;
    case '3': a = k.help_attr_3_color; break;
    case 'A':
      if (read_hex_pair(value)) a = uint8_t(value);
      break;
    case 'B': a |= 0x08; break;
    case 'b': a &= uint8_t(~0x08); break;
    case 'K': a |= 0x80; break;
    case 'k': a &= uint8_t(~0x80); break;
    case 'R':
    case 'r': a = uint8_t(((a & 0x07) << 4) | ((a & 0x70) >> 4)); break;
    case 'C':
      if (read_hex_pair(value)) put_help_char(value, a);
      break;
    case 'G': put_help_global(); break;
    case '^': put_help_char('^', a); break;
    default: break;  // unknown escapes vanish, a line end included: the next line joins this row
  }
}

void put_help_link() {
  int c = get_help_char();
  if (c == '@') {
    put_help_char('@', page.attribute);
    return;
  }
  if (c < 0) return;
  unget_help_char(c);

  std::string target;
  if (!get_help_char_until('[', target)) return;

  int quick_key = 0;
  c = get_help_char();
  if (c == '!') {
    c = get_help_char();
    unget_help_char(c);
    if (c >= 0 && c != '\n') quick_key = std::toupper(c);
  } else {
    unget_help_char(c);
  }

  // A link that starts beyond the last column has no cell to be selected in; its text is still
  // read so the markup in it is consumed.
  const int start = page.column;
  link_node* node = start <= help_last_column
                        ? create_link_node(target, page.row, start, 1, quick_key)
                        : nullptr;
  const uint8_t link_color = color_data.help_link_color;
  for (;;) {
    c = get_help_char();
    if (c == ']') break;
    if (c == '\n' || c < 0) {
      unget_help_char(c);
      break;
    }
    if (c == '^') {
      int d = get_help_char();
      int value = 0;
      if (d == '^') {
        put_help_char('^', link_color);
      } else if (d == 'G') {
        uint8_t saved = page.attribute;
        page.attribute = link_color;
        put_help_global();
        page.attribute = saved;
      } else if (d == 'C') {
        if (read_hex_pair(value)) put_help_char(value, link_color);
      }
      continue;
    }
    if (c == '@') {
      if (get_help_char() == '@') put_help_char('@', link_color);
      continue;
    }
    put_help_char(c, link_color);
  }
  if (node && page.column > start) node->width = page.column - start;
}

// ============================================================================================
// A page
// ============================================================================================

void put_help(const char* path, int32_t offset, int line_count, int top) {
  page.file.close();
  if (!page.file.open(path)) tcua_assertfail("Help System", "PUTHELP", 247);
  if (!page.file.seek(offset)) tcua_assertfail("Help System", "PUTHELP", 248);
  std::string skipped;
  for (int i = 0; i < top; ++i)
    if (!page.file.read_line(skipped)) tcua_assertfail("Help System", "PUTHELP", 251);

  destroy_link_chain(start_link);
  page.pushed = no_char;
  page.line_start = true;
  page.chapter_over = false;
  page.attribute = color_data.help_text_color;
  page.row = help_first_row;
  page.column = help_first_column;

  for (;;) {
    int c = get_help_char();
    if (c < 0) break;
    if (c == '\n') {
      put_help_newline();
      if (page.row > help_last_row() || top + (page.row - help_first_row) >= line_count) break;
    } else if (c == '\t') {
      put_help_tab();
    } else if (c == '^') {
      put_help_attribute();
    } else if (c == '@') {
      put_help_link();
    } else {
      put_help_char(c, page.attribute);
    }
  }

  // A chapter that ends without a line end, or with fewer rows than lines, leaves rows the
  // last page showed: blank them.
  if (page.row <= help_last_row()) {
    if (page.column > help_first_column) put_help_newline();
    if (page.row <= help_last_row())
      put_area(page.row, help_first_column, help_last_row() - page.row + 1,
               help_last_column - help_first_column + 1, 3, ' ', color_data.help_text_color);
  }
  page.file.close();
}
