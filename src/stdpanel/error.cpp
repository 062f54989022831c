#include <cstdio>
#include <new>
#include <string>

#include "platform/clock.h"
#include "stdpanel/panels.h"
#include "ui/mouse.h"
#include "ui/window.h"

namespace {
const char* const library_name = "Standard Panel Library";
constexpr int widest = 68;     // longest message shown; longer ones are cut
constexpr int narrowest = 29;  // room for "<Press ANY key to continue>"
message_route route = nullptr;
}  // namespace

void set_message_route(message_route r) { route = r; }

namespace {
// The error panel's window, under `title`: an error and an instruction look and close alike.
void message_panel(const char* title, const char* message) {

  std::string copy;
  try {
    copy = message;
  } catch (const std::bad_alloc&) {
    tcua_assertfail(library_name, "ERROR", __LINE__);
  }
  const unsigned cursor = my_getcursor();
  my_setcursor(0x2000);

  int n = int(copy.size());
  if (n < narrowest) n = narrowest;
  if (n > widest) {
    n = widest;
    copy.resize(widest);
  }
  const int x = (80 - (n + 2)) / 2;
  const uint8_t attr = color_data.error_color;
  window_handle* w = create_window(9, x, 4, n + 2, attr, attr, attr, title, 1, 3,
                                   exploding_boxes ? 2 : 1, 0, 1, layout_centred);
  // Messages may carry file names, so they are drawn as they are, without hot-key markup.
  put_part_text(w->y + 1, w->x + 1, copy.c_str(), int(copy.size()), attr, ' ');
  if (beep_errors) {
    sound(100);
    delay_ms(250);
    nosound();
  }
  center_text(w->y + 2, w->x + 1, n + 1, "<Press ANY key to continue>", attr, attr);

  // A click closes it as a key does; the release and the wheel do not.
  my_getch_any();
  remove_window(w);
  my_setcursor(cursor);
}

// The recorder and the command line's route take every message, whatever its panel.
bool message_taken(const char* message) {
  if (panel_recorder* rec = get_panel_recorder()) {
    rec->errors.emplace_back(message);
    if (rec->answer_only) return true;
  }
  if (route) {
    route(message);
    return true;
  }
  return false;
}
}  // namespace

void error_panel(const char* message) {
  if (!message_taken(message)) message_panel("ERROR", message);
}

void instruction_panel(const char* message) {
  if (panel_recorder* rec = get_panel_recorder()) rec->instructions.emplace_back(message);
  if (!message_taken(message)) message_panel("ACTION NEEDED", message);
}

void diagnostic_error(const char* format, int value) {
  // The buffer bounds the message: a longer one is cut rather than written past its end.
  char text[80];
  std::snprintf(text, sizeof text, format, value);
  error_panel(text);
}
