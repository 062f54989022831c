// The keys of one help page: scrolling, moving between links, following them, and the search
// prompt.
#include "help/dohelp.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "help/help.h"
#include "help/mischelp.h"
#include "help/puthelp.h"
#include "stdpanel/panels.h"
#include "ui/button.h"
#include "platform/keys.h"
#include "ui/mouse.h"
#include "ui/string.h"
#include "ui/relayout.h"
#include "ui/window.h"

namespace dohelp_messages {
constexpr const char* special_characters =
    "Special characters %,^,! and @ are prohibited in search strings";
constexpr const char* no_memory = "not enough free memory";
}  // namespace dohelp_messages

namespace {

constexpr unsigned hidden_cursor = 0x2000;
constexpr unsigned memory_needed = 4096;  // free heap a new page needs

bool is_key(key_code k, key_code plain, key_code grey) { return k == plain || k == grey; }

unsigned field_cursor() {
  return insert_status ? video_data[video_adapter].insert_cursor
                       : video_data[video_adapter].overwrite_cursor;
}

// What a mouse event on a help page stands for. A click on a link selects it and is Enter, on
// Done or Back-track their keys, on the key line's labels those keys; the wheel scrolls three
// lines, the scroll bar's arrows one and its track a page, keeping the selected link where it
// still shows (this sets `redraw`). 0 for anything else.
key_code page_mouse_key(link_node*& selected, bool scrolls, int& top, int last_top,
                        int& target_y, int& target_x, bool& redraw) {
  const mouse_event& e = mouse_now();
  auto scroll_by = [&](int lines) {
    const int t = std::clamp(top + lines, 0, last_top);
    if (!scrolls || t == top) return;
    if (selected) {
      target_y = selected->y - (t - top);
      target_x = selected->x;
    }
    top = t;
    redraw = true;
  };
  if (e.action == mouse_action::wheel_up || e.action == mouse_action::wheel_down) {
    scroll_by(e.action == mouse_action::wheel_up ? -3 : 3);
    return 0;
  }
  if (!is_click(keys::mouse)) return 0;
  if (e.col == help_scroll_column() && e.row >= 1 && e.row <= help_last_row() && scrolls) {
    if (e.row == 1 || e.row == help_last_row()) {
      scroll_by(e.row == 1 ? -1 : 1);
      return 0;
    }
    const int thumb = 2 + int(std::trunc(float(help_last_row() - 2) * std::min(0.99f, float(top) / float(last_top))));
    return e.row < thumb ? keys::pgup : e.row > thumb ? keys::pgdn : 0;
  }
  for (link_node* n = start_link; n; n = n->next)
    if (mouse_in(e, n->y, n->x, 1, n->width)) {
      selected = n;
      return keys::enter;
    }
  if (mouse_in(e, help_button_row(), help_done_column, 1, text_length(help_done_label)))
    return keys::esc;
  if (mouse_in(e, help_button_row(), help_back_column, 1, text_length(help_back_label)))
    return keys::backspace;
  if (e.row == key_line_row()) return key_line_key(e.col);
  return 0;
}

}  // namespace

// ============================================================================================
// Highlight
// ============================================================================================

void highlight_search_text(int row, const char* text) {
  if (row < help_first_row || row > help_last_row() || !screen) return;
  const int n = int(std::strlen(text));
  const uint8_t t = color_data.help_text_color;
  const uint8_t marked = uint8_t(((t & 0x07) << 4) | ((t & 0x70) >> 4) | 0x80);
  for (int c = help_first_column; c + n - 1 <= help_last_column; ++c) {
    bool same = true;
    for (int i = 0; i < n && same; ++i)
      same = std::toupper(screen[row * screen_cols + c + i].ch) ==
             std::toupper(static_cast<unsigned char>(text[i]));
    if (same) {
      put_area(row, c, 1, n, 2, 0, marked);
      return;
    }
  }
}

// ============================================================================================
// Search prompt
// ============================================================================================

key_code hsearch_panel(std::string& text) {
  static const key_code critical[] = {keys::enter, keys::keypad_enter, keys::esc,  keys::f1,
                                      keys::tab,   keys::shift_tab,    keys::alt_s};
  char field[help_search_max + 1];
  std::snprintf(field, sizeof field, "%s", text.c_str());

  dialog_handle* d = create_dialog(8, 12, 7, 54, "SEARCH", critical, 7);
  put_dialog(d, 1, 1, "|S|earch For:");
  string_handle* s = create_string(d, 1, 13, 40, field, help_search_max, nullptr, nullptr);
  button_handle* ok = create_button(d, 4, 11, "OK|<ENTER>|");
  button_handle* cancel = create_button(d, 4, 22, "Cancel|<ESC>|");
  button_handle* help_button = create_button(d, 4, 35, "Help|<F1>|");
  button_handle* buttons[] = {nullptr, nullptr, ok, cancel, help_button};

  int item = 1;
  key_code key = 0;
  for (;;) {
    if (item == 1) {
      key = dialog_string(s);
      if (key != keys::esc && key != keys::f1 && std::strpbrk(field, "%^!@")) {
        error_panel(dohelp_messages::special_characters);
        continue;
      }
    } else {
      key = dialog_button(buttons[item]);
      if (key == keys::space) key = item == 2 ? keys::enter : item == 3 ? keys::esc : keys::f1;
    }

    if (key == keys::enter || key == keys::keypad_enter || key == keys::esc) break;
    if (key == keys::tab) {
      item = item == 4 ? 1 : item + 1;
    } else if (key == keys::shift_tab) {
      item = item == 1 ? 4 : item - 1;
    } else if (key == keys::alt_s) {
      item = 1;
    } else if (key == keys::f1) {
      push_button(help_button);
      help_system("");
      pull_button(help_button);
    } else if (key == keys::mouse) {
      const int under = focus_under_click(
          item - 1,
          {string_area(s), button_area(ok), button_area(cancel), button_area(help_button)});
      if (under >= 0) item = under + 1;
    } else if (is_key(key, keys::up, keys::grey_up) || is_key(key, keys::left, keys::grey_left)) {
      item = item <= 2 ? 4 : item - 1;
    } else if (is_key(key, keys::down, keys::grey_down) ||
               is_key(key, keys::right, keys::grey_right)) {
      item = item == 4 ? 2 : item + 1;
    }
  }

  remove_button(help_button);
  remove_button(cancel);
  remove_button(ok);
  remove_string(s);
  remove_dialog(d);
  if (key != keys::esc) text = field;
  return key;
}

// ============================================================================================
// Page keys
// ============================================================================================

std::optional<help_step> dialog_help(const char* path, int32_t offset, int line_count, int& top,
                                     int& link_y, int& link_x, int found_line, const char* search,
                                     key_code& key) {
  // As the screen is now: a new size ends the visit (keys::resize) for the page to be drawn anew.
  const bool scrolls = line_count > help_page_rows();
  const int last_top = scrolls ? line_count - help_page_rows() : 0;
  if (top > last_top) top = last_top;
  std::string search_text;  // what the search prompt last confirmed on this visit
  bool first_drawing = true;
  int target_y = link_y, target_x = link_x;
  int look = 0;  // after a scroll by Down (1) or Up (-1): look for a link below or above first

  for (;;) {
    put_help(path, offset, line_count, top);
    if (first_drawing && found_line >= top && found_line < top + help_page_rows())
      highlight_search_text(help_first_row + found_line - top, search);
    first_drawing = false;

    if (look) {
      link_node* n = look > 0 ? find_link_node_below(target_y, target_x)
                              : find_link_node_above(target_y, target_x);
      if (n) {
        target_y = n->y;
        target_x = n->x;
      }
    }
    link_node* selected = position_link_node(target_y, target_x);
    target_y = target_x = 0;
    look = 0;

    // Saving the page position lets back-tracking show the page as it was left.
    auto save_position = [&] {
      link_y = selected ? selected->y : 0;
      link_x = selected ? selected->x : 0;
    };

    std::optional<help_step> next;
    bool redraw = false;
    key_code k = 0;
    while (!redraw && !next) {
      if (scrolls) update_scroll_bar(1, help_scroll_column(), help_last_row(), top, last_top);
      // A new screen size draws the page anew, and its links with it: the selected one is then
      // known only by its place, kept here before every wait.
      const unsigned long layouts = screen_layouts();
      const int selected_y = selected ? selected->y : 0, selected_x = selected ? selected->x : 0;
      auto resized = [&] {
        if (screen_layouts() == layouts) return false;
        link_y = selected_y;
        link_x = selected_x;
        key = keys::resize;
        return true;
      };
      if (selected) {
        const int y = selected->y, x = selected->x, w = selected->width;
        screen_element* cells = get_screen(y, x, 1, w);
        put_area(y, x, 1, w, 2, 0, color_data.help_highlight_color);
        my_setcursor(field_cursor());
        take_resize_notice(1);
        k = my_getch_at(y, x);
        take_resize_notice(0);
        my_setcursor(hidden_cursor);
        put_screen(cells, y, x, 1, w);
        std::free(cells);
      } else {
        my_setcursor(hidden_cursor);
        take_resize_notice(1);
        k = my_getch();
        take_resize_notice(0);
      }
      if (resized()) return std::nullopt;

      if (k == keys::mouse) k = page_mouse_key(selected, scrolls, top, last_top, target_y, target_x,
                                               redraw);

      if (k == keys::esc || k == keys::backspace) {
        save_position();
        key = k;
        return std::nullopt;
      } else if (k == keys::enter || k == keys::keypad_enter) {
        if (selected) {
          save_position();
          next = help_step{selected->link};
        }
      } else if (k == keys::f1 || k == keys::f2 || k == keys::f3) {
        save_position();
        next = help_step{k == keys::f1 ? "HYPE^*" : k == keys::f2 ? "*" : "INDEX"};
      } else if (k == keys::f6) {
        save_position();
        if (hsearch_panel(search_text) != keys::esc) next = help_step{"%" + search_text};
        if (!next && resized()) return std::nullopt;
      } else if (k == keys::f7) {
        save_position();
        if (help_file_prompt) {
          // The prompt starts in the main help file's directory, listing its extension.
          std::string start = help_file;
          size_t slash = start.rfind('/');
          size_t base = slash == std::string::npos ? 0 : slash + 1;
          size_t dot = start.rfind('.');
          std::string ext = dot != std::string::npos && dot >= base ? start.substr(dot) : "";
          std::string name = start.substr(0, base) + ext;
          char chosen[help_path_max];
          // The prompt hands back whatever pattern was typed, which may be a whole path long.
          char pattern[help_path_max] = "*.*";
          std::snprintf(chosen, sizeof chosen, "%s", name.c_str());
          if (help_file_prompt("SELECT HELP FILE", 2, chosen, pattern, &hfile_history, 0,
                               nullptr) != keys::esc)
            next = help_step{chosen, true};
          if (!next && resized()) return std::nullopt;
        }
      } else if (is_key(k, keys::home, keys::grey_home)) {
        if (scrolls) {
          top = 0;
          redraw = true;
        }
      } else if (is_key(k, keys::end, keys::grey_end)) {
        if (scrolls) {
          top = last_top;
          redraw = true;
        }
      } else if (is_key(k, keys::pgup, keys::grey_pgup)) {
        if (scrolls) {
          top = std::max(0, top - help_page_rows());
          redraw = true;
        }
      } else if (is_key(k, keys::pgdn, keys::grey_pgdn)) {
        if (scrolls) {
          top = std::min(last_top, top + help_page_rows());
          redraw = true;
        }
      } else if (is_key(k, keys::up, keys::grey_up)) {
        link_node* n = selected ? find_link_node_above(selected->y, selected->x) : nullptr;
        if (n) {
          selected = n;
        } else if (top > 0) {
          --top;
          // Where the selected link will be after the scroll.
          if (selected) {
            target_y = selected->y + 1;
            target_x = selected->x;
          }
          look = -1;
          redraw = true;
        }
      } else if (is_key(k, keys::down, keys::grey_down)) {
        link_node* n = selected ? find_link_node_below(selected->y, selected->x) : nullptr;
        if (n) {
          selected = n;
        } else if (top + help_page_rows() + 1 <= line_count) {
          ++top;
          if (selected) {
            target_y = selected->y - 1;
            target_x = selected->x;
          }
          look = 1;
          redraw = true;
        }
      } else if (k == keys::tab || is_key(k, keys::right, keys::grey_right)) {
        if (selected) selected = selected->next ? selected->next : start_link;
      } else if (k == keys::shift_tab || is_key(k, keys::left, keys::grey_left)) {
        if (selected) selected = selected->prev ? selected->prev : end_link;
      } else if (my_isprint(k)) {
        if (link_node* n = quick_key_link_node(std::toupper(static_cast<unsigned char>(toasc(k)))))
          selected = n;
      }

      if (next && my_coreleft() < memory_needed) {
        error_panel(dohelp_messages::no_memory);
        next.reset();
        redraw = true;
        if (selected) {  // the user stays, on the same link
          target_y = selected->y;
          target_x = selected->x;
        }
      }
    }
    if (next) {
      key = k;
      return next;
    }
  }
}
