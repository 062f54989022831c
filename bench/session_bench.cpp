// Time per key of a long scripted session through the whole program on the headless backend:
// list movement, the menus, the channel edit panel and the settings panels, over and over. The
// time of a key is what the program spends between reading it and asking for the next one.
// Prints the median, the 90th and 99th percentiles and the worst key.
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

struct timing_backend : headless_backend {
  std::vector<double> per_key_us;
  clock_type::time_point last{};
  bool started = false;
  uint16_t get_key() override {
    auto now = clock_type::now();
    if (started) per_key_us.push_back(std::chrono::duration<double, std::micro>(now - last).count());
    started = true;
    uint16_t k = headless_backend::get_key();
    last = clock_type::now();
    return k;
  }
};
}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 400;
  timing_backend b;
  std::vector<key_code> round = one_round();
  for (int r = 0; r < rounds; ++r) b.keys.insert(b.keys.end(), round.begin(), round.end());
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
  std::vector<double> v = b.per_key_us;
  std::sort(v.begin(), v.end());
  auto pct = [&](double p) { return v[size_t(p * double(v.size() - 1))]; };
  std::printf("session of %zu keys (%d rounds of list moves, menus, the channel panel and three "
              "settings panels): %.1f ms in all\n",
              v.size() + 1, rounds, total_ms);
  std::printf("time per key: median %.1f us, p90 %.1f us, p99 %.1f us, worst %.1f us\n", pct(0.5),
              pct(0.9), pct(0.99), v.back());
  return 0;
}
