// The channel edit panel. edit_channel works on local copies of the channel's parts, so closing
// with Esc leaves the row exactly as it was; only OK rebuilds it.
#include "model/chanedit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/channel.h"
#include "model/frequency.h"
#include "model/settings.h"
#include "stdpanel/help_hook.h"
#include "ui/relayout.h"
#include "ui/button.h"
#include "platform/keys.h"
#include "ui/list.h"
#include "ui/mouse.h"
#include "ui/radio.h"
#include "ui/string.h"
#include "ui/window.h"

namespace {

const key_code panel_keys[] = {keys::f1,    keys::enter, keys::esc,   keys::tab,   keys::shift_tab,
                               keys::alt_f, keys::alt_o, keys::alt_n, keys::alt_t, keys::alt_s};
constexpr int panel_key_count = int(sizeof panel_keys / sizeof panel_keys[0]);

// Focus order of the panel.
enum field { frequency_field = 1, offset_field, ctcss_field, tone_field, ok_field, cancel_field,
             help_field };
constexpr int first_button = ok_field, last_button = help_field;

using field_check = int (*)(const char* frequency, const char* offset, char* formatted);

// Edits one of the two texts until it is left with a key that needs no check (help, Esc or the
// field's own Alt key) or the text passes its check; the checked text is shown in its canonical
// form. The check sees the other text as it is now.
key_code dialog_checked(string_handle* s, char* text, const char* frequency, const char* offset,
                        field_check check, key_code own_key) {
  for (;;) {
    key_code key = dialog_string(s);
    if (key == keys::f1 || key == keys::esc || key == own_key) return key;
    char formatted[frequency_text_size];
    if (check(frequency, offset, formatted)) {
      std::memcpy(text, formatted, frequency_text_size);
      put_string(s);
      return key;
    }
  }
}

bool is_previous_button_key(key_code key) {
  return key == keys::up || key == keys::grey_up || key == keys::left || key == keys::grey_left;
}
bool is_next_button_key(key_code key) {
  return key == keys::right || key == keys::grey_right || key == keys::down ||
         key == keys::grey_down;
}

// The select code of a text's last two digits; 5 for none of the four endings.
int select_of(const char* text) {
  static const char* const endings[] = {"00", "25", "50", "75"};
  for (int i = 0; i < 4; ++i)
    if (std::strncmp(text + 6, endings[i], 2) == 0) return i + 1;
  return 5;
}

// Edits the six parts in place; 1 when closed with OK, 0 with Cancel.
int channel_panel(int number, char* frequency, int& frequency_select, char* offset,
                  int& offset_select, int& ctcss_select, int& tone_select) {
  // A tone far down the list is shown as the fourth of the four visible rows.
  int tone_start = tone_select > 4 ? tone_select - 3 : 1;

  char title[32];
  std::snprintf(title, sizeof title, "Channel Number: %3.3d", number);
  dialog_handle* d = create_dialog(14, 14, 9, 51, title, panel_keys, panel_key_count);

  put_dialog(d, 1, 1, "|F|requency:");
  string_handle* frequency_text = create_string(d, 1, 12, 8, frequency, 8, nullptr, nullptr);
  put_dialog(d, 2, 1, "|O|ffset:");
  string_handle* offset_text = create_string(d, 2, 12, 8, offset, 8, nullptr, nullptr);
  put_dialog(d, 4, 1, "CTCSS:");
  radio_handle modes[] = {{1, 1, "|N|one"}, {2, 1, "|T|one"}, {3, 1, "Tone / Tone |S|quelch"}};
  radioset_handle* mode_set = create_radioset(d, 5, 3, 3, 23, modes, 3, &ctcss_select);
  list_handle* tones =
      create_list(d, 4, 28, 4, 7, tone_list, tone_count, &tone_start, &tone_select, nullptr);
  button_handle* ok = create_button(d, 2, 37, "OK|<ENTER>|");
  button_handle* cancel = create_button(d, 4, 37, "Cancel|<ESC>|");
  button_handle* help = create_button(d, 6, 37, "Help|<F1>|");

  kept_key_line* key_line = keep_key_line();
  put_area(key_line_row(), 0, 1, screen_cols, 3, ' ', color_data.menu_text_color);
  put_text(key_line_row(), 0, " |F1| Help  |Tab| Next Field  |Shift-Tab| Previous Field",
           color_data.menu_text_color, color_data.menu_bold_color);

  int current = frequency_field;
  key_code key = 0;
  for (;;) {
    switch (current) {
      case frequency_field:
        key = dialog_checked(frequency_text, frequency, frequency, offset, validate_frequency,
                             keys::alt_f);
        break;
      case offset_field:
        key = dialog_checked(offset_text, offset, frequency, offset, validate_offset,
                             keys::alt_o);
        break;
      case ctcss_field:
        key = dialog_radioset(mode_set);
        break;
      case tone_field:
        key = dialog_list(tones);
        break;
      case ok_field:
        key = dialog_button(ok);
        if (key == keys::space) key = keys::enter;
        break;
      case cancel_field:
        key = dialog_button(cancel);
        if (key == keys::space) key = keys::esc;
        break;
      case help_field:
        key = dialog_button(help);
        if (key == keys::space) key = keys::f1;
        break;
    }
    if (key == keys::enter || key == keys::esc) break;

    switch (key) {
      case keys::tab:
        current = current == help_field ? frequency_field : current + 1;
        break;
      case keys::shift_tab:
        current = current == frequency_field ? help_field : current - 1;
        break;
      case keys::alt_f:
        current = frequency_field;
        break;
      case keys::alt_o:
        current = offset_field;
        break;
      case keys::alt_n:
        ctcss_select = 1;
        current = ctcss_field;
        break;
      case keys::alt_t:
        ctcss_select = 2;
        current = ctcss_field;
        break;
      case keys::alt_s:
        ctcss_select = 3;
        current = ctcss_field;
        break;
      case keys::f1:
        if (stdpanel_help) stdpanel_help("CHANNEL_EDIT");
        break;
      case keys::mouse:
        // The field under a click takes the focus, and the click.
        if (int under = focus_under_click(current - 1, {string_area(frequency_text),
                                                        string_area(offset_text),
                                                        radioset_area(mode_set), list_area(tones),
                                                        button_area(ok), button_area(cancel),
                                                        button_area(help)});
            under >= 0)
          current = under + 1;
        break;
      default:
        // Only the buttons give the arrows back; the other fields move with them inside.
        if (current < first_button) break;
        if (is_previous_button_key(key))
          current = current == first_button ? last_button : current - 1;
        else if (is_next_button_key(key))
          current = current == last_button ? first_button : current + 1;
        break;
    }
  }

  put_back_key_line(key_line);
  remove_button(help);
  remove_button(cancel);
  remove_button(ok);
  remove_list(tones);
  remove_radioset(mode_set);
  remove_string(offset_text);
  remove_string(frequency_text);
  remove_dialog(d);

  frequency_select = select_of(frequency);
  offset_select = select_of(offset);
  return key == keys::enter ? 1 : 0;
}

}  // namespace

void edit_channel(int number) {
  char frequency[frequency_text_size] = "130.0000";
  char offset[frequency_text_size] = " 00.0000";
  int frequency_select = 1, offset_select = 1, ctcss_select = 1, tone_select = 1;
  split_channel(channel_list[number], frequency, frequency_select, offset, offset_select,
                ctcss_select, tone_select);

  if (!channel_panel(number, frequency, frequency_select, offset, offset_select, ctcss_select,
                     tone_select))
    return;

  char row[channel_row_size];
  merge_channel(row, number, frequency, frequency_select, offset, offset_select, ctcss_select,
                tone_select);
  replace_channel(number, row);
  is_saved = 0;
}
