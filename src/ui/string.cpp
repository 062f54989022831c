// Text fields. A visit edits the caller's buffer in place; the buffer always ends with a NUL at
// field_size, so the field never holds more than field_size characters. The first key of a visit
// decides whether the old text stays (an edit key) or is replaced (anything else).
#include "ui/string.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <new>

#include "platform/clock.h"
#include "platform/keys.h"
#include "ui/relayout.h"
#include "platform/paste.h"

namespace {

constexpr const char* library = "TALVERN SAA/CUA Library";
constexpr uint8_t rest_fill = 0xF9;  // small bullet: the empty cells of a field at rest
constexpr uint8_t edit_fill = 0xB0;  // light shade: the empty cells while editing
constexpr uint8_t down_arrow = 0x19;

bool is_key(key_code key, key_code plain, key_code other) { return key == plain || key == other; }

bool is_critical(key_code key) { return is_member(key, critical_key_list, critical_key_count); }

bool is_ins(key_code key) {
  return key == keys::ins || key == keys::keypad_ins || key == keys::grey_ins;
}
bool is_del(key_code key) {
  return key == keys::del || key == keys::keypad_del || key == keys::grey_del;
}

// Keys that keep the old text when they come first.
bool is_edit_key(key_code key) {
  return is_key(key, keys::left, keys::grey_left) || is_key(key, keys::right, keys::grey_right) ||
         is_key(key, keys::up, keys::grey_up) || is_key(key, keys::down, keys::grey_down) ||
         is_key(key, keys::home, keys::grey_home) || is_key(key, keys::end, keys::grey_end) ||
         is_ins(key) || is_del(key) || key == keys::backspace;
}

void set_insert_cursor() {
  const video_record& v = video_data[video_adapter];
  my_setcursor(insert_status ? v.insert_cursor : v.overwrite_cursor);
}

// A character above ASCII as the keyboard gives it: scan code 0, the character in the low byte.
bool is_cp437_character(key_code key) { return (key >> 8) == 0 && (key & 0xFF) >= 0x80; }

bool is_history_hook(const string_handle* s) {
  return s->history && s->down_key_function == history_panel;
}

}  // namespace

string_handle* create_string(dialog_handle* d, int row, int column, int view_size, char* field,
                             int field_size, _history_data* history, down_key_hook hook) {
  auto* s = new (std::nothrow) string_handle{};
  if (!s) tcua_assertfail(library, "STRING", 26);
  s->y = d->win->y + row;
  s->x = d->win->x + column;
  track_position(&s->y, &s->x);
  s->view_size = view_size;
  s->field = field;
  s->field_size = field_size;
  s->history = history;
  s->down_key_function = hook;
  put_string(s);
  if (hook) {
    if (is_history_hook(s)) {
      // A small button glued to the field: the half blocks take the button's colour on the
      // dialog's background.
      const uint8_t edge = uint8_t((color_data.menu_text_color & 0xF0) |
                                   (color_data.button_key_color >> 4));
      put_text(s->y, s->x + view_size, "|\xDE|\x19|\xDD|", color_data.button_key_color, edge);
    } else {
      put_char(s->y, s->x + view_size + 1, down_arrow, color_data.button_key_color);
    }
  }
  return s;
}

void put_string(string_handle* s) {
  put_part_text(s->y, s->x, s->field, s->view_size, color_data.menu_bold_color, rest_fill);
}

key_code dialog_string(string_handle* s) {
  if (is_help_line) {
    const uint8_t labels = color_data.fkey_labels_color;
    put_field_help("|STRING INPUT:| Next field<TAB>, Previous<ShftTAB>");
    if (s->down_key_function)
      put_text(key_line_row(), 48, is_history_hook(s) ? ", History list<\x19>" : ", Support<\x19>", labels,
               labels);
  }
  return dialog_string_help(s->y, s->x, s->view_size, s->field, s->field_size, s->history,
                            s->down_key_function, s->takes_cp437);
}

namespace {
// Where editing stood when a click ended a visit. A focus loop that finds no other field under
// the click runs the same field again at once, before any other key is read: the visit then
// goes on where it was instead of starting afresh, so a click on nothing changes nothing.
struct left_by_click {
  const char* field = nullptr;
  int row = 0, column = 0;
  unsigned long keys = 0;  // my_keys_taken() then
  int pos = 0, end = 0, scroll = 0, col = 0;
  bool first_pending = false;  // the next key still decides whether the old text stays
};
left_by_click last_click_exit;
}  // namespace

key_code dialog_string_help(int row, int column, int view_size, char* field, int field_size,
                            _history_data* history, down_key_hook hook, bool takes_cp437) {
  const int N = field_size;
  const int L = N - 1;  // the last position
  const int view = view_size;
  window_follower moved = follow_front_window();
  auto length = [&] { return int(std::strlen(field)); };
  auto draw_editing = [&](int scroll) {
    put_part_text(row, column, field + scroll, view, color_data.menu_highlight_color, edit_fill);
  };

  // Pasted text arrives as the keys that type it; they are never critical keys, so a paste
  // only ever types into the field.
  std::deque<key_code> pasted;
  bool from_paste = false;
  auto next_key = [&](int r, int c) {
    for (;;) {
      if (!pasted.empty()) {
        key_code k = pasted.front();
        pasted.pop_front();
        from_paste = true;
        return k;
      }
      from_paste = false;
      key_code k = my_getch_field_at(r, c);
      if (k != keys::paste) return k;
      for (uint16_t p : paste_keys(my_take_paste())) pasted.push_back(p);
    }
  };

  // A click on the text places the cursor under it (keeping the text, as an edit key does); a
  // click on the hook's marker is Down.
  constexpr key_code place = 0xFD01;  // the mouse's scan code: no key has it
  int clicked = 0;                    // the view column of the last `place`
  const bool history_marker = history && hook == history_panel;
  const screen_area marker{row, column + view + (history_marker ? 0 : 1), 1,
                          history_marker ? 3 : 1};
  auto read = [&](int r, int c) -> key_code {
    for (;;) {
      key_code k = next_key(r, c);
      keep_up(moved, row, column);
      if (from_paste || k != keys::mouse) return k;
      if (is_click(k) && mouse_in(mouse_now(), row, column, 1, view)) {
        clicked = mouse_now().col - column;
        return place;
      }
      if (is_click(k) && hook && mouse_in(mouse_now(), marker)) return keys::down;
      k = mouse_elsewhere();
      if (k != 0) return k;
    }
  };

  const left_by_click resume = last_click_exit;
  last_click_exit = {};
  bool resuming = resume.field == field && resume.row == row && resume.column == column &&
                  resume.keys == my_keys_taken() && resume.end <= int(std::strlen(field));

  key_code key;
  for (;;) {
    // (Re)start: from the beginning of the text, nothing scrolled.
    bool restart = false;
    int pos = 0, end = 0, scroll = 0, col = 0;
    set_insert_cursor();
    field[N] = '\0';
    // A key refused with the beep is no first key: the one after it still decides.
    bool first_pending = false;
    const auto first_key = [&] {
      first_pending = key == keys::foreign_character;
      if (is_edit_key(key) || key == place || first_pending) {
        end = std::min(length(), L);
      } else {
        field[0] = '\0';  // a typed first key replaces the old text
        end = 0;
      }
    };
    if (resuming) {
      resuming = false;
      pos = resume.pos;
      end = resume.end;
      scroll = resume.scroll;
      col = resume.col;
      first_pending = resume.first_pending;
      key = 0;  // no key: the loop below only redraws and reads
      draw_editing(scroll);
    } else {
      put_part_text(row, column, field, view, color_data.menu_highlight_color, ' ');
      key = read(row, column);
      if (!from_paste && (is_critical(key) || key == keys::mouse)) break;
      draw_editing(0);
      first_key();
    }

    for (;;) {
      const auto left = [&] {
        if (pos > 0) {
          --pos;
          if (--col < 0) {
            col = 0;
            scroll = std::max(0, scroll - 1);
          }
        }
      };
      const auto del = [&] {
        if (field[pos] != '\0') {
          std::memmove(field + pos, field + pos + 1, std::strlen(field + pos));
          end = std::min(length(), L);
        }
      };
      const auto advance = [&] {
        ++pos;
        if (++col > view - 1) {
          col = view - 1;
          ++scroll;
        }
      };

      if (key == place) {
        pos = std::min(scroll + clicked, end);
        col = pos - scroll;
      } else if (is_key(key, keys::left, keys::grey_left)) {
        left();
      } else if (key == keys::backspace) {
        if (pos > 0) {
          left();
          del();
        }
      } else if (is_del(key)) {
        del();
      } else if (is_ins(key)) {
        insert_status = insert_status ? 0 : 1;
        set_insert_cursor();
      } else if (is_key(key, keys::right, keys::grey_right)) {
        if (pos < end) advance();
      } else if (is_key(key, keys::home, keys::grey_home)) {
        pos = col = scroll = 0;
      } else if (is_key(key, keys::end, keys::grey_end)) {
        if (pos + (view - col) > end) {
          col = end - scroll;
        } else {
          scroll = end - view + 1;
          col = view - 1;
        }
        pos = end;
      } else if (is_key(key, keys::down, keys::grey_down)) {
        if (hook && hook(field, N, history)) restart = true;
      } else if (takes_cp437 && key == keys::foreign_character) {
        refuse_key();
      } else if (from_paste && (insert_status ? length() >= N : pos == L && field[L] != '\0')) {
        pasted.clear();  // the field is full: the rest of the paste is cut off
      } else if (my_isprint(key) || (takes_cp437 && is_cp437_character(key))) {
        if (insert_status && pos < end) {
          // The character in the last position, if any, falls off the end.
          std::memmove(field + pos + 1, field + pos, size_t(L - pos));
          if (end < L) ++end;
        }
        field[pos] = toasc(key);
        if (pos < L) {
          if (pos == end) {
            field[pos + 1] = '\0';
            ++end;
          }
          advance();
        }
      }

      draw_editing(scroll);
      if (restart) break;
      key = read(row, column + col);
      if (!from_paste && key == keys::mouse)
        last_click_exit = {field, row, column, my_keys_taken(), pos, end, scroll, col,
                           first_pending};
      if (!from_paste && (is_critical(key) || key == keys::mouse)) break;
      if (first_pending) first_key();
    }
    if (!restart) break;
  }

  put_part_text(row, column, field, view, color_data.menu_bold_color, rest_fill);
  return key;
}

void remove_string(string_handle* s) {
  if (s) untrack_position(&s->y);
  delete s;
}

screen_area string_area(const string_handle* s) {
  if (!s) return {};
  const int marker = !s->down_key_function ? 0 : is_history_hook(s) ? 3 : 2;
  return {s->y, s->x, 1, s->view_size + marker};
}
