// Boxed lists. The frame is drawn once by a destructive window whose record is dropped at once;
// the list inside has its sides on the frame's sides, so its window gives the frame's position.
#include "ui/xlist.h"

#include <cstdlib>

namespace {
constexpr const char* library = "TALVERN SAA/CUA Library";
}

list_handle* create_xlist(dialog_handle* d, int row, int column, int height, int width,
                          const char* title, const char* const* list, int count, int* start,
                          int* selected, const char* prefix) {
  remove_window(create_window(d->win->y + row, d->win->x + column, height, width,
                              color_data.not_select_color, color_data.checkbox_bold_color,
                              color_data.not_select_color, title, 0, 1, 1, 1, 0));
  return create_list(d, row + 1, column, height - 2, width, list, count, start, selected, prefix);
}

key_code dialog_xlist(list_handle* l) {
  const window_handle* w = l->win;
  // The title has two colours; keep it to give it back afterwards.
  screen_element* title_row = get_screen(w->y, w->x, 1, w->width);
  if (!title_row) tcua_assertfail(library, "XLIST", 35);
  put_area(w->y, w->x, 1, w->width, 2, 0, color_data.checkbox_bold_color);
  put_area(w->y + w->height - 1, w->x, 1, w->width, 2, 0, color_data.checkbox_bold_color);
  key_code key = dialog_list(l);
  // Where the frame is now: a new screen size during the visit moves it with its dialog.
  put_screen(title_row, w->y, w->x, 1, w->width);
  put_area(w->y + w->height - 1, w->x, 1, w->width, 2, 0, color_data.not_select_color);
  std::free(title_row);
  return key;
}

void remove_xlist(list_handle* l) { remove_list(l); }
