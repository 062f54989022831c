// Laying the screen out anew with windows open: each window's cells are taken up, newest first,
// giving back what it covered; the screen's owner paints the screen at the new size; then each
// window, oldest first, saves what it covers at its new place and shows its cells there.
#include "ui/relayout.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

struct tracked {
  int* y;
  int* x;
  const window_handle* owner;  // the saving window in front when it was made; null: none
};
std::vector<tracked> positions;

screen_painter painter = nullptr;
unsigned long layouts = 0;  // lay_out_open_windows runs that laid the screen out
std::vector<std::pair<screen_overlay, void*>> overlays;  // oldest first
int base_windows = 0;  // the oldest open windows, which the painter places itself

const window_handle* window_in_front() {
  const auto& open = saving_windows();
  return open.empty() ? nullptr : open.back();
}

// The cells of a rectangle; those off the screen are blank.
std::vector<screen_element> cells_of(int row, int column, int height, int width) {
  std::vector<screen_element> cells(size_t(std::max(height, 0) * std::max(width, 0)),
                                    screen_element{' ', 0x07});
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c)
      if (row + r >= 0 && row + r < screen_rows && column + c >= 0 && column + c < screen_cols)
        cells[size_t(r * width + c)] = screen[(row + r) * screen_cols + column + c];
  return cells;
}

// Puts `height` x `width` cells at (row, column), no more than `rows` x `cols` of them.
void put_cells(const std::vector<screen_element>& cells, int height, int width, int row,
               int column, int rows, int cols) {
  for (int r = 0; r < std::min(height, rows); ++r)
    for (int c = 0; c < std::min(width, cols); ++c)
      if (row + r >= 0 && row + r < screen_rows && column + c >= 0 && column + c < screen_cols)
        screen[(row + r) * screen_cols + column + c] = cells[size_t(r * width + c)];
}

// A key line at another width: cut, or continued with blanks of its last cell's colour.
std::vector<screen_element> fitted(std::vector<screen_element> line, int width) {
  const uint8_t attr = line.empty() ? 0x07 : line.back().attr;
  line.resize(size_t(width), screen_element{' ', attr});
  return line;
}

}  // namespace

struct kept_key_line {
  std::vector<screen_element> cells;
};

namespace {
std::vector<kept_key_line*> key_lines;  // oldest first
}

void track_position(int* y, int* x) { positions.push_back({y, x, window_in_front()}); }

void untrack_position(int* y) {
  std::erase_if(positions, [y](const tracked& t) { return t.y == y; });
}

window_follower follow_front_window() {
  const window_handle* w = window_in_front();
  return {w, w ? w->moved_y : 0, w ? w->moved_x : 0};
}

void keep_up(window_follower& f, int& row, int& column) {
  if (!f.window) return;
  row += f.window->moved_y - f.moved_y;
  column += f.window->moved_x - f.moved_x;
  f.moved_y = f.window->moved_y;
  f.moved_x = f.window->moved_x;
}

kept_key_line* keep_key_line() {
  auto* line = new kept_key_line{cells_of(key_line_row(), 0, 1, screen_cols)};
  key_lines.push_back(line);
  return line;
}

void put_back_key_line(kept_key_line* line) {
  if (!line) return;
  put_cells(line->cells, 1, int(line->cells.size()), key_line_row(), 0, 1, screen_cols);
  std::erase(key_lines, line);
  delete line;
}

void set_window_refill(window_handle* w, window_refill refill, void* context) {
  if (!w) return;
  w->refill = refill;
  w->refill_context = context;
}

void push_screen_overlay(screen_overlay draw, void* context) { overlays.push_back({draw, context}); }
void pop_screen_overlay() {
  if (!overlays.empty()) overlays.pop_back();
}

void set_screen_painter(screen_painter paint, int base) {
  painter = paint;
  base_windows = base;
}

bool screen_painter_set() { return painter != nullptr; }
unsigned long screen_layouts() { return layouts; }

void lay_out_open_windows() {
  int rows = 0, cols = 0;
  if (!painter || !screen || !platform_wanted_screen_size(rows, cols)) return;
  const std::vector<window_handle*> open = saving_windows();
  const size_t n = open.size(), base = std::min(size_t(std::max(base_windows, 0)), n);

  struct taken_up {
    screen_area old;                  // where it was, its shadow included
    std::vector<screen_element> cells;  // what it showed there
    int dy = 0, dx = 0;               // how far it moved
  };
  std::vector<taken_up> taken(n);
  for (size_t i = 0; i < n; ++i) {
    const window_handle* w = open[i];
    taken[i].old = {w->y, w->x, w->height + w->is_shadow, w->width + 2 * w->is_shadow};
  }
  const std::vector<screen_element> key_line = cells_of(key_line_row(), 0, 1, screen_cols);
  const cursor_state cursor = video_cursor;
  // Newest first, what each window shows is taken up and what it covered given back.
  for (size_t i = n; i-- > base;) {
    window_handle* w = open[i];
    const screen_area& at = taken[i].old;
    taken[i].cells = cells_of(at.row, at.column, at.height, at.width);
    put_screen(w->screen, at.row, at.column, at.height, at.width);
    std::free(w->screen);
    w->screen = nullptr;
  }

  if (!painter()) return;
  ++layouts;
  for (const auto& [draw, context] : overlays) draw(context);
  for (size_t i = 0; i < base; ++i) {
    taken[i].dy = open[i]->y - taken[i].old.row;
    taken[i].dx = open[i]->x - taken[i].old.column;
    open[i]->moved_y += taken[i].dy;
    open[i]->moved_x += taken[i].dx;
  }
  auto moved_with = [&](const window_handle* owner) -> const taken_up* {
    for (size_t k = 0; k < n; ++k)
      if (open[k] == owner) return &taken[k];
    return nullptr;
  };

  // Oldest first, each window at its new place, with what moves with it.
  for (size_t i = base; i < n; ++i) {
    window_handle* w = open[i];
    screen_area at = lay_out(w->design, w->layout);
    const taken_up* owner = w->inside_owner ? moved_with(w->owner) : nullptr;
    if (owner && w->layout.top == edge_follows::stays && w->layout.bottom == edge_follows::stays &&
        w->layout.left == edge_follows::stays && w->layout.right == edge_follows::stays)
      at = {taken[i].old.row + owner->dy, taken[i].old.column + owner->dx, w->height, w->width};
    taken[i].dy = at.row - w->y;
    taken[i].dx = at.column - w->x;
    w->moved_y += taken[i].dy;
    w->moved_x += taken[i].dx;
    w->y = at.row;
    w->x = at.column;
    w->height = at.height;
    w->width = at.width;
    const int h = w->height + w->is_shadow, wd = w->width + 2 * w->is_shadow;
    w->screen = get_screen(w->y, w->x, h, wd);
    // The window's own cells; its shadow darkens what it covers here.
    put_cells(taken[i].cells, taken[i].old.height, taken[i].old.width, w->y, w->x, w->height,
              w->width);
    if (w->is_shadow) {
      put_area(w->y + 1, w->x + w->width, w->height, 2, 2, 0, color_data.shadow_color);
      put_area(w->y + w->height, w->x + 2, 1, w->width, 2, 0, color_data.shadow_color);
    }
    for (tracked& t : positions)
      if (t.owner == w) {
        *t.y += taken[i].dy;
        *t.x += taken[i].dx;
      }
    if (w->refill) w->refill(w->refill_context);
  }

  // The key lines kept aside fit the new width; the oldest is the painter's own anew.
  for (size_t k = 0; k < key_lines.size(); ++k)
    key_lines[k]->cells = k == 0 ? cells_of(key_line_row(), 0, 1, screen_cols)
                                 : fitted(std::move(key_lines[k]->cells), screen_cols);
  if (!key_lines.empty()) {
    const std::vector<screen_element> line = fitted(key_line, screen_cols);
    put_cells(line, 1, screen_cols, key_line_row(), 0, 1, screen_cols);
  }
  // The cursor stays in its field: it moves with the window in front of those it lies in.
  video_cursor = cursor;
  for (size_t i = n; i-- > base;) {
    const screen_area& a = taken[i].old;
    if (cursor.row >= a.row && cursor.row < a.row + a.height && cursor.col >= a.column &&
        cursor.col < a.column + a.width) {
      video_cursor.row = cursor.row + taken[i].dy;
      video_cursor.col = cursor.col + taken[i].dx;
      break;
    }
  }
  refocus_windows();
}
