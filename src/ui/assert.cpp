// The fatal report: an allocation (or another step that must not fail) failed somewhere in the
// program. It shows what failed, beeps, and stops.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "platform/clock.h"
#include "platform/video.h"
#include "ui/mouse.h"
#include "ui/window.h"

namespace {
// Module names are shown as the reporting unit's own name: lower case, no directory.
std::string module_name(const char* module) {
  std::string m = module ? module : "";
  size_t cut = m.find_last_of("\\/");
  if (cut != std::string::npos) m.erase(0, cut + 1);
  for (char& c : m) c = char(std::tolower(static_cast<unsigned char>(c)));
  return m;
}

// Keeps the report on the screen until a key is pressed, then ends the run with a failure status;
// the platform's exit path gives the user's terminal back.
[[noreturn]] void default_stop() {
  if (screen) my_getch_any();
  std::exit(1);
}
}  // namespace

void (*tcua_fatal_stop)() = default_stop;

// The report's own records stay reachable for as long as the report is shown, which is to the end.
static dialog_handle* report_dialog = nullptr;

void tcua_assertfail(const char* library, const char* module, int line) {
  std::string name = module_name(module);
  if (screen) {
    std::free(tcua_assertfail_heapspace);
    tcua_assertfail_heapspace = nullptr;
    if (report_dialog) {  // a test may have seen a report before
      remove_window(report_dialog->win);
      delete report_dialog;
    }
    report_dialog = new (std::nothrow) dialog_handle{};
    window_handle* w = create_window(8, 19, 7, 40, color_data.menu_border_color,
                                     color_data.menu_highlight_color, color_data.menu_text_color,
                                     "SYSTEM MESSAGE", 1, 3, exploding_boxes ? 2 : 1, 1, 1,
                                     layout_centred);
    if (report_dialog) report_dialog->win = w;
    char text[160];
    center_text(w->y + 1, w->x + 1, 38, "Unrecoverable Error", color_data.menu_text_color,
                color_data.menu_bold_color);
    std::snprintf(text, sizeof text, "\"%s Assertion Failed\"", library);
    center_text(w->y + 2, w->x + 1, 38, text, color_data.menu_text_color,
                color_data.menu_bold_color);
    std::snprintf(text, sizeof text, "Module: %s, Line: %d", name.c_str(), line);
    center_text(w->y + 4, w->x + 1, 38, text, color_data.menu_text_color,
                color_data.menu_bold_color);
  } else {
    platform_console_restore();
    std::printf("Unrecoverable Error: \"%s Assertion Failed\"\n", library);
    std::printf("                     Module: %s, Line: %d\n", name.c_str(), line);
    std::fflush(stdout);
  }
  my_setcursor(0x2000);
  if (beep_errors)
    for (int i = 0; i < 4; ++i) {
      sound(1000);
      delay_ms(100);
      nosound();
      delay_ms(100);
    }
  platform_present();
  tcua_fatal_stop();
  std::exit(1);  // a stop hook that returns still ends the program
}
