// Viewer runs and pages. A run owns the whole screen; pages nest, and each keeps its scroll
// position and selected link while the pages reached from it are shown.
#include "help/help.h"

#include <algorithm>
#include <cstdlib>

#include "help/dohelp.h"
#include "platform/cp437.h"
#include "platform/message.h"
#include "help/puthelp.h"
#include "stdpanel/panels.h"
#include "platform/keys.h"
#include "ui/relayout.h"
#include "ui/window.h"

_history_data hfile_history{};
help_file_prompt_function help_file_prompt = nullptr;

namespace help_messages {
constexpr const char* cannot_open = "cannot open help file \"%s\"";
constexpr const char* no_chapter = "chapter \"%s\" not found in file \"%s\"";
constexpr const char* not_found = "search string \"%s\" not found";
}  // namespace help_messages

namespace {

constexpr unsigned hidden_cursor = 0x2000;

// The frame with the path as its title, the scroll bar, the chapter title and the buttons.
void put_help_page(const std::string& path, const std::string& title, int line_count) {
  const _color_data& k = color_data;
  // Paths keep their letter case: names are case-sensitive here. A path too long for the
  // frame shows its end, where the file's name is.
  std::string shown = name_to_cp437(path);
  if (shown.size() > 78) shown = shown.substr(shown.size() - 78);
  window_handle* w = create_window(0, 0, 24, 80, k.help_border_color, k.help_border_color,
                                   k.help_text_color, shown.c_str(), 1, 3, 1, 1, 0,
                                   layout_whole_screen);
  remove_window(w);
  std::string heading = title.size() > 78 ? title.substr(0, 78) : title;
  // Over the text, which keeps its 80 columns on a wider screen.
  center_text(1, 0, std::min(screen_cols, 80), heading.c_str(), k.help_chapter_color,
              k.help_chapter_color);
  if (line_count > help_page_rows())
    put_scroll_bar(1, help_scroll_column(), help_last_row(), k.help_border_color, 0, line_count - help_page_rows());
  put_text(help_button_row(), help_done_column, help_done_label, k.button_color,
           k.button_key_color);
  put_text(help_button_row(), help_back_column, help_back_label, k.button_color,
           k.button_key_color);
}

// The page in front, for drawing it anew at a new screen size while something is open over it.
struct shown_page {
  const std::string* path;
  const std::string* title;
  int32_t offset;
  int line_count;
  const int* top;
};
const shown_page* page_in_front = nullptr;

void refill_help(void*) {
  const shown_page* p = page_in_front;
  if (!p) return;
  put_help_page(*p->path, *p->title, p->line_count);
  const int last_top = std::max(0, p->line_count - help_page_rows());
  put_help(p->path->c_str(), p->offset, p->line_count, std::min(*p->top, last_top));
}

}  // namespace

namespace {

// The page of `path`, `chapter` and `search`, and every page reached from it.
int help_page(int depth, const std::string& path, const std::string& chapter,
              const std::string& search) {
  std::string title;
  int32_t offset = 0;
  int line_count = 0, found_line = -1;
  int top = 0, link_y = 0, link_x = 0;
  int child = 0;
  for (;;) {
    if (child == 0) {
      int r = get_help_info(path.c_str(), chapter.c_str(), search.c_str(), title, offset,
                            line_count, found_line);
      if (r < 0) {
        error_panel(message_fill(help_messages::cannot_open, {name_to_cp437(path)}).c_str());
        return -1;
      }
      if (r == 0) {
        error_panel(message_fill(help_messages::no_chapter, {chapter, path}).c_str());
        return -1;
      }
      if (!search.empty() && found_line < 0) {
        error_panel(message_fill(help_messages::not_found, {search}).c_str());
        return -1;
      }
      // Show the found line as the 11th row when the chapter allows it.
      if (found_line > 10) {
        if (found_line + 11 <= line_count)
          top = found_line - 10;
        else if (line_count > help_page_rows())
          top = line_count - help_page_rows();
      }
    }
    put_help_page(path, title, line_count);

    key_code key = 0;
    std::optional<help_step> next;
    const shown_page* outer = page_in_front;
    const shown_page shown{&path, &title, offset, line_count, &top};
    page_in_front = &shown;
    for (;;) {
      next = dialog_help(path.c_str(), offset, line_count, top, link_y, link_x, found_line,
                         search.c_str(), key);
      if (next) break;
      // A new screen size: the page anew at it, where it was.
      if (key == keys::resize) {
        put_help_page(path, title, line_count);
        continue;
      }
      // The outermost page has nothing to go back to.
      if (key != keys::backspace || depth != 0) break;
    }
    page_in_front = outer;
    if (!next) return key;

    child = next->chosen_file ? help_page(depth + 1, next->link, "*", "")
                              : help(depth + 1, next->link.c_str(), path.c_str(), chapter.c_str());
    if (child == keys::esc) return keys::esc;
  }
}

}  // namespace

int help(int depth, const char* link, const char* current_path, const char* current_chapter) {
  std::string path, chapter, search;
  split_hypertext_link(link, path, chapter, search, current_path, current_chapter);
  return help_page(depth, path, chapter, search);
}

void help_system(const char* context) {
  // A run started from inside another one has globals and links of its own.
  global_node* outer_globals = global_list;
  link_node* outer_start = start_link;
  link_node* outer_end = end_link;
  global_list = nullptr;
  start_link = end_link = nullptr;
  load_help_global_file();

  const int cursor_y = my_wherey(), cursor_x = my_wherex();
  const unsigned cursor_shape = my_getcursor();
  my_setcursor(hidden_cursor);

  const _color_data& k = color_data;
  window_handle* w = create_window(0, 0, 24, 80, k.help_border_color, k.help_border_color,
                                   k.help_text_color, "", 1, 3, exploding_boxes ? 2 : 1, 0, 0,
                                   layout_whole_screen);
  set_window_refill(w, refill_help, nullptr);
  kept_key_line* bottom_line = keep_key_line();
  put_fkeys(k.fkey_numbers_color, k.help_f_keys_color, "Help", "Contns", "Index", "", "",
            "Search", "LdFile", "", "", "");

  help(0, context, help_file, "*");

  remove_window(w);
  put_back_key_line(bottom_line);
  my_gotoyx(cursor_y, cursor_x);
  if (dialog_level == 0)
    my_setcursor(cursor_shape);
  else if (cursor_shape == hidden_cursor)
    my_setcursor(hidden_cursor);
  else
    my_setcursor(insert_status ? video_data[video_adapter].insert_cursor
                               : video_data[video_adapter].overwrite_cursor);

  unload_help_global_file();
  destroy_link_chain(start_link);
  global_list = outer_globals;
  start_link = outer_start;
  end_link = outer_end;
}
