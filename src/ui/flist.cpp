// File lists. Entries run left to right, then down; the first-shown number stays odd so that odd
// entries fill the left column.
#include "ui/flist.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/keys.h"
#include "ui/mouse.h"
#include "ui/relayout.h"

namespace {

constexpr const char* library = "TALVERN SAA/CUA Library";
constexpr const char* no_files = "No Files Found...";
constexpr int name_width = 12;   // cells of a name in the list
constexpr int bar_width = 14;    // cells of the selection bar
constexpr int info_width = 44;   // cells of the information line
constexpr int frame_width = 31;

bool is_key(key_code key, key_code plain, key_code grey) { return key == plain || key == grey; }

bool is_critical(key_code key) { return is_member(key, critical_key_list, critical_key_count); }

int made_odd(int n) { return n % 2 == 0 ? n - 1 : n; }

// The frame around rows row .. row + rows - 1 whose first inside column is `column`.
void frame_attr(int row, int column, int rows, uint8_t attr) {
  put_area(row - 1, column - 1, 1, frame_width, 2, 0, attr);
  put_area(row + rows, column - 1, 1, frame_width, 2, 0, attr);
  put_area(row, column - 1, rows, 1, 2, 0, attr);
  put_area(row, column + frame_width - 2, rows, 1, 2, 0, attr);
}

// The linked field shows the directory and the selected file's name; the buffer holds
// field_size characters, however long the two are together.
void follow_selection(string_handle* field, const char* dir_path, const char* entry) {
  if (!field || !field->field) return;
  const size_t room = size_t(std::max(field->field_size, 0));
  size_t used = std::min(std::strlen(dir_path ? dir_path : ""), room);
  std::memcpy(field->field, dir_path ? dir_path : "", used);
  for (const char* c = entry; *c && *c != ' ' && used < room; ++c) field->field[used++] = *c;
  field->field[used] = '\0';
  put_string(field);
}

// What a mouse event does to the entries from (row, column) and their scroll bar: the key it
// stands for, `picked` with the entry in picked_entry, a wheel turn, or 0 for nothing. A press
// outside gives what it stands for there (keys::mouse for nothing).
// The mouse's scan code (see keys::mouse): no key has it.
constexpr key_code picked = 0xFD01, wheel_up = 0xFD02, wheel_down = 0xFD03;

key_code flist_mouse_key(int row, int column, int R, int count, int s, int p, int& picked_entry) {
  const mouse_event& e = mouse_now();
  const bool over = mouse_in(e, row, column, R, frame_width - 1);  // with the bar
  if (e.action == mouse_action::wheel_up || e.action == mouse_action::wheel_down)
    return over ? (e.action == mouse_action::wheel_up ? wheel_up : wheel_down) : 0;
  if (!is_click(keys::mouse)) return 0;
  if (!over) return click_key(e);
  const int r = e.row - row;
  if (e.col == column + 29) {
    if (count <= 2 * R) return 0;
    if (r == 0) return keys::up;
    if (r == R - 1) return keys::down;
    // The thumb stands where update_scroll_bar draws it for the selected entry.
    const float f = std::min(0.99f, float(p) / float(count));
    const int thumb = 1 + int(float(R - 2) * f);
    return r < thumb ? keys::pgup : r > thumb ? keys::pgdn : 0;
  }
  const int c = e.col - column - 1;  // from the left column's first name cell
  int side;
  if (c >= 0 && c < name_width) side = 0;
  else if (c >= 15 && c < 15 + name_width) side = 1;
  else return 0;
  const int k = s + 2 * r + side;
  if (count <= 0 || k < 1 || k > count) return 0;
  if (e.double_click && k == p) return keys::enter;
  picked_entry = k;
  return picked;
}

}  // namespace

flist_handle* create_flist(dialog_handle* d, int row, int column, int height, const char* title,
                           const char* footer, const char* const* list, int count, int* start,
                           int* selected, int info_row, int info_column, const char* dir_path,
                           string_handle* name_field) {
  auto* f = new (std::nothrow) flist_handle{};
  if (!f) tcua_assertfail(library, "FLIST", 46);
  const uint8_t plain = color_data.not_select_color;

  if (count == -1) {
    f->win = create_window(d->win->y + row, d->win->x + column, height, frame_width, plain,
                           color_data.button_color, plain, "|Directory List|", 1, 2, 1, 1, 0);
    if (!f->win) tcua_assertfail(library, "FLIST", 50);
    f->count = -1;
    put_text(f->win->y + 1, f->win->x + 1, "Select this field to get", plain, plain);
    put_text(f->win->y + 2, f->win->x + 1, "a directory listing.", plain, plain);
    return f;
  }

  f->win = create_window(d->win->y + row, d->win->x + column, height, frame_width, plain,
                         color_data.checkbox_bold_color, plain, title, 1, 2, 1, 1, 0);
  if (!f->win) tcua_assertfail(library, "FLIST", 57);
  put_text(f->win->y + height - 1, f->win->x + 1, footer, plain, 0);
  f->list = list;
  f->count = count;
  f->start = start;
  f->element_selected = selected;
  f->info_y = d->win->y + info_row;
  f->info_x = d->win->x + info_column;
  track_position(&f->info_y, &f->info_x);
  f->dir_path = dir_path;
  f->name_field = name_field;

  const int rows = height - 2;
  const int top = f->win->y + 1;
  const int x = f->win->x + 1;
  if (count > 2 * rows) put_scroll_bar(top, x + 29, rows, plain, *selected, count);
  put_flist(top, x, rows, list, count, *start, *selected, f->info_y, f->info_x);
  if (count == 0) put_text(top, x, no_files, plain, plain);
  return f;
}

void put_flist(int row, int column, int rows, const char* const* list, int count, int start,
               int selected, int info_row, int info_column) {
  for (int i = 0; i < 2 * rows; ++i) {
    const int k = start + i;
    const int r = row + i / 2;
    const int c = column + 1 + (i % 2 ? 15 : 0);
    if (k < 1 || k > count)
      put_part_text(r, c, "", name_width, color_data.not_select_color, ' ');
    else
      put_part_text(r, c, list[k - 1], name_width,
                    k == selected ? color_data.checkbox_bold_color : color_data.not_select_color,
                    ' ');
  }
  if (count > 2 * rows) update_scroll_bar(row, column + 29, rows, selected, count);
  if (count != 0 && selected >= 1 && selected <= count)
    put_part_text(info_row, info_column, list[selected - 1], info_width,
                  color_data.menu_text_color, ' ');
  else if (count == 0)
    put_area(info_row, info_column, 1, info_width, 1, ' ', 0);
}

key_code dialog_flist(flist_handle* f) {
  if (is_help_line)
    put_field_help(
        "|DIR LIST:| Next field<TAB>, Previous<ShftTAB>, Parent dir<CtrlBS>, Select<ENTER>");
  const window_handle* w = f->win;
  return dialog_flist_help(w->y + 1, w->x + 1, w->height - 2, f->list, f->count, f->start,
                           f->element_selected, f->info_y, f->info_x, f->dir_path,
                           f->name_field);
}

key_code dialog_flist_help(int row, int column, int rows, const char* const* list, int count,
                           int* start, int* selected, int info_row, int info_column,
                           const char* dir_path, string_handle* name_field) {
  const int R = rows;
  const int page = 2 * (R - 1);  // entries a page key moves
  int s = *start;
  int p = *selected;
  char* typed = new (std::nothrow) char[13]();
  if (!typed) tcua_assertfail(library, "FLIST", 89);
  int m = 0;

  // Active look.
  frame_attr(row, column, R, color_data.checkbox_bold_color);
  if (count > 2 * R) put_scroll_bar(row, column + 29, R, color_data.checkbox_bold_color, p, count);
  if (count != 0)
    put_flist(row, column, R, list, count, s, p, info_row, info_column);
  else
    put_text(row, column, no_files, color_data.checkbox_bold_color,
             color_data.checkbox_bold_color);

  // The list and its information line move with the dialog through a new screen size; how far
  // the last key's wait moved them.
  window_follower moved = follow_front_window();
  int last_dx = 0;
  auto follow = [&] {
    const int was_row = row, was_column = column;
    keep_up(moved, row, column);
    last_dx = column - was_column;
    info_row += row - was_row;
    info_column += last_dx;
    return row - was_row;
  };
  key_code key;
  do {
    const int bar_row = row + (p - s) / 2;
    const int bar_col = column + ((p - s) % 2 ? 15 : 0);
    if (count != 0) {
      follow_selection(name_field, dir_path, list[p - 1]);
      put_area(bar_row, bar_col, 1, bar_width, 2, 0, color_data.menu_highlight_color);
      key = my_getch_at(bar_row, bar_col + m + 1);
      const int dy = follow(), dx = last_dx;
      put_area(bar_row + dy, bar_col + dx, 1, 1, 2, 0, color_data.not_select_color);
      put_area(bar_row + dy, bar_col + dx + bar_width - 1, 1, 1, 2, 0,
               color_data.not_select_color);
    } else {
      key = my_getch_at(bar_row, bar_col + m + 1);
      follow();
    }

    const bool any = count != 0;
    int times = 1;  // the wheel turns three rows, each as the arrow does
    int picked_entry = 0;
    if (key == keys::mouse) {
      key = flist_mouse_key(row, column, R, count, s, p, picked_entry);
      if (key == keys::mouse) break;  // the dialog may move the focus there
      if (key == wheel_up || key == wheel_down) {
        times = 3;
        key = key == wheel_up ? keys::up : keys::down;
      }
    }
    for (int t = 0; t < times; ++t) {
      if (key == picked) {
        m = 0;
        p = picked_entry;
      } else if (is_key(key, keys::up, keys::grey_up)) {
        m = 0;
        p = std::max(1, p - 2);
        if (p < s) s -= 2;
      } else if (is_key(key, keys::down, keys::grey_down)) {
        m = 0;
        if (any) {
          p = std::min(count, p + 2);
          if (p - s > 2 * R - 1) s += 2;
        }
      } else if (is_key(key, keys::left, keys::grey_left)) {
        m = 0;
        p = std::max(1, p - 1);
        if (p < s) s -= 2;
      } else if (is_key(key, keys::right, keys::grey_right)) {
        m = 0;
        if (any) {
          p = std::min(count, p + 1);
          if (p - s > 2 * R - 1) s += 2;
        }
      } else if (is_key(key, keys::home, keys::grey_home)) {
        m = 0;
        s = 1;
        p = 1;
      } else if (is_key(key, keys::end, keys::grey_end)) {
        m = 0;
        if (any) {
          p = count;
          s = std::max(1, made_odd(count - page));
        }
      } else if (is_key(key, keys::pgup, keys::grey_pgup)) {
        m = 0;
        s = std::max(1, s - page);
        p = std::max(1, p - page);
      } else if (is_key(key, keys::pgdn, keys::grey_pgdn)) {
        m = 0;
        if (any) {
          s = std::max(1, made_odd(std::min(s + page, count - page)));
          p = std::min(count, p + page);
        }
      } else if (any && my_isprint(key)) {
        typed[m] = toasc(key);
        typed[m + 1] = '\0';
        if (int k = find_prefix(typed, list, count)) {
          m = std::min(m + 1, 11);
          p = k;
          if (p < s || p - s > page) s = std::max(1, made_odd(p - page));
        }
      }
    }
    if (key == picked) key = 0;
    if (any) put_flist(row, column, R, list, count, s, p, info_row, info_column);
  } while (!is_critical(key));

  // Rest look.
  frame_attr(row, column, R, color_data.not_select_color);
  if (count > 2 * R) put_scroll_bar(row, column + 29, R, color_data.not_select_color, p, count);
  if (count != 0) {
    put_flist(row, column, R, list, count, s, p, info_row, info_column);
    *start = s;
    *selected = p;
  } else {
    put_text(row, column, no_files, color_data.not_select_color, color_data.not_select_color);
  }
  delete[] typed;
  return key;
}

screen_area flist_area(const flist_handle* f) {
  if (!f || !f->win) return {};
  return {f->win->y, f->win->x, f->win->height, f->win->width};
}

void remove_flist(flist_handle* f) {
  if (!f) return;
  if (f->count != -1) untrack_position(&f->info_y);
  remove_window(f->win);
  delete f;
}
