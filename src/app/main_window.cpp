#include "app/main_window.h"

#include <algorithm>
#include <vector>

#include "app/list_edit.h"
#include "app/startup.h"
#include "files/filecmd.h"
#include "help/help.h"
#include "menus/menu.h"
#include "model/channel.h"
#include "model/chanedit.h"
#include "model/guard.h"
#include "model/settings.h"
#include "model/undo.h"
#include "platform/keys.h"
#include "ui/list.h"
#include "ui/mouse.h"
#include "ui/relayout.h"
#include "ui/window.h"

namespace {
// The keys the list box hands back to the loop; every other key moves inside the list. The
// editing keys follow these.
const key_code main_keys[] = {keys::f1,    keys::enter, keys::del,   keys::f10,
                              keys::alt_f, keys::alt_r, keys::alt_o, keys::alt_h,
                              keys::f3,    keys::f2,    keys::alt_x};
constexpr int main_key_count = sizeof main_keys / sizeof main_keys[0];

const char column_header[] = " Channel \xB3 Frequency \xB3  Offset  \xB3 CTCSS \xB3 Tone  ";
static_assert(sizeof column_header - 1 == 48);

// The list shows as many rows as the window's height gives: 9 at 80 x 25.
int list_rows() { return main_window_area().height - 3; }

// The main window and its list while run_app runs, for the screen's painter.
dialog_handle* main_dialog = nullptr;
list_handle* main_list = nullptr;

// The screen at the terminal's new size: the static parts, then the window and its list, the
// selection, the mark and the table as they were.
bool lay_out_anew(dialog_handle* d, list_handle* list) {
  int rows, cols;
  if (!platform_wanted_screen_size(rows, cols)) return false;
  set_screen_size(rows, cols);
  paint_main_screen();
  place_dialog(d, main_window_area(), "");
  update_title();
  put_dialog(d, 1, 1, column_header);
  place_list(list, d, 2, 1, list_rows());
  return true;
}

// Under whatever is open over the main window: the screen laid out anew the same way.
bool paint_under_windows() { return lay_out_anew(main_dialog, main_list); }
}  // namespace

void run_app(const char* file) {
  std::vector<key_code> all_keys(main_keys, main_keys + main_key_count);
  const std::vector<key_code> editing = list_edit_keys();
  all_keys.insert(all_keys.end(), editing.begin(), editing.end());
  // A new size of the terminal comes back from the list as keys::resize, when nothing is open
  // over the main window.
  all_keys.push_back(keys::resize);
  const screen_area& at = main_window_design;
  dialog_handle* d = create_dialog(at.row, at.column, at.height, at.width, filename,
                                   all_keys.data(), int(all_keys.size()), layout_grow_down);
  put_dialog(d, 1, 1, column_header);
  list_handle* list = create_list(d, 2, 1, list_rows(), 48, channel_list, channel_count,
                                  &channel_start, &channel_select, nullptr);
  channel_mark = 0;
  set_list_mark(list, &channel_mark);
  // A new size while a menu, panel or help is open lays them out anew over the main screen.
  main_dialog = d;
  main_list = list;
  set_screen_painter(paint_under_windows, 1);
  if (file) open_file(file);
  // The history starts with the table the user first sees.
  clear_undo_history(filename);

  for (bool leave = false; !leave;) {
    take_resize_key(1);
    const key_code key = dialog_list(list);
    take_resize_key(0);
    if (key == keys::resize) {
      lay_out_anew(d, list);
      continue;
    }
    if (std::find(editing.begin(), editing.end(), key) != editing.end()) {
      run_list_edit(key, list);
      continue;
    }
    // Every other command may change the table or the settings: each is one step of the history.
    channel_mark = 0;
    end_typed_number();
    change_begins(filename);
    switch (key) {
      case keys::f10: leave = menu_system(0) == 0; break;
      case keys::alt_f: leave = menu_system(1) == 0; break;
      case keys::alt_r: leave = menu_system(2) == 0; break;
      case keys::alt_o: leave = menu_system(3) == 0; break;
      case keys::alt_h: leave = menu_system(4) == 0; break;
      case keys::enter: edit_channel(channel_select - 1); break;
      case keys::del: blank_channel(channel_select - 1); break;
      case keys::f1: help_system(""); break;
      case keys::f2: save_file(); break;
      case keys::f3: open_file(nullptr); break;
      case keys::alt_x: leave = true; break;
      case keys::mouse:
        // The list hands back the clicks it has no use for; one on the menu bar opens that menu.
        if (is_click(keys::mouse))
          if (int entry = menu_bar_entry_at(mouse_now().row, mouse_now().col))
            leave = menu_system(entry) == 0;
        break;
      default: break;
    }
    change_ends(filename);
    if (leave && !are_you_sure_dialog()) leave = false;
  }
  set_screen_painter(nullptr, 0);
  main_dialog = nullptr;
  main_list = nullptr;
  remove_list(list);
  remove_dialog(d);
}
