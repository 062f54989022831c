// Soak: a long run of random keys through the whole program on the headless backend, with the
// simulated radio (faults injected now and then) and the virtual clock. Nothing may crash, every
// run must come back to the main screen and leave cleanly, the library's state must be
// consistent afterwards, and memory must stay bounded.
//
// RMP_SOAK_KEYS sets the keys per seed (default 50 000; four seeds).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

#include "app/startup.h"
#include "files/filecmd.h"
#include "harness.h"
#include "temp_dir.h"
#include "help/help.h"
#include "help/mischelp.h"
#include "menus/menu_commands.h"
#include "model/channel.h"
#include "model/settings.h"
#include "platform/fileio.h"
#include "platform/port.h"
#include "platform/progdir.h"
#include "radio/commands.h"
#include "sim/sim.h"
#include "stdpanel/help_hook.h"
#include "stdpanel/panels.h"
#include "ui/help_hook.h"
#include "platform/keys.h"
#include "platform/mouse.h"
#include "ui/window.h"

namespace fs = std::filesystem;

namespace {
// Keys a user of this program presses: every key the program acts on, letters, digits, the
// characters of frequencies and dial strings, and Esc more often than the rest so that runs climb
// back out of nested panels.
std::vector<key_code> key_pool() {
  std::vector<key_code> k = {
      keys::enter, keys::keypad_enter, keys::tab, keys::shift_tab, keys::space, keys::backspace,
      keys::ctrl_backspace, keys::f1, keys::f2, keys::f3, keys::f6, keys::f7, keys::f10,
      keys::up, keys::down, keys::left, keys::right, keys::home, keys::end, keys::pgup,
      keys::pgdn, keys::grey_up, keys::grey_down, keys::grey_left, keys::grey_right,
      keys::grey_home, keys::grey_end, keys::grey_pgup, keys::grey_pgdn, keys::ins, keys::del,
      keys::keypad_ins, keys::keypad_del, keys::alt_f, keys::alt_r, keys::alt_o, keys::alt_h,
      keys::alt_c, keys::alt_t, keys::alt_n, keys::alt_y, keys::alt_1, keys::alt_2, keys::alt_3,
      keys::alt_d, keys::alt_m, keys::alt_s, keys::alt_a, keys::alt_e, keys::alt_i,
      keys::alt_p, keys::alt_l, keys::alt_g, keys::alt_b,
      // The list's editing keys.
      keys::shift_up, keys::shift_down, keys::shift_home, keys::shift_end, keys::shift_pgup,
      keys::shift_pgdn, keys::ctrl_c, keys::ctrl_x, keys::ctrl_v, keys::ctrl_del, keys::alt_up,
      keys::alt_down, keys::ctrl_z, keys::ctrl_y, keys::grey_ins,
  };
  for (char c : std::string("0123456789.+-* #ABCDabcdefxyzNnYyRrWwIiSsOoHhFf/~"))
    k.push_back(ascii_key(c));
  for (int i = 0; i < 12; ++i) k.push_back(keys::esc);
  return k;
}

struct soak_backend : headless_backend {
  std::mt19937 rng;
  std::vector<key_code> pool = key_pool();
  long budget;          // random keys left
  long drained = 0;     // keys spent getting out after the budget ran out
  long total = 0;       // keys handed out
  long faults = 0;      // radio faults armed
  bool draining = false;
  bool with_mouse = false;  // one hand-out in four is a mouse event
  long mouse_events = 0;    // mouse events handed out

  soak_backend(unsigned seed, long keys) : rng(seed), budget(keys) {}

  // A mouse event anywhere on the screen and now and then off it: presses (some of them the
  // second of a double click, some with the right button), releases, drags and wheel turns.
  uint16_t random_mouse() {
    mouse_event e;
    const bool off = rng() % 50 == 0;
    e.row = off ? int(rng() % 1000) - 100 : int(rng() % 25);
    e.col = off ? int(rng() % 1000) - 100 : int(rng() % 80);
    switch (rng() % 10) {
      case 0: e.action = mouse_action::wheel_up; break;
      case 1: e.action = mouse_action::wheel_down; break;
      case 2: case 3: e.action = mouse_action::release; e.button = mouse_button::left; break;
      case 4: e.action = mouse_action::drag; e.button = mouse_button::left; break;
      case 5: e.action = mouse_action::press; e.button = mouse_button::right; break;
      default:
        e.action = mouse_action::press;
        e.button = mouse_button::left;
        e.double_click = rng() % 3 == 0;
    }
    platform_set_mouse_event(e);
    ++mouse_events;
    return keys::mouse;
  }

  void arm_radio_fault() {
    sim_radio* r = sim_instance();
    if (!r) return;
    r->chip.nack_at_byte = r->chip.mismatch_at_write = r->chip.power_lost_at_byte = -1;
    r->radio_present = true;
    switch (rng() % 6) {
      case 0: r->chip.nack_at_byte = long(rng() % 400); break;
      case 1: r->chip.mismatch_at_write = long(rng() % 300); break;
      case 2: r->chip.power_lost_at_byte = long(rng() % 400); break;
      case 3: r->radio_present = false; break;
      default: return;  // a clean command now and then
    }
    ++faults;
  }

  uint16_t get_key() override {
    ++total;
    if (budget > 0) {
      --budget;
      if (total % 997 == 0) arm_radio_fault();
      if (with_mouse && rng() % 4 == 0) return random_mouse();
      return pool[rng() % pool.size()];
    }
    // Out of keys: leave every panel, then the program, saying Yes to the unsaved question.
    draining = true;
    if (++drained > 20000) throw script_exhausted();
    static const key_code out[] = {keys::esc, keys::esc, keys::esc, keys::esc, keys::alt_x,
                                   keys::alt_y};
    return out[drained % 6];
  }
  uint16_t poll_key() override { return 0; }
};

long peak_rss_kb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

struct soak_fixture : testing::Test {
  temp_dir tmp{"rmp-soak"};
  temp_state_home state;  // the backups of its Writes
  fs::path dir = tmp.path, old_cwd = fs::current_path();
  void SetUp() override {
    fs::current_path(dir);
    fs::copy(fs::path(RMP_SOURCE_DIR) / "data", dir / "prog");
    program_dir = (dir / "prog").string() + "/";
    std::snprintf(help_file, sizeof help_file, "%s", default_dir("TARVOS.HLP"));
    std::string error;
    ASSERT_TRUE(sim_open((dir / "radio.img").string(), error)) << error;
    menu_commands = {open_file, save_file, saveas_file, read_all, write_all, information,
                     help_system, nullptr};
    stdpanel_help = help_system;
    tcua_help = help_system;
  }
  void TearDown() override {
    sim_close();
    fs::current_path(old_cwd);
  }
};

// Runs the program on random input from each seed until the input runs out; the program must
// come back to the user's screen every time with the library at rest.
void soak(const std::vector<unsigned>& seeds, long keys_per_seed, bool with_mouse, long& all_keys,
          long& all_mouse, long& all_faults, long& runs) {
  for (unsigned seed : seeds) {
    headless_session s;
    soak_backend b(seed, keys_per_seed);
    b.with_mouse = with_mouse;
    set_screen_backend(&b);
    init_tcua(2, 0);
    exploding_boxes = 0;
    new_channel_list();
    reset_radio_settings();
    set_critical_error_handler(cerror_panel);
    while (!b.draining) {
      ASSERT_NO_THROW(run_program(nullptr)) << "seed " << seed << " stuck after " << b.total
                                            << " keys\n" << screen_dump();
      ++runs;
      ASSERT_EQ(dialog_level, 0) << "seed " << seed;
      ASSERT_EQ(critical_key_count, 0) << "seed " << seed;
    }
    all_keys += b.total;
    all_mouse += b.mouse_events;
    all_faults += b.faults;
    set_screen_backend(&s.backend);
  }
}

TEST_F(soak_fixture, RandomKeysAndMouseEventsThroughTheWholeProgram) {
  long keys_per_seed = 30000;
  if (const char* e = std::getenv("RMP_SOAK_KEYS")) keys_per_seed = std::atol(e);
  long all_keys = 0, all_mouse = 0, all_faults = 0, runs = 0;
  const unsigned long commands_before = sim_instance()->claims;
  soak({11u, 12u}, keys_per_seed, true, all_keys, all_mouse, all_faults, runs);
  const unsigned long radio_commands = sim_instance()->claims - commands_before;
  std::printf("soak with the mouse: %ld keys and mouse events (%ld of them mouse) in %ld runs, %lu "
              "radio commands\n",
              all_keys, all_mouse, runs, radio_commands);
  EXPECT_GT(all_mouse, all_keys / 8) << "too few mouse events to say anything";
  EXPECT_GT(radio_commands, 0u) << "the input never reached the radio";
}

TEST_F(soak_fixture, RandomKeysThroughTheWholeProgram) {
  long keys_per_seed = 50000;
  if (const char* e = std::getenv("RMP_SOAK_KEYS")) keys_per_seed = std::atol(e);
  long all_keys = 0, all_faults = 0, runs = 0;
  long rss_start = peak_rss_kb();
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    headless_session s;
    soak_backend b(seed, keys_per_seed);
    set_screen_backend(&b);
    init_tcua(2, 0);
    exploding_boxes = 0;
    new_channel_list();
    reset_radio_settings();
    set_critical_error_handler(cerror_panel);
    while (!b.draining) {
      ASSERT_NO_THROW(run_program(nullptr)) << "seed " << seed << " stuck after " << b.total
                                            << " keys\n" << screen_dump();
      ++runs;
      // Back on the user's screen with the library at rest.
      ASSERT_EQ(dialog_level, 0) << "seed " << seed;
      ASSERT_EQ(critical_key_count, 0) << "seed " << seed;
    }
    all_keys += b.total;
    all_faults += b.faults;
    set_screen_backend(&s.backend);
  }
  long rss_end = peak_rss_kb();
  unsigned long radio_commands = sim_instance()->claims;
  std::printf("soak: %ld keys in %ld runs of the program, %lu radio commands, %ld radio faults"
              " injected, peak RSS %ld KiB (%ld KiB at the start)\n",
              all_keys, runs, radio_commands, all_faults, rss_end, rss_start);
  EXPECT_GT(radio_commands, 0u) << "the keys never reached the radio";
#if defined(__SANITIZE_ADDRESS__)
  // The address checker holds freed memory back on purpose: its figure says nothing here.
#else
  EXPECT_LT(rss_end - rss_start, 64 * 1024) << "memory grew by more than 64 MiB";
#endif
}
}  // namespace
