#include "ui/radio.h"

#include <algorithm>
#include <new>

#include "platform/keys.h"
#include "ui/relayout.h"

namespace {

const char* const library_name = "TALVERN SAA/CUA Library";

bool is_next_key(key_code key) {
  return key == keys::space || key == keys::right || key == keys::grey_right ||
         key == keys::down || key == keys::grey_down;
}

bool is_previous_key(key_code key) {
  return key == keys::up || key == keys::grey_up || key == keys::left || key == keys::grey_left;
}

}  // namespace

radioset_handle* create_radioset(dialog_handle* d, int row, int column, int height, int width,
                                 radio_handle* choices, int count, int* selected) {
  auto* r = new (std::nothrow) radioset_handle{};
  if (!r) tcua_assertfail(library_name, "RADIO", 34);
  r->y = d->win->y + row;
  r->x = d->win->x + column;
  track_position(&r->y, &r->x);
  r->list = choices;
  r->count = count;
  r->element_selected = selected;
  put_area(r->y, r->x, height, width, 3, ' ', color_data.not_select_color);
  put_radioset(r->y, r->x, choices, count, *selected);
  return r;
}

void put_radioset(int row, int column, const radio_handle* choices, int count, int selected) {
  const uint8_t rest = color_data.not_select_color;
  for (int i = 0; i < count; ++i) {
    const int r = row + choices[i].relative_y - 1;
    const int c = column + choices[i].relative_x - 1;
    put_text(r, c, "( )", rest, rest);
    if (i + 1 == selected) put_char(r, c + 1, 0x07, rest);
    put_text(r, c + 4, choices[i].text, rest, color_data.checkbox_bold_color);
  }
}

key_code dialog_radioset(radioset_handle* r) {
  if (is_help_line)
    put_field_help(
        "|RADIO BUTTON:| Next field<TAB>, Previous<ShftTAB>, Next selection<Spacebar> <\x18\x19>");
  return dialog_radioset_help(r->y, r->x, r->list, r->count, r->element_selected);
}

key_code dialog_radioset_help(int row, int column, const radio_handle* choices, int count,
                              int* selected) {
  int p = *selected;
  put_radioset(row, column, choices, count, p);
  window_follower moved = follow_front_window();
  key_code key;
  do {
    // A selected number the caller left outside the set marks nothing: no choice takes the focus
    // and the cursor waits on the first one until a move brings the mark back into the set.
    int r = row, c = column - 1;
    if (count > 0) {
      const radio_handle& focus = choices[p >= 1 && p <= count ? p - 1 : 0];
      r = row + focus.relative_y - 1;
      c = column + focus.relative_x - 1;
      if (p >= 1 && p <= count) {
        put_area(r, c, 1, 3, 2, 0, color_data.select_color);
        put_text(r, c + 4, focus.text, color_data.select_color, color_data.checkbox_bold_color);
      }
    }
    key = my_getch_at(r, c + 1);
    keep_up(moved, row, column);
    if (key == keys::mouse) {
      const int choice =
          is_click(key) ? radio_choice_at(row, column, choices, count, mouse_now()) : 0;
      if (choice) {
        p = choice;
        key = 0;
      } else {
        key = mouse_elsewhere();
        if (key == keys::mouse) {
          put_radioset(row, column, choices, count, p);
          break;
        }
      }
    }
    if (is_next_key(key)) {
      if (count > 0) p = p >= count || p < 1 ? 1 : p + 1;
    } else if (is_previous_key(key)) {
      if (count > 0) p = p <= 1 || p > count ? count : p - 1;
    } else if (my_isalpha(key)) {
      key = toalt(key);
    }
    put_radioset(row, column, choices, count, p);
  } while (!is_member(key, critical_key_list, critical_key_count));
  *selected = p;
  return key;
}

void remove_radioset(radioset_handle* r) {
  if (r) untrack_position(&r->y);
  delete r;
}

namespace {
// The cells of one choice: "( )", a blank and the label.
screen_area choice_area(int row, int column, const radio_handle& choice) {
  return {row + choice.relative_y - 1, column + choice.relative_x - 1, 1,
          4 + text_length(choice.text)};
}
}  // namespace

int radio_choice_at(int row, int column, const radio_handle* choices, int count,
                    const mouse_event& e) {
  for (int i = 0; i < count; ++i)
    if (mouse_in(e, choice_area(row, column, choices[i]))) return i + 1;
  return 0;
}

screen_area radioset_area(const radioset_handle* r) {
  if (!r || r->count < 1) return {};
  int top = r->y + 1000, left = r->x + 1000, bottom = 0, right = 0;
  for (int i = 0; i < r->count; ++i) {
    const screen_area a = choice_area(r->y, r->x, r->list[i]);
    top = std::min(top, a.row);
    left = std::min(left, a.column);
    bottom = std::max(bottom, a.row + 1);
    right = std::max(right, a.column + a.width);
  }
  return {top, left, bottom - top, right - left};
}
