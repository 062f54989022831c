#include "shots.h"

std::string screen_shot::text(int row, int col, int n) const {
  std::string s;
  for (int i = 0; i < n; ++i) s += char(cells[size_t(row * cols + col + i)].ch);
  return s;
}

uint8_t screen_shot::attr(int row, int col) const {
  return cells[size_t(row * cols + col)].attr;
}

bool screen_shot::has(const std::string& t) const {
  for (int r = 0; r < rows; ++r)
    if (text(r, 0, cols).find(t) != std::string::npos) return true;
  return false;
}

screen_shot take_shot() {
  return {std::vector<screen_element>(video_buffer, video_buffer + screen_rows * screen_cols),
          video_cursor, screen_rows, screen_cols};
}

uint16_t recording_backend::get_key() {
  shots.push_back(take_shot());
  return headless_backend::get_key();
}
