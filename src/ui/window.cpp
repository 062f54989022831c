// Windows: framed rectangles that save what they cover and give it back when removed, with an
// optional shadow and the growing-box opening.
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/clock.h"
#include "ui/relayout.h"
#include "ui/window.h"

namespace {
const char* const library = "TALVERN SAA/CUA Library";

// Cuts a rectangle to the screen; false when nothing of it can be saved or restored.
bool cut_to_screen(int row, int column, int& height, int& width) {
  if (!screen || row < 0 || row >= screen_rows || column < 0 || column >= screen_cols ||
      height < 1 || width < 1)
    return false;
  if (row + height > screen_rows) height = screen_rows - row;
  if (column + width > screen_cols) width = screen_cols - column;
  return true;
}

// The windows that save what they cover, oldest first; the one in front tells the terminal what
// to keep in view when it cannot show the whole screen.
std::vector<window_handle*> open_windows;

bool inside(const window_handle* a, const window_handle* b) {
  return a->y >= b->y && a->x >= b->x && a->y + a->height <= b->y + b->height &&
         a->x + a->width <= b->x + b->width;
}

// The window in front, or the one it lies in (a list's frame lies in its dialog).
void update_focus() {
  video_focus = {};
  if (open_windows.empty()) return;
  size_t i = open_windows.size() - 1;
  while (i > 0 && inside(open_windows[i], open_windows[i - 1])) --i;
  const window_handle* w = open_windows[i];
  video_focus = {w->y, w->x, w->height + w->is_shadow, w->width + 2 * w->is_shadow};
}

void explode(int row, int column, int height, int width, int style, uint8_t frame_attr,
             uint8_t inside_attr) {
  auto step = [&](int top, int left, int h, int w) {
    put_box(top, left, h, w, style, frame_attr);
    put_area(top + 1, left + 1, h - 2, w - 2, 3, ' ', inside_attr);
    delay_ms(10);
  };
  if (height <= width) {
    for (int i = 3; i <= height - 2; i += 2) {
      int w = int(double(width) * i / height);
      step(row + height / 2 - i / 2, column + width / 2 - w / 2, i, w);
    }
  } else {
    for (int i = 3; i <= width - 2; i += 2) {
      int h = int(double(height) * i / width);
      step(row + height / 2 - h / 2, column + width / 2 - i / 2, h, i);
    }
  }
}
}  // namespace

const std::vector<window_handle*>& saving_windows() { return open_windows; }
void refocus_windows() { update_focus(); }

screen_element* get_screen(int row, int column, int height, int width) {
  if (!cut_to_screen(row, column, height, width)) return nullptr;
  auto* saved = static_cast<screen_element*>(std::malloc(sizeof(screen_element) * height * width));
  if (!saved) tcua_assertfail(library, "WINDOW", 33);
  for (int r = 0; r < height; ++r)
    std::memcpy(saved + r * width, screen + (row + r) * screen_cols + column,
                sizeof(screen_element) * width);
  return saved;
}

void put_screen(screen_element* saved, int row, int column, int height, int width) {
  if (!saved || !cut_to_screen(row, column, height, width)) return;
  for (int r = 0; r < height; ++r)
    std::memcpy(screen + (row + r) * screen_cols + column, saved + r * width,
                sizeof(screen_element) * width);
}

window_handle* create_window(int row, int column, int height, int width, uint8_t frame_attr,
                             uint8_t title_attr2, uint8_t inside_attr, const char* title,
                             int center_title, int box_style, int frame_mode, int is_destructive,
                             int is_shadow, layout_flags layout) {
  auto* w = new (std::nothrow) window_handle{};
  if (!w) tcua_assertfail(library, "WINDOW", 71);
  w->design = {row, column, height, width};
  w->layout = layout;
  w->owner = open_windows.empty() ? nullptr : open_windows.back();
  const screen_area at = lay_out(w->design, layout);
  w->y = at.row;
  w->x = at.column;
  w->height = at.height;
  w->width = at.width;
  w->is_destructive = is_destructive;
  w->is_shadow = is_shadow ? 1 : 0;
  w->screen = nullptr;
  w->inside_owner = w->owner && inside(w, w->owner);
  if (is_destructive) {
    // Its drawing belongs to the window it lies in, which moves it; only its place is kept.
    track_position(&w->y, &w->x);
  } else {
    w->screen = get_screen(w->y, w->x, w->height + w->is_shadow, w->width + 2 * w->is_shadow);
    open_windows.push_back(w);
    update_focus();
  }
  draw_window(w, frame_attr, title_attr2, inside_attr, title, center_title, box_style,
              frame_mode);
  return w;
}

void place_window(window_handle* w, const screen_area& at) {
  if (!w) return;
  w->y = at.row;
  w->x = at.column;
  w->height = at.height;
  w->width = at.width;
  if (!w->is_destructive) {
    std::free(w->screen);
    w->screen = get_screen(w->y, w->x, w->height + w->is_shadow, w->width + 2 * w->is_shadow);
    update_focus();
  }
}

void draw_window(const window_handle* w, uint8_t frame_attr, uint8_t title_attr2,
                 uint8_t inside_attr, const char* title, int center_title, int box_style,
                 int frame_mode) {
  const int row = w->y, column = w->x, height = w->height, width = w->width;
  if (frame_mode == 2) explode(row, column, height, width, box_style, frame_attr, inside_attr);
  if (frame_mode == 0)
    put_sides(row, column, height, width, box_style, frame_attr);
  else
    put_box(row, column, height, width, box_style, frame_attr);
  put_area(row + 1, column + 1, height - 2, width - 2, 3, ' ', inside_attr);

  if (w->is_shadow) {
    put_area(row + 1, column + width, height, 2, 2, 0, color_data.shadow_color);
    put_area(row + height, column + 2, 1, width, 2, 0, color_data.shadow_color);
  }
  const char* t = title ? title : "";
  if (center_title)
    center_text(row, column, width, t, frame_attr, title_attr2);
  else
    put_text(row, column + 1, t, frame_attr, title_attr2);
}

void remove_window(window_handle* w) {
  if (!w) return;
  if (!w->is_destructive) {
    put_screen(w->screen, w->y, w->x, w->height + w->is_shadow, w->width + 2 * w->is_shadow);
    std::free(w->screen);
    std::erase(open_windows, w);
    update_focus();
  } else {
    untrack_position(&w->y);
  }
  delete w;
}
