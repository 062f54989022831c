// List boxes. The list keeps no copy of its items or of the numbers it moves: it reads the
// caller's first-shown and selected numbers on entry and writes them back on exit, so the caller
// can change them between visits and redraw with put_list.
#include "ui/list.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "platform/keys.h"
#include "ui/mouse.h"
#include "ui/relayout.h"

namespace {

constexpr const char* library = "TALVERN SAA/CUA Library";

constexpr uint8_t side_line = 0xB3;
constexpr uint8_t pointer = 0x10;
constexpr const char* none_available = "(none available)";

bool is_key(key_code key, key_code plain, key_code grey) { return key == plain || key == grey; }

bool is_critical(key_code key) { return is_member(key, critical_key_list, critical_key_count); }

// Scratch text for the type-ahead; an allocation failure is fatal at the given site.
std::unique_ptr<char[]> typeahead_buffer(int size, int line) {
  char* b = new (std::nothrow) char[size_t(std::max(size, 1))];
  if (!b) tcua_assertfail(library, "LIST", line);
  std::memset(b, 0, size_t(std::max(size, 1)));
  return std::unique_ptr<char[]>(b);
}

bool is_move_key(key_code key) {
  return is_key(key, keys::up, keys::grey_up) || is_key(key, keys::down, keys::grey_down) ||
         is_key(key, keys::home, keys::grey_home) || is_key(key, keys::end, keys::grey_end) ||
         is_key(key, keys::pgup, keys::grey_pgup) || is_key(key, keys::pgdn, keys::grey_pgdn);
}

// After a type-ahead match: the match must be visible, so scroll it to the last row when it is
// outside the view.
void show_match(int& s, int p, int rows) {
  if (p < s || p - s > rows - 1) s = std::max(1, p - rows + 1);
}

// What a mouse event does to a list of R rows of W columns from (row, column), the side and the
// scroll bar around them: the key it stands for, or one of the codes below. A press outside the
// list sets outside and gives the key it stands for there (keys::mouse for none).
// The mouse's scan code (see keys::mouse): no key has it.
constexpr key_code picked = 0xFD01;      // a row was clicked: picked_item becomes the selection
constexpr key_code wheel_up = 0xFD02;    // three rows up
constexpr key_code wheel_down = 0xFD03;  // three rows down
int picked_item = 0;

key_code list_mouse_key(int row, int column, int R, int W, int count, int s, int p,
                        bool& outside) {
  const mouse_event& e = mouse_now();
  const bool over = mouse_in(e, row, column - 1, R, W + 2);
  if (e.action == mouse_action::wheel_up || e.action == mouse_action::wheel_down)
    return over ? (e.action == mouse_action::wheel_up ? wheel_up : wheel_down) : 0;
  if (!is_click(keys::mouse)) return 0;
  if (!over) {
    outside = true;
    return click_key(e);
  }
  const int r = e.row - row;
  if (e.col == column + W) {
    if (count <= R) return 0;
    // The scroll bar: its arrows step by one row, the bar either side of the thumb by a page.
    if (r == 0) return keys::up;
    if (r == R - 1) return keys::down;
    float f = count ? float(p) / float(count) : 0.0f;
    if (f >= 1.0f) f = 0.99f;
    const int thumb = 1 + int(float(R - 2) * f);
    return r < thumb ? keys::pgup : r > thumb ? keys::pgdn : 0;
  }
  const int item = s + r;
  if (item < 1 || item > count) return 0;
  // The second press of a double click on the selected row is Enter.
  if (e.double_click && item == p) return keys::enter;
  picked_item = item;
  return picked;
}

}  // namespace

list_handle* create_list(dialog_handle* d, int row, int column, int rows, int width,
                         const char* const* list, int count, int* start, int* selected,
                         const char* prefix) {
  auto* l = new (std::nothrow) list_handle{};
  if (!l) tcua_assertfail(library, "LIST", 51);
  l->win = create_window(d->win->y + row - 1, d->win->x + column, rows + 2, width,
                         color_data.not_select_color, color_data.checkbox_bold_color,
                         color_data.not_select_color, "", 0, 1, 0, 1, 0);
  if (!l->win) tcua_assertfail(library, "LIST", 52);

  // Preselect from the initial text: every character that still matches lengthens the prefix.
  int matched = 0;
  if (prefix && *prefix) {
    auto buffer = typeahead_buffer(width + 1, 54);
    int typed = 0;
    for (const char* c = prefix; *c && typed < width; ++c) {
      buffer[typed++] = *c;
      buffer[typed] = '\0';
      int k = find_prefix(buffer.get(), list, count);
      if (k == 0) break;
      matched = std::min(matched + 1, width - 3);
      *selected = k;
      show_match(*start, k, rows);
    }
  }

  l->list = list;
  l->count = count;
  l->start = start;
  l->element_selected = selected;
  l->view_x = matched;
  put_list_at_rest(l);
  return l;
}

void put_list_at_rest(const list_handle* l) {
  const int top = l->win->y + 1, rows = l->win->height - 2, width = l->win->width;
  // The rest look of both sides, also where the window was placed over a screen drawn anew.
  put_area(top, l->win->x, rows, 1, 2, 0, color_data.not_select_color);
  put_area(top, l->win->x + width - 1, rows, 1, 2, 0, color_data.not_select_color);
  if (l->count > rows)
    put_scroll_bar(top, l->win->x + width - 1, rows, color_data.not_select_color,
                   *l->element_selected, l->count);
  put_list(top, l->win->x + 1, rows, width - 2, l->list, l->count, *l->start,
           *l->element_selected, l->mark ? *l->mark : 0);
}

void place_list(list_handle* l, dialog_handle* d, int row, int column, int rows) {
  place_window(l->win, {d->win->y + row - 1, d->win->x + column, rows + 2, l->win->width});
  // The same selection, shown; no rows past the last item while the items fill the list.
  int& start = *l->start;
  const int selected = *l->element_selected;
  start = std::min(start, std::max(1, l->count - rows + 1));
  if (selected > start + rows - 1) start = selected - rows + 1;
  if (selected >= 1 && selected < start) start = selected;
  start = std::max(1, start);
  put_list_at_rest(l);
}

void put_list(int row, int column, int rows, int text_width, const char* const* list, int count,
              int start, int selected, int mark) {
  const int first_marked = mark ? std::min(mark, selected) : 0;
  const int last_marked = mark ? std::max(mark, selected) : -1;
  for (int i = 0; i < rows; ++i) {
    // Character only: the side keeps the attribute of the active or the rest look.
    put_area(row + i, column - 1, 1, 1, 1, side_line, 0);
    const int item = start + i;
    if (item < 1 || item > count) continue;
    if (item == selected) {
      put_char(row + i, column - 1, pointer, color_data.checkbox_bold_color);
      put_part_text(row + i, column, list[item - 1], text_width, color_data.checkbox_bold_color,
                    ' ');
    } else {
      // The colour scheme has no colour of its own for marked items. The focused radio button's
      // is the list's background with bright text, so it stands out from the other items and
      // from the selection bar in both palettes.
      const bool marked = item >= first_marked && item <= last_marked;
      put_part_text(row + i, column, list[item - 1], text_width,
                    marked ? color_data.select_color : color_data.not_select_color, ' ');
    }
  }
  if (count > rows) update_scroll_bar(row, column + text_width, rows, selected, count);
  if (count == 0)
    put_text(row, column, none_available, color_data.checkbox_bold_color,
             color_data.checkbox_bold_color);
}

key_code dialog_list(list_handle* l) {
  if (is_help_line)
    put_field_help(
        "|LIST BOX:| Next field<TAB>, Previous<ShftTAB>, \x18\x19<PgUp><PgDn><Home><End>");
  const window_handle* w = l->win;
  key_code key = dialog_list_help(w->y + 1, w->x + 1, w->height - 2, w->width - 2, l->list,
                                  l->count, l->start, l->element_selected, l->view_x,
                                  l->mark, &l->typed);
  l->view_x = 0;
  return key;
}

void set_list_mark(list_handle* l, int* mark) { l->mark = mark; }

void select_list_item(list_handle* l, int item) {
  const int rows = l->win->height - 2;
  *l->element_selected = item;
  if (item < *l->start) *l->start = item;
  if (item > *l->start + rows - 1) *l->start = std::max(1, item - rows + 1);
}

key_code dialog_list_help(int row, int column, int rows, int text_width, const char* const* list,
                          int count, int* start, int* selected, int prefix_length, int* mark,
                          int* typed_length) {
  int s = *start;
  int p = *selected;
  const int R = rows;
  const int W = text_width;
  auto typed = typeahead_buffer(std::max(W + 1, 2), 95);
  int n = 0;
  if (prefix_length > 0 && p >= 1 && p <= count) {
    // The carried prefix is what create_list matched; the item cannot be shorter, but never copy
    // past its end should the caller have moved the selection since.
    n = int(strnlen(list[p - 1], size_t(std::min(prefix_length, W - 1))));
    std::memcpy(typed.get(), list[p - 1], size_t(n));
    typed[n] = '\0';
  }

  window_follower moved = follow_front_window();
  // Active look: both side columns and the scroll bar light up.
  put_area(row, column - 1, R, 1, 2, 0, color_data.checkbox_bold_color);
  put_area(row, column + W, R, 1, 2, 0, color_data.checkbox_bold_color);
  if (count > R) put_scroll_bar(row, column + W, R, color_data.checkbox_bold_color, p, count);
  put_list(row, column, R, W, list, count, s, p, mark ? *mark : 0);

  key_code key;
  do {
    if (count > 0)
      put_area(row + p - s, column - 1, 1, W + 1, 2, 0, color_data.menu_highlight_color);
    else if (count == -1)
      my_setcursor(0x2000);
    else
      put_text(row, column, none_available, color_data.menu_highlight_color,
               color_data.menu_highlight_color);

    key = my_getch_at(row + p - s, column + n);
    keep_up(moved, row, column);

    bool outside = false;
    if (key == keys::mouse) key = list_mouse_key(row, column, R, W, count, s, p, outside);

    // A list with nothing in it (empty or not yet loaded) has nothing to move to.
    if (count > 0) {
      put_area(row + p - s, column - 1, 1, 1, 2, 0, color_data.checkbox_bold_color);
      // The wheel turns by three rows at a time, each as the arrow key does.
      const int times = key == wheel_up || key == wheel_down ? 3 : 1;
      if (key == wheel_up) key = keys::up;
      if (key == wheel_down) key = keys::down;
      if (mark && (is_move_key(key) || key == picked)) {
        if (!my_shift_pressed())
          *mark = 0;
        else if (*mark == 0)
          *mark = p;  // the range starts at the item the first marking move leaves
      }
      for (int t = 0; t < times; ++t) {
        if (is_key(key, keys::up, keys::grey_up)) {
          n = 0;
          p = std::max(1, p - 1);
          if (p < s) s = s - 1;
        } else if (is_key(key, keys::down, keys::grey_down)) {
          n = 0;
          p = std::min(count, p + 1);
          if (p - s > R - 1) s = s + 1;
        } else if (is_key(key, keys::home, keys::grey_home)) {
          n = 0;
          s = 1;
          p = 1;
        } else if (is_key(key, keys::end, keys::grey_end)) {
          n = 0;
          p = count;
          s = std::max(1, count - R + 1);
        } else if (is_key(key, keys::pgup, keys::grey_pgup)) {
          n = 0;
          s = std::max(1, s - (R - 1));
          p = std::max(1, p - (R - 1));
        } else if (is_key(key, keys::pgdn, keys::grey_pgdn)) {
          n = 0;
          s = std::max(1, std::min(s + (R - 1), count - R + 1));
          p = std::min(count, p + (R - 1));
        } else if (key == picked && picked_item >= 1) {
          n = 0;
          p = picked_item;
        } else if (my_isprint(key)) {
          typed[n] = toasc(key);
          typed[n + 1] = '\0';
          if (int k = find_prefix(typed.get(), list, count)) {
            n = std::min(n + 1, W - 1);
            p = k;
            show_match(s, p, R);
            if (mark) *mark = 0;
          }
        }
      }
    }
    if (key == picked || key == wheel_up || key == wheel_down) key = 0;
    // A press on nothing of this list goes back to the dialog, which may move the focus.
    if (outside && key == keys::mouse) break;
    put_list(row, column, R, W, list, count, s, p, mark ? *mark : 0);
  } while (!is_critical(key));

  if (count == -1) {
    const video_record& v = video_data[video_adapter];
    my_setcursor(insert_status ? v.insert_cursor : v.overwrite_cursor);
  }

  // Rest look.
  put_area(row, column - 1, R, 1, 2, 0, color_data.not_select_color);
  put_area(row, column + W, R, 1, 2, 0, color_data.not_select_color);
  if (count > R) put_scroll_bar(row, column + W, R, color_data.not_select_color, p, count);
  put_list(row, column, R, W, list, count, s, p, mark ? *mark : 0);

  *start = s;
  *selected = p;
  if (typed_length) *typed_length = n;
  return key;
}

screen_area list_area(const list_handle* l) {
  if (!l || !l->win) return {};
  return {l->win->y, l->win->x, l->win->height, l->win->width};
}

void remove_list(list_handle* l) {
  if (!l) return;
  remove_window(l->win);
  delete l;
}
