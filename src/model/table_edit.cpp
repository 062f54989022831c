// Range edits of the channel table. Each row is rebuilt under its new number by the row format's
// own rules, so a moved row is the row the edit panel would have made at that place.
#include "model/table_edit.h"

#include <cstdio>
#include <cstring>

#include "model/channel.h"
#include "model/settings.h"
#include "stdpanel/panels.h"

namespace {

namespace table_edit_messages {
constexpr const char* insert_refused = "Cannot Insert: Channel 199 Is Not Blank";
}  // namespace table_edit_messages

// Puts `row` at `number` under that number; 1 when the table changed.
int place_channel(int number, const char* row) {
  char placed[channel_row_size];
  if (is_blank_channel(row)) {
    make_blank_channel(placed, number);
  } else {
    std::memcpy(placed, row, channel_row_length);
    placed[channel_row_length] = '\0';
    char digits[4];
    std::snprintf(digits, sizeof digits, "%3.3d", number);
    std::memcpy(placed + 2, digits, 3);
  }
  if (std::memcmp(placed, channel_list[number], channel_row_length) == 0) return 0;
  replace_channel(number, placed);
  return 1;
}

int place_blank(int number) {
  char blank[channel_row_size];
  make_blank_channel(blank, number);
  return place_channel(number, blank);
}

void note_change(int changed) {
  if (changed) is_saved = 0;
}

}  // namespace

int blank_channels(int first, int last) {
  int changed = 0;
  for (int n = first; n <= last; ++n) changed |= place_blank(n);
  note_change(changed);
  return changed;
}

int insert_channel(int number) {
  if (!is_blank_channel(channel_list[channel_count - 1])) {
    error_panel(table_edit_messages::insert_refused);
    return 0;
  }
  int changed = 0;
  for (int n = channel_count - 2; n >= number; --n) changed |= place_channel(n + 1, channel_list[n]);
  changed |= place_blank(number);
  note_change(changed);
  return 1;
}

void delete_channels(int first, int last) {
  const int removed = last - first + 1;
  int changed = 0;
  for (int n = first; n + removed < channel_count; ++n)
    changed |= place_channel(n, channel_list[n + removed]);
  for (int n = channel_count - removed; n < channel_count; ++n) changed |= place_blank(n);
  note_change(changed);
}

int move_channels(int first, int last, int by) {
  if ((by < 0 && first == 0) || (by > 0 && last == channel_count - 1)) return 0;
  int changed = 0;
  if (by < 0) {
    const std::string passed = channel_list[first - 1];
    for (int n = first; n <= last; ++n) changed |= place_channel(n - 1, channel_list[n]);
    changed |= place_channel(last, passed.c_str());
  } else {
    const std::string passed = channel_list[last + 1];
    for (int n = last; n >= first; --n) changed |= place_channel(n + 1, channel_list[n]);
    changed |= place_channel(first, passed.c_str());
  }
  note_change(changed);
  return 1;
}

void put_channels(int number, const std::vector<std::string>& rows) {
  int changed = 0;
  for (size_t i = 0; i < rows.size(); ++i)
    changed |= place_channel(number + int(i), rows[i].c_str());
  note_change(changed);
}
