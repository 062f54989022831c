#include "app/main_window.h"

#include "files/filecmd.h"
#include "help/help.h"
#include "menus/menu.h"
#include "model/channel.h"
#include "model/chanedit.h"
#include "model/guard.h"
#include "model/settings.h"
#include "platform/keys.h"
#include "ui/list.h"
#include "ui/mouse.h"
#include "ui/window.h"

namespace {
// The keys the list box hands back to the loop; every other key moves inside the list.
const key_code main_keys[] = {keys::f1,    keys::enter, keys::del,   keys::f10,
                              keys::alt_f, keys::alt_r, keys::alt_o, keys::alt_h,
                              keys::f3,    keys::f2,    keys::alt_x};
constexpr int main_key_count = sizeof main_keys / sizeof main_keys[0];

const char column_header[] = " Channel \xB3 Frequency \xB3  Offset  \xB3 CTCSS \xB3 Tone  ";
static_assert(sizeof column_header - 1 == 48);
}  // namespace

void run_app(const char* file) {
  dialog_handle* d = create_dialog(1, 1, 12, 50, filename, main_keys, main_key_count);
  put_dialog(d, 1, 1, column_header);
  list_handle* list = create_list(d, 2, 1, 9, 48, channel_list, channel_count, &channel_start,
                                  &channel_select, nullptr);
  if (file) open_file(file);

  for (bool leave = false; !leave;) {
    switch (dialog_list(list)) {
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
    if (leave && !are_you_sure_dialog()) leave = false;
  }
  remove_list(list);
  remove_dialog(d);
}
