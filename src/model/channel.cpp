// The channel table and the row format.
#include "model/channel.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "model/settings.h"
#include "stdpanel/panels.h"
#include "ui/window.h"

char* channel_list[channel_count] = {};

const char* const tone_list[tone_count] = {
    " 67.0", " 71.9", " 74.4", " 77.0", " 79.7", " 82.5", " 85.4", " 88.5", " 91.5", " 94.8",
    " 97.4", "100.0", "103.5", "107.2", "110.9", "114.8", "118.8", "123.0", "127.3", "131.8",
    "136.5", "141.3", "146.2", "151.4", "156.7", "162.2", "167.9", "173.8", "179.9", "186.2",
    "192.8", "203.5", "210.7", "218.1", "225.7", "233.6", "241.8", "250.3"};

namespace {

const char library_name[] = "TALVERN SAA/CUA Library";

char* allocate_row(int line) {
  char* row = new (std::nothrow) char[channel_row_size];
  if (!row) tcua_assertfail(library_name, "CHANNEL", line);
  return row;
}

// The two-digit endings a select code stands for; any other code shows "??".
const char* select_digits(int select) {
  static const char* const digits[] = {"00", "25", "50", "75"};
  return select >= 1 && select <= 4 ? digits[select - 1] : "??";
}

// The select code of a two-digit ending, or 0 when it is none of them.
int digits_select(const char* two) {
  static const char* const digits[] = {"00", "25", "50", "75"};
  for (int i = 0; i < 4; ++i)
    if (std::strncmp(two, digits[i], 2) == 0) return i + 1;
  return 0;
}

}  // namespace

void make_blank_channel(char* channel, int number) {
  std::snprintf(channel, channel_row_size,
                "  %3.3d   \xB3           \xB3          \xB3       \xB3      ", number);
}

int is_blank_channel(const char* channel) { return channel[10] == ' '; }

void new_channel_list() {
  for (int i = 0; i < channel_count; ++i) {
    delete[] channel_list[i];
    channel_list[i] = allocate_row(__LINE__);
    make_blank_channel(channel_list[i], i);
  }
  is_saved = 1;
}

void merge_channel(char* channel, int number, const char* frequency, int frequency_select,
                   const char* offset, int offset_select, int ctcss_select, int tone_select) {
  static const char* const modes[] = {"None", "Tone", "T/TSQ"};
  const char* mode = ctcss_select >= 1 && ctcss_select <= 3 ? modes[ctcss_select - 1] : "?????";
  const char* tone;
  if (ctcss_select == 1)
    tone = "None ";
  else if (tone_select >= 1 && tone_select <= tone_count)
    tone = tone_list[tone_select - 1];
  else
    tone = "?????";  // callers never pass this; never read outside the list
  std::snprintf(channel, channel_row_size,
                "  %3.3d   \xB3 %6.6s%2.2s  \xB3 %6.6s%2.2s \xB3 %-5.5s \xB3 %5.5s", number,
                frequency, select_digits(frequency_select), offset, select_digits(offset_select),
                mode, tone);
}

void split_channel(const char* channel, char* frequency, int& frequency_select, char* offset,
                   int& offset_select, int& ctcss_select, int& tone_select) {
  if (channel[10] != ' ') {
    std::memcpy(frequency, channel + 10, 8);
    frequency[8] = '\0';
  }
  if (int s = digits_select(channel + 16)) frequency_select = s;
  // Column 22 is the sign, which may be blank; the first MHz digit decides.
  if (channel[23] != ' ') {
    std::memcpy(offset, channel + 22, 8);
    offset[8] = '\0';
  }
  if (int s = digits_select(channel + 28)) offset_select = s;
  if (std::strncmp(channel + 33, "None", 4) == 0)
    ctcss_select = 1;
  else if (std::strncmp(channel + 33, "Tone", 4) == 0)
    ctcss_select = 2;
  else if (std::strncmp(channel + 33, "T/TSQ", 5) == 0)
    ctcss_select = 3;
  if (std::strncmp(channel + 41, "None", 4) == 0) {
    tone_select = 1;
  } else {
    for (int i = 0; i < tone_count; ++i) {
      if (std::strncmp(channel + 41, tone_list[i], 5) == 0) {
        tone_select = i + 1;
        break;
      }
    }
  }
}

void replace_channel(int number, const char* row) {
  char* fresh = allocate_row(__LINE__);
  std::memcpy(fresh, row, channel_row_length);
  fresh[channel_row_length] = '\0';
  delete[] channel_list[number];
  channel_list[number] = fresh;
}

void blank_channel(int number) {
  if (is_blank_channel(channel_list[number])) return;
  if (!confirmation_panel(8, "Blank Channel?")) return;
  char row[channel_row_size];
  make_blank_channel(row, number);
  replace_channel(number, row);
  is_saved = 0;
}

int is_blank_channel_list() {
  for (char* row : channel_list)
    if (!is_blank_channel(row)) return 0;
  return 1;
}
