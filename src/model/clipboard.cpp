#include "model/clipboard.h"

#include <string>
#include <vector>

#include "model/channel.h"
#include "model/table_edit.h"
#include "stdpanel/panels.h"

namespace {
namespace clipboard_messages {
constexpr const char* paste_refused = "Cannot Paste: It Would Run Past Channel 199";
}  // namespace clipboard_messages

std::vector<std::string> clipboard;  // whole rows, numbers and all
}  // namespace

void copy_channels(int first, int last) {
  clipboard.assign(channel_list + first, channel_list + last + 1);
}

int clipboard_size() { return int(clipboard.size()); }

int paste_channels(int number) {
  if (clipboard.empty()) return 0;
  if (number + clipboard_size() > channel_count) {
    error_panel(clipboard_messages::paste_refused);
    return 0;
  }
  put_channels(number, clipboard);
  return 1;
}

void clear_clipboard() { clipboard.clear(); }
