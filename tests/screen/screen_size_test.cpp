// The screen at the terminal's size: the main screen's layout at sizes from 80 x 24 to beyond the
// largest, panels centred and whole at each, and sessions resized at random points that end at
// the main window with every change kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/startup.h"
#include "harness.h"
#include "help/mischelp.h"
#include "model/channel.h"
#include "model/settings.h"
#include "platform/keys.h"
#include "platform/progdir.h"
#include "shots.h"
#include "temp_dir.h"
#include "ui/tcua.h"

namespace fs = std::filesystem;

namespace {

struct program_run {
  std::vector<screen_shot> shots;  // the screen at every key read
  std::vector<std::string> table;
  size_t keys_left = 0;
  int select = 0;  // channel_select at the end
};

// Runs the whole program on golden.rmp in a terminal of rows x cols, with the keys the script
// queues (which end it).
program_run run_sized(int rows, int cols, const std::function<void(headless_backend&)>& script) {
  temp_dir tmp{"rmp-size"};
  fs::path old_cwd = fs::current_path();
  fs::current_path(tmp.path);
  fs::copy(fs::path(RMP_SOURCE_DIR) / "data", tmp.path / "prog");
  fs::copy_file(fs::path(RMP_SOURCE_DIR) / "tests" / "fixtures" / "golden.rmp",
                tmp.path / "golden.rmp");
  program_dir = (tmp.path / "prog").string() + "/";
  std::snprintf(help_file, sizeof help_file, "%s", default_dir("TARVOS.HLP"));
  headless_session session;
  recording_backend terminal;
  terminal.rows = rows;
  terminal.cols = cols;
  set_screen_backend(&terminal);
  init_tcua(2, 0);
  exploding_boxes = 0;
  new_channel_list();
  reset_radio_settings();
  channel_start = channel_select = 1;
  script(terminal);
  run_program("golden.rmp");
  program_run r{terminal.shots, channel_rows(), terminal.keys.size(), channel_select};
  set_screen_backend(&session.backend);
  fs::current_path(old_cwd);
  return r;
}

// The layout rule's shifts, written out: a centred edge moves by half the growth, rounded down.
int half(int growth) { return growth >= 0 ? growth / 2 : -((1 - growth) / 2); }

struct size_case {
  int rows, cols;
};
const size_case sizes[] = {{24, 80},  {25, 80},  {25, 81},   {30, 100},
                           {43, 132}, {60, 200}, {100, 300}, {150, 400}};

bool menu_colours(uint8_t a) {
  return a == color_data.menu_text_color || a == color_data.menu_bold_color;
}

// The main screen as the rule lays it out at the shot's size, with channels from `start` shown.
void expect_main_layout(const screen_shot& s, int start) {
  const int dy = s.rows - design_rows, dx = s.cols - design_cols;
  // Every cell drawn: the harness starts from a screen of zero cells.
  for (int i = 0; i < s.rows * s.cols; ++i)
    ASSERT_FALSE(s[size_t(i)].ch == 0 && s[size_t(i)].attr == 0) << "cell " << i / s.cols << ","
                                                                   << i % s.cols << " not drawn";
  // Menu bar and key line span the width.
  EXPECT_EQ(s.text(0, 0, 16), "  File  Radio  O");
  EXPECT_EQ(s.text(s.rows - 1, 0, 8), " F1 Help");
  for (int c = 0; c < s.cols; ++c) {
    ASSERT_TRUE(menu_colours(s.attr(0, c))) << "menu bar, column " << c;
    ASSERT_TRUE(menu_colours(s.attr(s.rows - 1, c))) << "key line, column " << c;
  }
  // The main window grows with the height: 9 rows at 25, one more for each row more.
  const int list_rows = 9 + dy;
  EXPECT_EQ(s[size_t(1 * s.cols + 1)].ch, 0xDA);
  EXPECT_EQ(s[size_t((3 + list_rows) * s.cols + 1)].ch, 0xD4) << "the window's bottom";
  for (int i = 0; i < list_rows; ++i) {
    char number[8];
    std::snprintf(number, sizeof number, "%03d", start - 1 + i);
    ASSERT_EQ(s.text(3 + i, 5, 3), number) << "list row " << i;
  }
  EXPECT_EQ(s.text(3 + list_rows, 5, 3), "\xCD\xCD\xCD");
  // The title box stays above the key line, centred across; the STATUS box against the right.
  EXPECT_EQ(s[size_t((15 + dy) * s.cols + 17 + half(dx))].ch, 0xC9);
  EXPECT_EQ(s[size_t((22 + dy) * s.cols + 60 + half(dx))].ch, 0xBC);
  EXPECT_EQ(s.text(16 + dy, 26 + half(dx), 26), "EEPROM Programmer Software");
  EXPECT_EQ(s[size_t(5 * s.cols + 55 + dx)].ch, 0xDA);
  EXPECT_EQ(s[size_t(5 * s.cols + 78 + dx)].ch, 0xBF);
  EXPECT_EQ(s.text(6, 56 + dx, 14), "Printer Port: ");
}

TEST(ScreenSize, TheMainScreenFollowsTheRuleAtEverySize) {
  for (const size_case& z : sizes) {
    SCOPED_TRACE(std::to_string(z.cols) + " x " + std::to_string(z.rows));
    program_run r = run_sized(z.rows, z.cols, [](headless_backend& k) {
      k.keys.push_back(keys::alt_x);
    });
    ASSERT_EQ(r.keys_left, 0u);
    ASSERT_FALSE(r.shots.empty());
    const screen_shot& s = r.shots[0];
    // Larger terminals get the largest screen; the writer keeps the margin.
    EXPECT_EQ(s.rows, std::min(z.rows, most_rows));
    EXPECT_EQ(s.cols, std::min(z.cols, most_cols));
    expect_main_layout(s, 1);
  }
}

// Where the anchor text of a panel stands in the first shot that shows it.
struct found {
  int row = -1, col = -1;
  const screen_shot* shot = nullptr;
};
found find_text(const program_run& r, const std::string& text) {
  for (const screen_shot& s : r.shots)
    for (int row = 0; row < s.rows; ++row) {
      size_t at = s.text(row, 0, s.cols).find(text);
      if (at != std::string::npos) return {row, int(at), &s};
    }
  return {};
}

TEST(ScreenSize, PanelsOpenCentredAndWholeAtEverySize) {
  struct panel_case {
    const char* what;
    std::vector<uint16_t> keys;  // open it, and leave it and the program
    std::string anchor;          // a text of the panel
    bool centred;                // else it keeps its place at the top left
  };
  const panel_case panels[] = {
      {"channel edit panel", {keys::enter, keys::esc, keys::alt_x}, "Channel Number: 000", true},
      {"file prompt", {keys::f3, keys::esc, keys::alt_x}, "Directories", true},
      {"confirmation", {keys::del, keys::esc, keys::alt_x}, "Blank Channel?", true},
      {"settings panel", {keys::alt_o, keys::enter, keys::esc, keys::alt_x}, "Printer Port 1 (LPT1)", true},
      {"DTMF panel", {keys::alt_o, keys::alt_d, keys::esc, keys::alt_x}, "d-1 ANI Timing:",
       true},
      {"File menu", {keys::alt_f, keys::esc, keys::alt_x}, "Save as", false},
  };
  for (const panel_case& p : panels) {
    SCOPED_TRACE(p.what);
    auto script = [&p](headless_backend& k) {
      for (uint16_t key : p.keys) k.keys.push_back(key);
    };
    const found at_design = find_text(run_sized(design_rows, design_cols, script), p.anchor);
    ASSERT_GE(at_design.row, 0) << "not shown at 80 x 25";
    for (const size_case& z : sizes) {
      SCOPED_TRACE(std::to_string(z.cols) + " x " + std::to_string(z.rows));
      program_run r = run_sized(z.rows, z.cols, script);
      ASSERT_EQ(r.keys_left, 0u);
      const found at = find_text(r, p.anchor);
      ASSERT_GE(at.row, 0);
      const screen_shot& s = *at.shot;
      const int dy = s.rows - design_rows, dx = s.cols - design_cols;
      EXPECT_EQ(at.row, at_design.row + (p.centred ? half(dy) : 0));
      EXPECT_EQ(at.col, at_design.col + (p.centred ? half(dx) : 0));
      // Whole: nothing of it (frame or shadow) lies on the key line, which is the panel's own.
      for (int c = 0; c < s.cols; ++c)
        ASSERT_TRUE(menu_colours(s.attr(s.rows - 1, c))) << "key line, column " << c;
    }
  }
}

TEST(ScreenSize, TheHelpViewerFillsTheScreenAboveTheKeyLine) {
  for (const size_case& z : sizes) {
    SCOPED_TRACE(std::to_string(z.cols) + " x " + std::to_string(z.rows));
    program_run r = run_sized(z.rows, z.cols, [](headless_backend& k) {
      k.keys.push_back(keys::f1);
      k.keys.push_back(keys::esc);
      k.keys.push_back(keys::alt_x);
    });
    ASSERT_EQ(r.keys_left, 0u);
    const found done = find_text(r, "Done<ESC>");
    ASSERT_GE(done.row, 0);
    const screen_shot& s = *done.shot;
    EXPECT_EQ(done.row, s.rows - 2) << "the buttons on the frame's bottom";
    EXPECT_EQ(s[size_t(0)].ch, 0xDA);
    EXPECT_EQ(s[size_t((s.rows - 2) * s.cols + s.cols - 1)].ch, 0xBC);
    EXPECT_EQ(s.text(s.rows - 1, 0, 5), "1Help");
    // The frame's right side, or the page's scroll bar, runs down the screen's last column.
    for (int row = 1; row < s.rows - 2; ++row) {
      const uint8_t ch = s[size_t(row * s.cols + s.cols - 1)].ch;
      ASSERT_TRUE(ch == 0xBA || ch == 0x18 || ch == 0x19 || ch == 0xB0 || ch == 0xB2)
          << "row " << row << ": " << int(ch);
    }
  }
}

// A click on the 30th row of a tall list edits that channel; the wheel turns it three rows.
TEST(ScreenSize, TheMouseFollowsTheTallList) {
  program_run r = run_sized(60, 200, [](headless_backend& k) {
    k.push_mouse(mouse_press(3 + 29, 10, false));
    k.push_mouse(mouse_release(3 + 29, 10));
    k.push_mouse(mouse_press(3 + 29, 10, true));
    k.push_mouse(mouse_release(3 + 29, 10));
    k.keys.push_back(keys::esc);
    k.push_mouse(mouse_wheel(20, 10, true));
    k.keys.push_back(keys::alt_x);
  });
  ASSERT_EQ(r.keys_left, 0u);
  EXPECT_GE(find_text(r, "Channel Number: 029").row, 0);
  EXPECT_EQ(r.select, 30 + 3) << "channel 032 selected";
}

// A window open when the terminal takes a new size is laid out anew at once: the screen is the one
// the same window shows when it is opened at that size.
TEST(ScreenSize, AWindowOpenAtAResizeLooksAsIfOpenedAtTheNewSize) {
  const struct {
    const char* name;
    std::vector<uint16_t> open;
  } windows[] = {
      {"the menu bar", {keys::f10}},
      {"a pull-down menu", {keys::alt_o}},
      {"a settings panel", {keys::alt_o, keys::down, keys::enter}},
      {"the channel panel", {keys::enter}},
      {"a confirmation", {keys::del}},
      {"an error over the channel panel", {keys::enter, '1', keys::enter}},
      {"the file prompt", {keys::f3}},
      {"help", {keys::f1}},
      {"help's search over help", {keys::f1, keys::f6}},
      {"the DTMF panel", {keys::alt_o, keys::down, keys::down, keys::down, keys::enter}},
      {"an error over the file prompt",
       {keys::f3, ascii_key('x'), ascii_key('.'), ascii_key('r'), keys::enter}},
      {"the user's functions, a field of their own",
       {keys::alt_o, keys::down, keys::down, keys::down, keys::down, keys::enter, keys::tab}},
  };
  const size_case to[] = {{30, 100}, {24, 80}, {60, 200}, {26, 81}};
  for (const auto& w : windows) {
    for (const size_case& z : to) {
      SCOPED_TRACE(std::string(w.name) + " at " + std::to_string(z.cols) + " x " +
                   std::to_string(z.rows));
      const program_run resized = run_sized(25, 80, [&](headless_backend& k) {
        for (uint16_t key : w.open) k.keys.push_back(key);
        k.push_resize(z.rows, z.cols);
        for (int i = 0; i < 6; ++i) k.keys.push_back(keys::esc);
        k.keys.push_back(keys::alt_x);
      });
      const program_run opened = run_sized(z.rows, z.cols, [&](headless_backend& k) {
        for (uint16_t key : w.open) k.keys.push_back(key);
        for (int i = 0; i < 6; ++i) k.keys.push_back(keys::esc);
        k.keys.push_back(keys::alt_x);
      });
      const size_t n = w.open.size();
      ASSERT_GT(resized.shots.size(), n + 1);
      ASSERT_GT(opened.shots.size(), n);
      const screen_shot& a = resized.shots[n + 1];  // the first key read after the resize
      const screen_shot& b = opened.shots[n];
      ASSERT_EQ(a.rows, b.rows);
      ASSERT_EQ(a.cols, b.cols);
      // Each run has a directory of its own, which the file prompt names with the free space.
      auto row_text = [](const screen_shot& s, int r) {
        std::string t = s.text(r, 0, s.cols);
        for (size_t at = t.find("K\xCD"); at != std::string::npos; at = t.find("K\xCD", at + 1))
          for (size_t d = at; d > 0 && t[d - 1] >= '0' && t[d - 1] <= '9'; --d) t[d - 1] = '9';
        for (size_t at = t.find("rmp-size-"); at != std::string::npos;
             at = t.find("rmp-size-", at + 1))
          t.replace(at + 9, std::min<size_t>(6, t.size() - at - 9), "XXXXXX");
        return t;
      };
      for (int r = 0; r < a.rows; ++r) {
        ASSERT_EQ(row_text(a, r), row_text(b, r)) << "row " << r;
        for (int c = 0; c < a.cols; ++c)
          ASSERT_EQ(a.attr(r, c), b.attr(r, c)) << "row " << r << ", column " << c;
      }
      EXPECT_EQ(a.cursor.row, b.cursor.row);
      EXPECT_EQ(a.cursor.col, b.cursor.col);
      // Closed again, the main window is laid out for the new size, with nothing left over.
      const screen_shot& closed_a = resized.shots.back();
      const screen_shot& closed_b = opened.shots.back();
      for (int r = 0; r < closed_a.rows; ++r)
        ASSERT_EQ(closed_a.text(r, 0, closed_a.cols), closed_b.text(r, 0, closed_b.cols))
            << "after closing, row " << r;
    }
  }
}

// Sessions with random resizes (some below the least size) at random points, with panels, menus
// and help open: no change is lost and each ends at the main window laid out for its last size.
TEST(ScreenSize, ResizedAtRandomPointsNothingIsLostAndTheLayoutIsRight) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    // Moves that do not depend on the list's height, changes, and things that open and close.
    const std::vector<std::vector<uint16_t>> steps = {
        {keys::down},  {keys::down, keys::down}, {keys::up},
        {keys::del, 'y'},                               // blank the selected channel, after asking
        {keys::enter, keys::esc},                       // the channel panel, cancelled
        {keys::enter, keys::enter},                     // the channel panel, OK without a change
        {keys::f10, keys::esc, keys::esc},              // the menu bar
        {keys::alt_o, keys::down, keys::enter, keys::esc},  // a settings panel
        {keys::f1, keys::esc},                          // help
        {keys::f3, keys::esc},                          // the file prompt
        {keys::ins},                                    // a blank channel inserted
    };
    std::vector<uint16_t> plan;
    std::vector<std::pair<size_t, std::pair<int, int>>> resizes;  // before key n, the size
    for (int n = 0; n < 40; ++n) {
      const auto& s = steps[rng() % steps.size()];
      for (uint16_t k : s) {
        if (rng() % 3 == 0) {
          const bool below = rng() % 6 == 0;
          const int rows = below ? int(rng() % 24) : 24 + int(rng() % 90);
          const int cols = below ? 40 + int(rng() % 40) : 80 + int(rng() % 250);
          resizes.push_back({plan.size(), {rows, cols}});
        }
        plan.push_back(k == 'y' ? uint16_t(0x1579) : k);
      }
    }
    auto with_resizes = [&](headless_backend& k) {
      size_t next = 0;
      for (size_t i = 0; i < plan.size(); ++i) {
        while (next < resizes.size() && resizes[next].first == i) {
          k.push_resize(resizes[next].second.first, resizes[next].second.second);
          ++next;
        }
        k.keys.push_back(plan[i]);
      }
      k.keys.push_back(keys::alt_x);
      k.keys.push_back(0x1579);  // Yes to the unsaved question
    };
    auto without = [&](headless_backend& k) {
      for (uint16_t key : plan) k.keys.push_back(key);
      k.keys.push_back(keys::alt_x);
      k.keys.push_back(0x1579);
    };
    const program_run plain = run_sized(25, 80, without);
    const program_run resized = run_sized(25, 80, with_resizes);
    // The Yes is left when nothing was changed, so nothing was asked.
    ASSERT_LE(resized.keys_left, 1u);
    ASSERT_EQ(resized.keys_left, plain.keys_left);
    EXPECT_EQ(resized.table, plain.table) << "a change was lost or made twice";

    // The shot at Alt-X is the main window at the last size the terminal had at or above the
    // least (the screen keeps its size while the notice shows).
    int rows = 25, cols = 80;
    for (const auto& [at, size] : resizes)
      if (size.first >= least_rows && size.second >= least_cols)
        rows = std::min(size.first, most_rows), cols = std::min(size.second, most_cols);
    const found main = find_text(resized, "Channel \xB3 Frequency");
    ASSERT_GE(main.row, 0);
    // The shot before the question, Alt-X's read.
    const screen_shot& last = resized.shots[resized.shots.size() - (resized.keys_left ? 1 : 2)];
    ASSERT_EQ(last.rows, rows);
    ASSERT_EQ(last.cols, cols);
    int start = std::atoi(last.text(3, 5, 3).c_str()) + 1;
    expect_main_layout(last, start);
  }
}

}  // namespace
