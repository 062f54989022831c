// A headless backend that keeps the screen and the cursor as they were at every key read, for
// tests that check what the user saw while the program waited.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/headless.h"

// The screen and the cursor at one key read.
struct screen_shot {
  std::vector<screen_element> cells;  // rows of cols cells, as in the video buffer
  cursor_state cursor;
  int rows = design_rows, cols = design_cols;  // the screen's size then

  // A cell by its video buffer index, row * cols + col.
  const screen_element& operator[](size_t i) const { return cells[i]; }
  // Raw CP437 characters of n cells from (row, col).
  std::string text(int row, int col, int n) const;
  uint8_t attr(int row, int col) const;
  // True when any row contains `t`.
  bool has(const std::string& t) const;
  // Where the cursor stood.
  std::pair<int, int> at() const { return {cursor.row, cursor.col}; }
};

// The screen and the cursor as they are now.
screen_shot take_shot();

struct recording_backend : headless_backend {
  std::vector<screen_shot> shots;
  uint16_t get_key() override;
  // Text and attribute of the given shot; a shot never taken is an error.
  std::string text(size_t shot, int row, int col, int n) const {
    return shots.at(shot).text(row, col, n);
  }
  uint8_t attr(size_t shot, int row, int col) const { return shots.at(shot).attr(row, col); }
};
