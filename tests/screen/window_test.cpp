// Windows and dialogs: saved backgrounds and shadows, the growing boxes, nesting of cursors and
// critical key lists, dialog texts, the shared list services and the fatal report.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "harness.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "ui/list.h"
#include "ui/window.h"

namespace {
void fill_pattern() {
  for (int i = 0; i < 2000; ++i) video_buffer[i] = {uint8_t('a' + i % 26), uint8_t(i % 128)};
}

std::vector<screen_element> snapshot() { return {video_buffer, video_buffer + 2000}; }

bool same(const std::vector<screen_element>& a) {
  return std::memcmp(a.data(), video_buffer, screen_bytes()) == 0;
}

TEST(GetScreen, CutsOrRefuses) {
  headless_session s;
  struct {
    int row, col, h, w;
    bool null;
  } const cases[] = {{25, 0, 1, 1, true}, {0, 80, 1, 1, true}, {-1, 0, 2, 2, true},
                     {0, 0, 0, 5, true},  {0, 0, 5, 0, true},  {20, 70, 8, 20, false}};
  for (const auto& c : cases) {
    screen_element* p = get_screen(c.row, c.col, c.h, c.w);
    EXPECT_EQ(p == nullptr, c.null) << c.row << "," << c.col;
    std::free(p);
  }
}

TEST(Window, ShadowedWindowRestoresWhatItCovered) {
  headless_session s;
  fill_pattern();
  auto before = snapshot();
  window_handle* w = create_window(3, 5, 6, 20, 0x70, 0x1F, 0x70, "T", 1, 3, 1, 0, 1);
  // Shadow: attribute only, two columns right and one row below.
  EXPECT_EQ(attr_at(4, 25), color_data.shadow_color);
  EXPECT_EQ(attr_at(4, 26), color_data.shadow_color);
  EXPECT_EQ(attr_at(9, 7), color_data.shadow_color);
  EXPECT_EQ(attr_at(9, 26), color_data.shadow_color);
  EXPECT_EQ(video_buffer[4 * 80 + 25].ch, before[4 * 80 + 25].ch);
  EXPECT_EQ(attr_at(3, 25), before[3 * 80 + 25].attr);  // the row of the title casts none
  EXPECT_EQ(screen_text(3, 14, 1), "T");  // centred title
  EXPECT_EQ(screen_text(4, 6, 3), "   ");
  remove_window(w);
  EXPECT_TRUE(same(before));
}

TEST(Window, CutAtTheBottomRestoresOnlyVisibleRows) {
  headless_session s;
  fill_pattern();
  auto before = snapshot();
  window_handle* w = create_window(20, 10, 8, 30, 0x70, 0x1F, 0x70, "", 0, 3, 1, 0, 1);
  remove_window(w);
  EXPECT_TRUE(same(before));
}

TEST(Window, FrameModeZeroLeavesTopAndBottomRows) {
  headless_session s;
  fill_pattern();
  auto before = snapshot();
  window_handle* w = create_window(5, 5, 5, 10, 0x70, 0x1F, 0x70, "", 0, 1, 0, 1, 0);
  for (int c = 5; c < 15; ++c) {
    EXPECT_EQ(video_buffer[5 * 80 + c].ch, before[5 * 80 + c].ch);
    EXPECT_EQ(video_buffer[9 * 80 + c].ch, before[9 * 80 + c].ch);
  }
  EXPECT_EQ(screen_text(6, 5, 1), "\xB3");
  EXPECT_EQ(screen_text(6, 14, 1), "\xB3");
  remove_window(w);  // destructive: nothing restored
  EXPECT_EQ(screen_text(6, 5, 1), "\xB3");
}

// The growing boxes of a 7 x 40 window at (8, 19): heights 3 and 5, widths 17 and 28.
TEST(Window, ExplodingBoxesGrowBeforeTheFrame) {
  struct recorder : headless_backend {
    std::vector<std::vector<screen_element>> frames;
    void present(const screen_element* c, const cursor_state&) override {
      frames.emplace_back(c, c + 2000);
    }
  };
  headless_session s;
  recorder rec;
  set_screen_backend(&rec);
  window_handle* w = create_window(8, 19, 7, 40, 0x70, 0x1F, 0x70, "", 1, 3, 2, 1, 0);
  set_screen_backend(&s.backend);
  ASSERT_EQ(rec.frames.size(), 2u);  // one 10 ms pause per box
  auto corner = [](const std::vector<screen_element>& f, int r, int c) { return f[r * 80 + c].ch; };
  // Box 1: height 3, width trunc(40*3/7) = 17, top-left (8+3-1, 19+20-8) = (10, 31).
  EXPECT_EQ(corner(rec.frames[0], 10, 31), 0xDA);
  EXPECT_EQ(corner(rec.frames[0], 12, 47), 0xBC);
  // Box 2: height 5, width trunc(40*5/7) = 28, top-left (8+3-2, 19+20-14) = (9, 25).
  EXPECT_EQ(corner(rec.frames[1], 9, 25), 0xDA);
  EXPECT_EQ(corner(rec.frames[1], 13, 52), 0xBC);
  EXPECT_EQ(clock_now_ms(), 20u);
  remove_window(w);
}

TEST(Dialog, NestedDialogsRestoreScreenCursorAndKeys) {
  headless_session s;
  fill_pattern();
  auto before = snapshot();
  my_gotoyx(3, 4);
  my_setcursor(0x0B0C);
  const key_code outer_keys[] = {keys::esc, keys::enter};
  const key_code inner_keys[] = {keys::f1};
  dialog_handle* outer = create_dialog(2, 2, 10, 40, "Outer", outer_keys, 2);
  EXPECT_EQ(dialog_level, 1);
  EXPECT_EQ(my_getcursor(), video_data[0].insert_cursor);
  EXPECT_EQ(is_member(keys::enter, critical_key_list, critical_key_count), 2);
  auto under_inner = snapshot();

  my_setcursor(0x2000);  // the outer panel hides the cursor
  my_gotoyx(5, 6);
  dialog_handle* inner = create_dialog(4, 10, 6, 30, "Inner", inner_keys, 1);
  EXPECT_EQ(critical_key_count, 1);
  EXPECT_EQ(is_member(keys::esc, critical_key_list, critical_key_count), 0);
  EXPECT_EQ(attr_at(10, 12), color_data.shadow_color);
  remove_dialog(inner);
  EXPECT_TRUE(same(under_inner));  // including the shadow row and columns
  EXPECT_EQ(my_getcursor(), 0x2000u);
  EXPECT_EQ(my_wherey(), 5);
  EXPECT_EQ(my_wherex(), 6);
  EXPECT_EQ(critical_key_count, 2);
  EXPECT_EQ(is_member(keys::esc, critical_key_list, critical_key_count), 1);

  remove_dialog(outer);
  EXPECT_EQ(dialog_level, 0);
  EXPECT_EQ(my_getcursor(), 0x0B0Cu);
  EXPECT_EQ(my_wherey(), 3);
  EXPECT_EQ(my_wherex(), 4);
  EXPECT_EQ(critical_key_count, 0);
  EXPECT_TRUE(same(before));
}

// The part of the screen a terminal too small for it keeps in view is the panel in front, with
// its shadow: a dialog, not the frame of a list or a window that lies inside it, so that the view
// does not move for them; once the panel closes, the one behind.
TEST(Dialog, TheViewFollowsThePanelInFront) {
  headless_session s;
  set_screen_size(60, 200);
  auto area = [](const dialog_handle* d) {
    const window_handle* w = d->win;
    return std::vector<int>{w->y, w->x, w->height + 1, w->width + 2};  // the shadow included
  };
  auto focus = [] {
    return std::vector<int>{video_focus.row, video_focus.col, video_focus.height,
                            video_focus.width};
  };
  const char* const items[] = {"one", "two", "three"};
  int start = 1, selected = 1, panel_start = 1, panel_selected = 1;

  // Placed on the 80 x 25 screen and centred on the larger one, as panels are.
  dialog_handle* main = create_dialog(1, 0, 20, 60, "Main", nullptr, 0);
  EXPECT_EQ(focus(), area(main));
  list_handle* main_list = create_list(main, 2, 1, 3, 20, items, 3, &start, &selected, nullptr);
  EXPECT_EQ(focus(), area(main)) << "the view follows the list's frame";

  dialog_handle* panel = create_dialog(12, 40, 10, 36, "Panel", nullptr, 0);
  EXPECT_EQ(focus(), area(panel));
  list_handle* panel_list =
      create_list(panel, 2, 1, 3, 20, items, 3, &panel_start, &panel_selected, nullptr);
  EXPECT_EQ(focus(), area(panel)) << "the view follows the list's frame";
  window_handle* inner = create_window(panel->win->y + 2, panel->win->x + 5, 4, 20, 0x70, 0x70,
                                       0x70, "", 0, 1, 1, 0, 1);
  EXPECT_EQ(focus(), area(panel)) << "the view follows a window inside the panel";
  remove_window(inner);
  EXPECT_EQ(focus(), area(panel));
  remove_list(panel_list);
  EXPECT_EQ(focus(), area(panel));
  remove_dialog(panel);
  EXPECT_EQ(focus(), area(main)) << "the view stayed on the panel that closed";

  remove_list(main_list);
  remove_dialog(main);
  EXPECT_EQ(video_focus.height, 0) << "nothing open: no part to keep in view";
  set_screen_size(design_rows, design_cols);
}

TEST(Dialog, OutermostDialogResetsInsertMode) {
  headless_session s;
  default_insert_mode = 0;
  insert_status = 1;
  dialog_handle* d = create_dialog(2, 2, 6, 20, "", nullptr, 0);
  EXPECT_EQ(insert_status, 0);
  EXPECT_EQ(my_getcursor(), video_data[0].overwrite_cursor);
  insert_status = 1;  // toggled inside: holds for nested dialogs
  dialog_handle* n = create_dialog(3, 3, 4, 10, "", nullptr, 0);
  EXPECT_EQ(insert_status, 1);
  remove_dialog(n);
  remove_dialog(d);
  default_insert_mode = 1;
}

TEST(Dialog, TextsAreRelativeToTheWindow) {
  headless_session s;
  dialog_handle* d = create_dialog(8, 19, 7, 40, "", nullptr, 0);
  put_dialog(d, 1, 2, "a|b|c");
  EXPECT_EQ(screen_text(9, 21, 3), "abc");
  EXPECT_EQ(attr_at(9, 22), color_data.menu_bold_color);
  EXPECT_EQ(attr_at(9, 21), color_data.menu_text_color);
  center_dialog(d, 2, 1, 39, "xy");
  EXPECT_EQ(screen_text(10, 38, 2), "xy");  // 20 + (38 - 2) / 2
  EXPECT_EQ(printf_dialog(d, 3, 1, "%d-%s", 42, "z"), 4);
  EXPECT_EQ(screen_text(11, 20, 4), "42-z");
  // A 50-character result is cut to 38 and centred across relative columns 1-38.
  std::string fifty(50, 'w');
  for (int i = 0; i < 50; ++i) fifty[i] = char('A' + i % 26);
  EXPECT_EQ(printf_center_dialog(d, 2, 1, 39, "%s", fifty.c_str()), 50);
  EXPECT_EQ(screen_text(10, 20, 38), fifty.substr(0, 38));
  remove_dialog(d);
}

TEST(Lists, IsMemberAndFindPrefix) {
  const key_code list[] = {keys::enter, keys::esc};
  EXPECT_EQ(is_member(keys::esc, list, 2), 2);
  EXPECT_EQ(is_member(keys::tab, list, 2), 0);
  EXPECT_EQ(is_member(keys::enter, list, 0), 0);
  const char* const words[] = {"Contns", "Index"};
  struct {
    const char* prefix;
    int expect;
  } const cases[] = {{"co", 1}, {"IN", 2}, {"x", 0}, {"", 1}, {"Contnsx", 0}, {"index", 2}};
  for (const auto& c : cases) EXPECT_EQ(find_prefix(c.prefix, words, 2), c.expect) << c.prefix;
  EXPECT_EQ(find_prefix("", words, 0), 0);
}

struct stopped : std::runtime_error {
  stopped() : std::runtime_error("stopped") {}
};
[[noreturn]] void throw_stop() { throw stopped(); }

TEST(AssertFail, ScreenReport) {
  headless_session s;
  auto old = tcua_fatal_stop;
  tcua_fatal_stop = throw_stop;
  EXPECT_THROW(tcua_assertfail("TALVERN SAA/CUA Library", "src\\WINDOW", 71), stopped);
  tcua_fatal_stop = old;
  EXPECT_TRUE(screen_contains("SYSTEM MESSAGE"));
  EXPECT_EQ(screen_text(9, 29, 19), "Unrecoverable Error");
  EXPECT_TRUE(screen_contains("\"TALVERN SAA/CUA Library Assertion Failed\""));
  EXPECT_TRUE(screen_contains("Module: window, Line: 71"));
  EXPECT_EQ(my_getcursor(), 0x2000u);
  std::vector<unsigned> tones;
  for (auto e : speaker_log()) tones.push_back(e.hz);
  EXPECT_EQ(tones, (std::vector<unsigned>{1000, 0, 1000, 0, 1000, 0, 1000, 0}));
}

TEST(AssertFail, ConsoleReportBeforeTheScreen) {
  headless_session s;
  screen_element* saved = screen;
  screen = nullptr;
  auto old = tcua_fatal_stop;
  tcua_fatal_stop = throw_stop;
  beep_errors = 0;
  testing::internal::CaptureStdout();
  EXPECT_THROW(tcua_assertfail("Help System", "DOHELP", 12), stopped);
  std::string out = testing::internal::GetCapturedStdout();
  beep_errors = 1;
  tcua_fatal_stop = old;
  screen = saved;
  EXPECT_EQ(out,
            "Unrecoverable Error: \"Help System Assertion Failed\"\n"
            "                     Module: dohelp, Line: 12\n");
}
}  // namespace
