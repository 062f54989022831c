// Time per key of a long scripted session through the whole program on the headless backend:
// list movement, the menus, the channel edit panel and the settings panels, over and over, by
// keys and by mouse (the wheel and clicks on the list, a double click that opens a channel and a
// click on Cancel, a click on the menu bar and one beside it). The time of a key or mouse event
// is what the program spends between reading it and asking for the next one. Prints the median,
// the 90th and 99th percentiles and the worst, for keys and for mouse events apart.
//
//   session_bench [ROUNDS]     (default 400 rounds of the script)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/startup.h"
#include "files/filecmd.h"
#include "help/help.h"
#include "menus/menu_commands.h"
#include "model/channel.h"
#include "model/settings.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/progdir.h"
#include "radio/commands.h"
#include "platform/keys.h"
#include "ui/tcua.h"
#include "ui/window.h"

namespace {
using clock_type = std::chrono::steady_clock;

std::vector<key_code> one_round() {
  std::vector<key_code> k;
  auto add = [&](std::initializer_list<key_code> ks) { k.insert(k.end(), ks); };
  for (int i = 0; i < 20; ++i) add({keys::down});
  add({keys::pgdn, keys::pgdn, keys::end, keys::home});
  for (int i = 0; i < 10; ++i) add({keys::up});
  add({keys::f10, keys::right, keys::right, keys::left, keys::down, keys::down, keys::esc,
       keys::esc});
  add({keys::alt_o, ascii_key('u'), keys::tab, keys::tab, keys::down, keys::tab, keys::esc});
  add({keys::alt_o, ascii_key('d'), keys::tab, keys::tab, keys::tab, keys::esc});
  add({keys::alt_o, ascii_key('l'), keys::down, keys::esc});
  add({keys::enter, keys::tab, keys::down, keys::tab, keys::esc});
  add({keys::alt_f, keys::down, keys::down, keys::esc});
  return k;
}

// The mouse half of a round, on the main window's list (rows 3 to 11, text from column 3).
void add_mouse_round(headless_backend& b) {
  b.push_mouse(mouse_wheel(6, 20, true));
  b.push_mouse(mouse_wheel(6, 20, true));
  b.push_mouse(mouse_wheel(6, 20, false));
  b.push_mouse(mouse_press(7, 10));
  b.push_mouse(mouse_release(7, 10));
  b.push_mouse(mouse_press(8, 10));
  b.push_mouse(mouse_release(8, 10));
  b.push_mouse(mouse_press(8, 10, true));  // opens the channel
  b.push_mouse(mouse_release(8, 10));
  b.push_mouse(mouse_press(18, 52));       // Cancel
  b.push_mouse(mouse_release(18, 52));
  b.push_mouse(mouse_press(0, 16));        // Options
  b.push_mouse(mouse_release(0, 16));
  b.push_mouse(mouse_press(20, 70));       // beside the menu: closes it
  b.push_mouse(mouse_release(20, 70));
}

struct timing_backend : headless_backend {
  std::vector<double> per_key_us, per_event_us;
  clock_type::time_point last{};
  bool started = false;
  bool last_was_mouse = false;  // the time being measured belongs to a mouse event
  uint16_t get_key() override {
    auto now = clock_type::now();
    if (started)
      (last_was_mouse ? per_event_us : per_key_us)
          .push_back(std::chrono::duration<double, std::micro>(now - last).count());
    started = true;
    uint16_t k = headless_backend::get_key();
    last_was_mouse = k == keys::mouse;
    last = clock_type::now();
    return k;
  }
};

struct figures {
  double median, p90, p99, worst;
};
figures figures_of(std::vector<double> v) {
  if (v.empty()) return {0, 0, 0, 0};
  std::sort(v.begin(), v.end());
  auto pct = [&](double p) { return v[size_t(p * double(v.size() - 1))]; };
  return {pct(0.5), pct(0.9), pct(0.99), v.back()};
}
}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 400;
  timing_backend b;
  std::vector<key_code> round = one_round();
  for (int r = 0; r < rounds; ++r) {
    b.keys.insert(b.keys.end(), round.begin(), round.end());
    add_mouse_round(b);
  }
  b.keys.push_back(keys::alt_x);
  b.keys.push_back(keys::alt_y);
  set_screen_backend(&b);
  set_virtual_clock(true);
  program_dir = "/nonexistent/";
  init_tcua(2, 0);
  exploding_boxes = 0;
  new_channel_list();
  reset_radio_settings();
  // Some rows to draw.
  for (int i = 0; i < channel_count; i += 3) {
    char row[channel_row_size];
    merge_channel(row, i, "145.5000", 1, " 00.0000", 1, 1, 1);
    replace_channel(i, row);
  }
  is_saved = 1;
  auto t0 = clock_type::now();
  try {
    run_program(nullptr);
  } catch (const script_exhausted&) {
    std::fprintf(stderr, "session_bench: the script ran out before the program ended\n");
    return 1;
  }
  double total_ms = std::chrono::duration<double, std::milli>(clock_type::now() - t0).count();
  const figures k = figures_of(b.per_key_us), m = figures_of(b.per_event_us);
  std::printf("session of %zu keys and %zu mouse events (%d rounds of list moves, menus, the "
              "channel panel and three settings panels, by keys and by mouse): %.1f ms in all\n",
              b.per_key_us.size() + 1, b.per_event_us.size(), rounds, total_ms);
  std::printf("time per key:         median %.1f us, p90 %.1f us, p99 %.1f us, worst %.1f us\n",
              k.median, k.p90, k.p99, k.worst);
  std::printf("time per mouse event: median %.1f us, p90 %.1f us, p99 %.1f us, worst %.1f us\n",
              m.median, m.p90, m.p99, m.worst);
  return 0;
}
