// Drawing primitives: cells, areas, frames, texts with the hot-key markup, the function-key
// line and scroll bars. Every one clips to the screen.
#include <cmath>
#include <cstring>

#include "ui/layout.h"
#include "ui/tcua.h"

namespace {
bool on_screen(int row, int column) {
  return row >= 0 && row < screen_rows && column >= 0 && column < screen_cols;
}

// Arrows of a scroll bar: the bar's colours swapped, intensity and blink dropped.
uint8_t swapped(uint8_t a) { return uint8_t(((a & 0x07) << 4) | ((a & 0x70) >> 4)); }
}  // namespace

// The other drawing routines here end in this one or in put_area, so the bounds test and the null
// test on `screen` let them run past an edge or before a screen exists. A rejected cell is
// dropped, not moved to the nearest edge.
void put_char(int row, int column, uint8_t ch, uint8_t attr) {
  if (!screen || !on_screen(row, column)) return;
  screen_element& e = screen[row * screen_cols + column];
  e.ch = ch;
  e.attr = attr;
}

// Bit 1 of `flags` writes the character and bit 2 the attribute, so 3 writes both and the other
// half of a cell survives otherwise. The start must be on the screen: an area beginning above or
// left of it is dropped whole, while one running off the right or bottom is shortened. On 80
// columns, column 75 with width 10 becomes width 5.
void put_area(int row, int column, int height, int width, int flags, uint8_t ch, uint8_t attr) {
  if (!screen || !on_screen(row, column) || height < 1 || width < 1) return;
  if (row + height - 1 > screen_rows - 1) height = screen_rows - row;
  if (column + width - 1 > screen_cols - 1) width = screen_cols - column;
  for (int r = row; r < row + height; ++r)
    for (int c = column; c < column + width; ++c) {
      screen_element& e = screen[r * screen_cols + c];
      if (flags & 1) e.ch = ch;
      if (flags & 2) e.attr = attr;
    }
}

void put_sides(int row, int column, int height, int width, int style, uint8_t attr) {
  // The mask keeps the index within 0 to 3 whatever style is passed.
  const uint8_t* b = box_data[style & 3];
  for (int i = 1; i <= height - 2; ++i) {
    put_char(row + i, column, b[3], attr);
    put_char(row + i, column + width - 1, b[4], attr);
  }
}

void put_box(int row, int column, int height, int width, int style, uint8_t attr) {
  // With a single row or column the opposite corners would fall on the same cells, so nothing is
  // drawn.
  if (height <= 1 || width <= 1) return;
  const uint8_t* b = box_data[style & 3];
  put_char(row, column, b[0], attr);
  put_char(row, column + width - 1, b[2], attr);
  put_sides(row, column, height, width, style, attr);
  put_char(row + height - 1, column, b[5], attr);
  put_char(row + height - 1, column + width - 1, b[7], attr);
  for (int i = 1; i <= width - 2; ++i) {
    put_char(row, column + i, b[1], attr);
    put_char(row + height - 1, column + i, b[6], attr);
  }
}

// Each "|" switches between the two attributes and takes no cell, so a literal bar cannot be shown
// through this routine.
void put_text(int row, int column, const char* text, uint8_t attr1, uint8_t attr2) {
  bool second = false;
  for (const char* p = text; *p; ++p) {
    if (*p == '|') {
      second = !second;
      continue;
    }
    put_char(row, column++, uint8_t(*p), second ? attr2 : attr1);
  }
}

// Counts the cells put_text will fill; "|O|K" gives 2. Layout sums need this rather than strlen.
int text_length(const char* text) {
  int n = 0;
  for (const char* p = text; *p; ++p)
    if (*p != '|') ++n;
  return n;
}

void center_text(int row, int column, int width, const char* text, uint8_t attr1, uint8_t attr2) {
  // Text wider than the field gives a negative offset and spills over both sides: length 42 in
  // width 38 starts 2 columns to the left.
  put_text(row, column + (width - text_length(text)) / 2, text, attr1, attr2);
}

void put_text_justified(int row, int column, const char* text, uint8_t attr1, uint8_t attr2,
                        int width, int pad_after, uint8_t fill_ch, uint8_t fill_attr) {
  int len = text_length(text);
  // Text that fills or exceeds the width gets no padding, and it is not cut either.
  int pad = len < width ? width - len : 0;
  if (!pad_after) {
    for (int i = 0; i < pad; ++i) put_char(row, column + i, fill_ch, fill_attr);
    put_text(row, column + pad, text, attr1, attr2);
  } else {
    put_text(row, column, text, attr1, attr2);
    for (int i = 0; i < pad; ++i) put_char(row, column + len + i, fill_ch, fill_attr);
  }
}

void put_part_text(int row, int column, const char* text, int count, uint8_t attr,
                   uint8_t fill_ch) {
  // Stays set once the terminator is met, so nothing beyond the end of a short text is read.
  // Unlike put_text, "|" is drawn here as a plain character.
  bool ended = false;
  for (int i = 0; i < count; ++i) {
    if (!ended && text[i] == '\0') ended = true;
    put_char(row, column + i, ended ? fill_ch : uint8_t(text[i]), attr);
  }
}

// Each key takes 8 columns: label k starts at 8k-7 and is padded to 6 cells. Label 2 covers
// columns 9 to 14, after its blank at 7 and its digit at 8. A null label leaves its slot blank.
void put_fkeys(uint8_t number_attr, uint8_t label_attr, const char* l1, const char* l2,
               const char* l3, const char* l4, const char* l5, const char* l6, const char* l7,
               const char* l8, const char* l9, const char* l10) {
  const char* labels[10] = {l1, l2, l3, l4, l5, l6, l7, l8, l9, l10};
  const int row = key_line_row();
  put_char(row, 0, '1', number_attr);
  for (int k = 1; k <= 10; ++k)
    put_text_justified(row, 8 * k - 7, labels[k - 1] ? labels[k - 1] : "", label_attr, 0, 6, 1,
                       ' ', label_attr);
  // The numbers go on after the labels, so a label longer than its slot is cut by them.
  for (int k = 2; k <= 9; ++k) {
    put_char(row, 8 * k - 9, ' ', number_attr);
    put_char(row, 8 * k - 8, uint8_t('0' + k), number_attr);
  }
  put_char(row, 71, ' ', number_attr);
  put_char(row, 72, '0', number_attr);
  // Clears from column 79 to the right edge, which also cuts a tenth label longer than its 6 cells
  // at 73 to 78.
  put_area(row, 79, 1, screen_cols - 79, 3, ' ', number_attr);
}

void put_field_help(const char* text) {
  put_area(key_line_row(), 0, 1, screen_cols, 3, ' ', color_data.fkey_labels_color);
  put_text(key_line_row(), 0, text, color_data.fkey_labels_color, color_data.fkey_numbers_color);
}

void put_scroll_bar(int row, int column, int height, uint8_t attr, int position, int count) {
  if (height <= 2) return;
  uint8_t arrows = swapped(attr);
  put_char(row, column, 0x18, arrows);
  put_char(row + height - 1, column, 0x19, arrows);
  for (int r = row + 1; r <= row + height - 2; ++r) put_char(r, column, 0xB0, attr);
  update_scroll_bar(row, column, height, position, count);
}

void update_scroll_bar(int row, int column, int height, int position, int count) {
  if (height <= 2) return;
  // Flag 1 replaces characters alone, so the colours set by put_scroll_bar remain and the 0 passed
  // as attribute goes unused. Refilling the whole track erases the old thumb without having to
  // know where it was.
  put_area(row + 1, column, height - 2, 1, 1, 0xB0, 0);
  float f = count ? float(position) / float(count) : 0.0f;
  // Position equal to count would put the thumb on the lower arrow. With height 12 the track has
  // 10 rows, and 10 * 0.99 truncates to 9, the last of them.
  if (f >= 1.0f) f = 0.99f;
  int thumb = row + 1 + int(std::trunc(float(height - 2) * f));
  put_area(thumb, column, 1, 1, 1, 0xB2, 0);
}

void clear_screen(uint8_t ch, uint8_t attr) {
  for (int r = 0; r < screen_rows; ++r)
    for (int c = 0; c < screen_cols; ++c) put_char(r, c, ch, attr);
}
