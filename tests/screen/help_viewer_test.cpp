// The help viewer on the headless screen: page layout, scrolling, links, back-tracking, the
// function keys, the search prompt, loading another help file, nested runs and the messages.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "harness.h"
#include "shots.h"
#include "temp_dir.h"
#include "help/dohelp.h"
#include "help/help.h"
#include "help/mischelp.h"
#include "platform/keys.h"
#include "ui/window.h"

namespace fs = std::filesystem;

namespace {

// A page row as the viewer shows it: between the side borders, without the trailing blanks.
std::string page_row(const screen_shot& s, int r) {
  std::string t = s.text(r, 1, 78);
  return t.substr(0, t.find_last_not_of(' ') + 1);
}

std::string numbered(const char* stem, int count, std::vector<std::pair<int, std::string>> at) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    std::string line = stem + std::string(i < 10 ? "0" : "") + std::to_string(i);
    for (auto& [n, t] : at)
      if (n == i) line = t;
    text += line + "\n";
  }
  return text;
}

// The file prompt as F7 sees it.
struct prompt_call {
  std::string title, name, pattern;
  int first_field;
  _history_data* history;
};
std::vector<prompt_call> prompt_calls;
std::string prompt_answer;  // empty: the prompt is cancelled
key_code fake_prompt(const char* title, int first_field, char* name, char* pattern,
                     _history_data* history, key_code, const char*) {
  prompt_calls.push_back({title, name, pattern, first_field, history});
  if (prompt_answer.empty()) return keys::esc;
  std::strcpy(name, prompt_answer.c_str());
  return keys::enter;
}

struct viewer : ::testing::Test {
  headless_session session;
  recording_backend backend;
  panel_recorder recorder;
  temp_dir tmp{"hv"};  // short: the frame shows the whole path when it fits
  fs::path dir = tmp.path;
  std::string main_file;

  void SetUp() override {
    set_screen_backend(&backend);
    set_panel_recorder(&recorder);
    main_file = (dir / "MAIN.HLP").string();
    std::snprintf(help_file, sizeof help_file, "%s", main_file.c_str());
    std::snprintf(help_global_file, sizeof help_global_file, "%s",
                  (dir / "HELP.GLB").string().c_str());
    write("HELP.GLB", "VER,S,1.2\n");
    write("MAIN.HLP",
          "\f* Contents\n"
          "Manual version ^G\"VER\".\n"
          "@INDEX[!Index of terms]\n"
          "@FILE_MENU[The file menu]   @NOPE[Missing chapter]\n"
          "@HYPE^*[Help on help]\n"
          "@LONG[!Long page]\n"
          "\fINDEX Index\n"
          "Index line\n"
          "@*[Back to contents]\n"
          "\fFILE_MENU The File Menu\n" +
              numbered("Entry ", 40,
                       {{0, "Exit the program"},
                        {3, "Open... a file"},
                        {25, "Save as... another name"},
                        {38, "Last item here"}}) +
              "\fLONG Long chapter\n" +
              numbered("Long ", 40,
                       {{5, "@A[alpha]"},
                        {20, "@B[beta]"},
                        {22, "@C[gamma]"},
                        {30, "   @E[epsilon]"},
                        {39, "@D[delta]"}}) +
              "\fSHORT Short\n"
              "@X[first] @Y[second]\n"
              "@Z[third]\n");
    write("HYPE.HLP", "\f* Using help\nThis is help on help.\n");
    write("OTHER.HLP", "\f* Other file\nother text\n@LOCAL[local link]\n\fLOCAL Local\nin other\n");
    prompt_calls.clear();
    prompt_answer.clear();
    help_file_prompt = fake_prompt;
    my_gotoyx(5, 7);
    my_setcursor(0x0607);
  }
  void TearDown() override {
    help_file_prompt = nullptr;
    set_panel_recorder(nullptr);
    std::strcpy(help_file, "TALVERN.HLP");
    std::strcpy(help_global_file, "HELP.GLB");
  }
  void write(const char* name, const std::string& bytes) {
    std::ofstream((dir / name).string(), std::ios::binary) << bytes;
  }
  void keys(std::initializer_list<uint16_t> codes) {
    for (uint16_t k : codes) backend.keys.push_back(k);
  }
  void type(const std::string& text) {
    for (char c : text) backend.keys.push_back(ascii_key(c));
  }
  // Runs the viewer with the keys; the script must end the run.
  void run(const char* context, std::initializer_list<uint16_t> codes) {
    keys(codes);
    help_system(context);
    EXPECT_TRUE(backend.keys.empty()) << "the viewer ended before the script did";
  }
  const screen_shot& shot(size_t i) const { return backend.shots.at(i); }
};

using pos = std::pair<int, int>;

// ---- layout and leaving ---------------------------------------------------------------------

TEST_F(viewer, empty_context_shows_the_contents_and_esc_restores_everything) {
  put_text(10, 10, "the caller's screen", 0x1F, 0x1F);
  put_text(24, 0, "caller's bottom line", 0x70, 0x70);
  std::array<screen_element, 2000> before;
  std::memcpy(before.data(), video_buffer, screen_bytes());

  run("", {keys::esc});
  ASSERT_EQ(backend.shots.size(), 1u);
  const screen_shot& s = shot(0);
  EXPECT_NE(s.text(0, 0, 80).find(main_file), std::string::npos) << s.text(0, 0, 80);
  EXPECT_EQ(s.text(0, 0, 1), "\xDA");
  EXPECT_EQ(s.text(1, 36, 8), "Contents");
  EXPECT_EQ(s.attr(1, 36), color_data.help_chapter_color);
  EXPECT_EQ(page_row(s, 2), "Manual version 1.2.");
  EXPECT_EQ(page_row(s, 3), "Index of terms");
  EXPECT_EQ(s.text(23, 24, 9), "Done<ESC>");
  EXPECT_EQ(s.attr(23, 24), color_data.button_color);
  EXPECT_EQ(s.attr(23, 28), color_data.button_key_color);
  EXPECT_EQ(s.text(23, 36, 21), "Back-track<BackSpace>");
  EXPECT_EQ(s.text(24, 0, 56), "1Help   2Contns 3Index  4       5       6Search 7LdFile ");
  EXPECT_EQ(s.attr(24, 0), color_data.fkey_numbers_color);
  EXPECT_EQ(s.attr(24, 1), color_data.help_f_keys_color);
  // The first link is selected: highlighted, with the cursor on it.
  EXPECT_EQ(s.at(), pos(3, 1));
  EXPECT_EQ(s.attr(3, 1), color_data.help_highlight_color);
  EXPECT_NE(s.cursor.shape, 0x2000u);
  // A short chapter has no scroll bar.
  EXPECT_EQ(s.text(5, 79, 1), "\xBA");

  EXPECT_EQ(std::memcmp(before.data(), video_buffer, screen_bytes()), 0) << screen_dump();
  EXPECT_EQ(video_cursor.row, 5);
  EXPECT_EQ(video_cursor.col, 7);
  EXPECT_EQ(video_cursor.shape, 0x0607u);
  EXPECT_EQ(global_list, nullptr);
  EXPECT_EQ(start_link, nullptr);
}

TEST_F(viewer, cursor_shape_after_a_run_from_inside_a_dialog) {
  struct {
    unsigned saved;
    int16_t insert;
    unsigned expected;
  } cases[] = {
      {0x0607, 1, 0x0607}, {0x0607, 0, 0x0007}, {0x2000, 1, 0x2000}};
  dialog_level = 1;
  for (const auto& c : cases) {
    my_setcursor(c.saved);
    insert_status = c.insert;
    keys({keys::esc});
    help_system("");
    EXPECT_EQ(video_cursor.shape, c.expected) << c.saved << " " << c.insert;
  }
  dialog_level = 0;
}

TEST_F(viewer, hype_opens_the_help_on_help_beside_the_main_file) {
  run("HYPE^*", {keys::esc});
  EXPECT_EQ(shot(0).text(1, 35, 10), "Using help");
  EXPECT_NE(shot(0).text(0, 0, 80).find((dir / "HYPE.HLP").string()), std::string::npos);
  EXPECT_EQ(shot(0).cursor.shape, 0x2000u);  // no link on the page
}

// ---- search contexts ------------------------------------------------------------------------

TEST_F(viewer, a_search_context_scrolls_the_found_line_to_the_eleventh_row) {
  struct {
    const char* context;
    const char* text;
    int row;         // screen row the found line is shown on
    const char* top; // the line on row 2
  } cases[] = {
      {"FILE_MENU%Save as...", "Save as...", 12, "Entry 15"},
      {"FILE_MENU%entry 11", "Entry 11", 12, "Entry 01"},
      {"FILE_MENU%Open...", "Open...", 5, "Exit the program"},
      {"FILE_MENU%exit", "Exit", 2, "Exit the program"},
      {"FILE_MENU%last ITEM", "Last item", 21, "Entry 19"},
  };
  const uint8_t t = color_data.help_text_color;
  const uint8_t marked = uint8_t(((t & 7) << 4) | ((t & 0x70) >> 4) | 0x80);
  for (const auto& c : cases) {
    backend.shots.clear();
    run(c.context, {keys::esc});
    const screen_shot& s = shot(0);
    EXPECT_EQ(page_row(s, 2), c.top) << c.context;
    const int col = int(s.text(c.row, 0, 80).find(c.text));
    ASSERT_GT(col, 0) << c.context << "\n" << page_row(s, c.row);
    const int n = int(std::strlen(c.text));
    EXPECT_EQ(s.attr(c.row, col), marked) << c.context;
    EXPECT_EQ(s.attr(c.row, col + n - 1), marked) << c.context;
    EXPECT_EQ(s.attr(c.row, col + n), t) << c.context;
    EXPECT_EQ(s.attr(c.row, col - 1), col > 1 ? t : color_data.help_border_color) << c.context;
  }
}

// ---- scrolling and links --------------------------------------------------------------------

TEST_F(viewer, scroll_keys_and_down_and_up_over_links) {
  run("LONG", {keys::down, keys::down, keys::grey_down, keys::down, keys::up, keys::grey_up,
               keys::up, keys::grey_end, keys::tab, keys::tab, keys::tab, keys::tab,
               keys::shift_tab, keys::down, keys::pgup, keys::grey_home, keys::grey_pgdn,
               keys::esc});
  struct {
    int top;  // the line on row 2
    pos link;
    int thumb;  // row of the scroll bar's thumb
  } expected[] = {
      {0, {7, 1}, 2},    // first drawing: alpha selected
      {0, {22, 1}, 2},   // Down: beta, below on the page
      {1, {21, 1}, 3},   // Down on the last link: scrolled, beta one row higher
      {2, {22, 1}, 4},   // Down: gamma came into view below and is selected
      {3, {21, 1}, 5},   // Down: nothing came into view; gamma one row higher
      {3, {19, 1}, 5},   // Up: beta, above on the page
      {3, {4, 1}, 5},    // Up: alpha, the link before beta
      {2, {5, 1}, 4},    // Up on the first link: scrolled, alpha one row lower
      {19, {3, 1}, 21},  // End: the page's first link (beta)
      {19, {5, 1}, 21},  // Tab: gamma
      {19, {13, 4}, 21}, // Tab: epsilon
      {19, {22, 1}, 21}, // Tab: delta
      {19, {3, 1}, 21},  // Tab after the last link: the first
      {19, {22, 1}, 21}, // Shift-Tab before the first: the last
      {19, {22, 1}, 21}, // Down on delta with the last line shown: nothing happens
      {0, {7, 1}, 2},    // PgUp: 19 - 21 stops at 0
      {0, {7, 1}, 2},    // Home
      {19, {3, 1}, 21},  // PgDn: 21 stops at the last page
  };
  ASSERT_EQ(backend.shots.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const screen_shot& s = shot(i);
    const auto& e = expected[i];
    char first[16];
    std::snprintf(first, sizeof first, "Long %02d", e.top);
    EXPECT_EQ(page_row(s, 2), first) << "key " << i;
    EXPECT_EQ(s.at(), e.link) << "key " << i;
    EXPECT_EQ(s.text(e.thumb, 79, 1), "\xB2") << "key " << i;
    EXPECT_EQ(s.text(1, 79, 1), "\x18") << "key " << i;
    EXPECT_EQ(s.text(22, 79, 1), "\x19") << "key " << i;
  }
}

TEST_F(viewer, short_chapter_moves_only_between_links) {
  run("SHORT", {keys::home, keys::end, keys::pgdn, keys::pgup, keys::down, keys::down,
                keys::up, keys::right, keys::grey_left, keys::shift_tab, keys::esc});
  const pos expected[] = {{2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {3, 1},
                          {3, 1}, {2, 1}, {2, 7}, {2, 1}, {3, 1}};
  ASSERT_EQ(backend.shots.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(shot(i).at(), expected[i]) << "key " << i;
    EXPECT_EQ(page_row(shot(i), 2), "first second") << "key " << i;
    EXPECT_EQ(shot(i).text(2, 79, 1), "\xBA") << "key " << i;
  }
}

TEST_F(viewer, quick_key_selects_without_following) {
  run("", {ascii_key('l'), ascii_key('I'), ascii_key('q'), keys::esc});
  const pos expected[] = {{3, 1}, {6, 1}, {3, 1}, {3, 1}};
  ASSERT_EQ(backend.shots.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(shot(i).at(), expected[i]) << "key " << i;
    EXPECT_EQ(shot(i).text(1, 36, 8), "Contents") << "key " << i;
  }
}

// ---- following and back-tracking -------------------------------------------------------------

TEST_F(viewer, back_tracking_returns_page_by_page_with_positions) {
  run("", {keys::backspace,                                           // the first page stays
           keys::tab, keys::tab, keys::tab, keys::tab, keys::enter,  // the long page
           keys::pgdn, keys::shift_tab, keys::enter,  // delta: its chapter D is missing
           keys::grey_left, keys::keypad_enter,       // epsilon: chapter E is missing too
           keys::f3,                                  // the index
           keys::enter,                               // its link to the contents
           keys::backspace, keys::backspace, keys::backspace, keys::esc});
  ASSERT_EQ(backend.shots.size(), 17u);
  EXPECT_EQ(shot(0).at(), pos(3, 1));
  EXPECT_EQ(shot(1).at(), pos(3, 1));  // Backspace did nothing
  EXPECT_EQ(shot(1).text(1, 36, 8), "Contents");
  EXPECT_EQ(shot(5).at(), pos(6, 1));
  EXPECT_EQ(shot(6).text(1, 34, 12), "Long chapter");
  EXPECT_EQ(shot(8).at(), pos(22, 1));
  // Back from the failed link: the same page, scrolled as it was, on the same link.
  EXPECT_EQ(shot(9).at(), pos(22, 1));
  EXPECT_EQ(page_row(shot(9), 2), "Long 19");
  EXPECT_EQ(shot(11).at(), pos(13, 4));
  EXPECT_EQ(shot(12).text(1, 37, 5), "Index");
  EXPECT_EQ(shot(13).text(1, 36, 8), "Contents");
  // Backspace: the index, then the long page as it was left, then the contents.
  EXPECT_EQ(shot(14).text(1, 37, 5), "Index");
  EXPECT_EQ(shot(15).text(1, 34, 12), "Long chapter");
  EXPECT_EQ(page_row(shot(15), 2), "Long 19");
  EXPECT_EQ(shot(15).at(), pos(13, 4));
  EXPECT_EQ(shot(16).text(1, 36, 8), "Contents");
  EXPECT_EQ(shot(16).at(), pos(6, 1));
  ASSERT_EQ(recorder.errors.size(), 2u);
  EXPECT_EQ(recorder.errors[0], "chapter \"D\" not found in file \"" + main_file + "\"");
  EXPECT_EQ(recorder.errors[1], "chapter \"E\" not found in file \"" + main_file + "\"");
}

TEST_F(viewer, function_keys_open_contents_index_and_help_on_help) {
  run("SHORT", {keys::f2, keys::f3, keys::f1, keys::f3, keys::backspace, keys::esc});
  ASSERT_EQ(backend.shots.size(), 6u);  // Esc from a nested page closes every level at once
  EXPECT_EQ(shot(1).text(1, 36, 8), "Contents");
  EXPECT_EQ(shot(2).text(1, 37, 5), "Index");
  EXPECT_EQ(shot(3).text(1, 35, 10), "Using help");
  // F3 on the help on help looks for the index of that file.
  EXPECT_EQ(shot(4).text(1, 35, 10), "Using help");
  EXPECT_EQ(shot(5).text(1, 37, 5), "Index");
  ASSERT_EQ(recorder.errors.size(), 1u);
  EXPECT_EQ(recorder.errors[0],
            "chapter \"INDEX\" not found in file \"" + (dir / "HYPE.HLP").string() + "\"");
}

TEST_F(viewer, missing_chapter_message_and_same_link_selected) {
  run("", {keys::tab, keys::tab, keys::enter, keys::esc});
  ASSERT_EQ(recorder.errors.size(), 1u);
  EXPECT_EQ(recorder.errors[0], "chapter \"NOPE\" not found in file \"" + main_file + "\"");
  EXPECT_EQ(shot(3).at(), pos(4, 17));
  EXPECT_EQ(shot(3).text(1, 36, 8), "Contents");
}

TEST_F(viewer, errors_at_the_outermost_page_end_the_run) {
  struct {
    const char* context;
    std::string message;
  } cases[] = {
      {"NOWHERE", "chapter \"NOWHERE\" not found in file \"" + main_file + "\""},
      {"GONE.HLP^*", "cannot open help file \"" + (dir / "GONE.HLP").string() + "\""},
      {"FILE_MENU%zzz", "search string \"zzz\" not found"},
  };
  std::array<screen_element, 2000> before;
  std::memcpy(before.data(), video_buffer, screen_bytes());
  for (const auto& c : cases) {
    recorder.errors.clear();
    help_system(c.context);
    ASSERT_EQ(recorder.errors.size(), 1u) << c.context;
    EXPECT_EQ(recorder.errors[0], c.message);
    EXPECT_EQ(std::memcmp(before.data(), video_buffer, screen_bytes()), 0) << c.context;
  }
  EXPECT_TRUE(backend.shots.empty());
}

// ---- search prompt --------------------------------------------------------------------------

TEST_F(viewer, search_prompt_refuses_special_characters_and_esc_changes_nothing) {
  keys({keys::f6});
  type("a%b");
  keys({keys::enter, keys::esc, keys::esc});
  help_system("");
  ASSERT_EQ(recorder.errors.size(), 1u);
  EXPECT_EQ(recorder.errors[0], "Special characters %,^,! and @ are prohibited in search strings");
  const screen_shot& prompt = shot(1);
  EXPECT_EQ(prompt.text(8, 12 + 24, 6), "SEARCH");
  EXPECT_EQ(prompt.text(9, 13, 11), "Search For:");
  const screen_shot& after = backend.shots.back();
  EXPECT_EQ(after.text(1, 36, 8), "Contents");
  EXPECT_EQ(after.at(), pos(3, 1));
  EXPECT_FALSE(after.has("SEARCH"));
  for (int r = 2; r <= 22; ++r) EXPECT_EQ(page_row(after, r), page_row(shot(0), r)) << r;
}

TEST_F(viewer, search_prompt_opens_this_chapter_at_the_text) {
  keys({keys::f6});
  type("entry 30");
  keys({keys::enter, keys::backspace, keys::end, keys::f6, keys::enter, keys::esc});
  help_system("FILE_MENU");
  ASSERT_EQ(backend.shots.size(), 15u);
  // Entry 30: top 19 (30 + 11 > 40), shown on row 13 and highlighted.
  const screen_shot& found = shot(10);
  EXPECT_EQ(found.text(1, 33, 13), "The File Menu");
  EXPECT_EQ(page_row(found, 13), "Entry 30");
  EXPECT_EQ(found.attr(13, 1) & 0x80, 0x80);
  EXPECT_EQ(page_row(shot(12), 2), "Entry 19");
  // An empty search text opens the same chapter again as a new page, from its top.
  EXPECT_EQ(page_row(shot(14), 2), "Exit the program");
  EXPECT_TRUE(recorder.errors.empty());
}

TEST_F(viewer, help_in_the_search_prompt_runs_a_nested_viewer) {
  keys({keys::f6, keys::f1, keys::esc, keys::esc, keys::tab, keys::enter, keys::esc});
  help_system("SHORT");
  // F1 in the prompt: the contents of the main help file over everything.
  EXPECT_EQ(shot(2).text(1, 36, 8), "Contents");
  EXPECT_FALSE(shot(2).has("SEARCH"));
  EXPECT_EQ(shot(3).text(8, 36, 6), "SEARCH");  // back in the prompt
  // Back on the page its links work as before: Tab, Enter follows "second".
  EXPECT_EQ(shot(4).at(), pos(2, 1));
  EXPECT_EQ(shot(5).at(), pos(2, 7));
  ASSERT_EQ(recorder.errors.size(), 1u);
  EXPECT_EQ(recorder.errors[0], "chapter \"Y\" not found in file \"" + main_file + "\"");
}

TEST_F(viewer, a_run_keeps_the_callers_globals_and_links) {
  global_node outer_global{"OUTER", 'S', "kept", nullptr};
  link_node outer_link;
  outer_link.link = "OUTER";
  global_list = &outer_global;
  start_link = end_link = &outer_link;
  run("", {keys::esc});
  EXPECT_EQ(page_row(shot(0), 2), "Manual version 1.2.");
  EXPECT_EQ(global_list, &outer_global);
  EXPECT_EQ(start_link, &outer_link);
  EXPECT_EQ(end_link, &outer_link);
  global_list = nullptr;
  start_link = end_link = nullptr;
}

// ---- another help file ----------------------------------------------------------------------

TEST_F(viewer, load_file_opens_its_contents_and_back) {
  prompt_answer = (dir / "OTHER.HLP").string();
  run("", {keys::f7, keys::enter, keys::backspace, keys::backspace, keys::esc});
  ASSERT_EQ(prompt_calls.size(), 1u);
  EXPECT_EQ(prompt_calls[0].title, "SELECT HELP FILE");
  EXPECT_EQ(prompt_calls[0].first_field, 2);
  EXPECT_EQ(prompt_calls[0].name, (dir / ".HLP").string());
  EXPECT_EQ(prompt_calls[0].pattern, "*.*");
  EXPECT_EQ(prompt_calls[0].history, &hfile_history);
  EXPECT_EQ(shot(1).text(1, 35, 10), "Other file");
  EXPECT_NE(shot(1).text(0, 0, 80).find("OTHER.HLP"), std::string::npos);
  // A link without a file part stays in the file of its page.
  EXPECT_EQ(page_row(shot(2), 2), "in other");
  EXPECT_EQ(shot(3).text(1, 35, 10), "Other file");
  EXPECT_EQ(shot(4).text(1, 36, 8), "Contents");

  prompt_answer.clear();
  backend.shots.clear();
  run("", {keys::f7, keys::esc});
  EXPECT_EQ(backend.shots.size(), 2u);
  EXPECT_EQ(shot(1).text(1, 36, 8), "Contents");
}

// ---- the mouse ------------------------------------------------------------------------------

// One step of a script: a key, or a left click (press and release) on a cell, or a wheel step.
struct act {
  key_code key = 0;
  int row = -1, col = -1;
  int wheel = 0;  // 1 down, -1 up
};
act click_at(int r, int c) { return {0, r, c, 0}; }
act wheel_at(int r, int c, bool down) { return {0, r, c, down ? 1 : -1}; }
act key_of(key_code k) { return {k, -1, -1, 0}; }

TEST_F(viewer, mouse_scripts_do_what_their_keys_do) {
  struct mouse_case {
    const char* what;
    const char* context;
    std::vector<act> mouse, keys;
  };
  const int bar = 79;
  const std::vector<mouse_case> cases = {
      {"a click on a link follows it", "", {click_at(4, 3), key_of(keys::esc)},
       {key_of(keys::down), key_of(keys::enter), key_of(keys::esc)}},
      {"the second link of a row", "", {click_at(4, 22), key_of(keys::esc)},
       {key_of(keys::down), key_of(keys::tab), key_of(keys::enter), key_of(keys::esc)}},
      {"Done is Esc", "", {click_at(23, 26)}, {key_of(keys::esc)}},
      {"Back-track is Backspace", "", {click_at(6, 2), click_at(23, 40), key_of(keys::esc)},
       {key_of(keys::down), key_of(keys::down), key_of(keys::down), key_of(keys::enter),
        key_of(keys::backspace), key_of(keys::esc)}},
      {"the wheel scrolls three lines", "FILE_MENU",
       {wheel_at(10, 10, true), wheel_at(10, 10, true), wheel_at(12, 30, false), key_of(keys::esc)},
       {key_of(keys::down), key_of(keys::down), key_of(keys::down), key_of(keys::esc)}},
      {"the wheel stops at the top", "FILE_MENU", {wheel_at(10, 10, false), key_of(keys::esc)},
       {key_of(keys::esc)}},
      {"the scroll bar's arrows move a line", "FILE_MENU",
       {click_at(22, bar), click_at(22, bar), click_at(1, bar), key_of(keys::esc)},
       {key_of(keys::down), key_of(keys::esc)}},
      {"the track below the thumb is a page", "FILE_MENU", {click_at(15, bar), key_of(keys::esc)},
       {key_of(keys::pgdn), key_of(keys::esc)}},
      {"the key line's slots", "FILE_MENU", {click_at(24, 10), key_of(keys::esc)},
       {key_of(keys::f2), key_of(keys::esc)}},
      {"a key line slot with no label", "FILE_MENU", {click_at(24, 33), key_of(keys::esc)},
       {key_of(keys::esc)}},
      {"a click on text that links nowhere", "", {click_at(12, 40), key_of(keys::esc)},
       {key_of(keys::esc)}},
  };
  for (const mouse_case& c : cases) {
    SCOPED_TRACE(c.what);
    auto run_script = [&](const std::vector<act>& script) {
      backend.shots.clear();
      backend.keys.clear();
      backend.mouse.clear();
      for (const act& a : script) {
        if (a.key) {
          backend.keys.push_back(a.key);
        } else if (a.wheel) {
          backend.push_mouse(mouse_wheel(a.row, a.col, a.wheel > 0));
        } else {
          backend.push_mouse(mouse_press(a.row, a.col));
          backend.push_mouse(mouse_release(a.row, a.col));
        }
      }
      try {
        help_system(c.context);
      } catch (const script_exhausted&) {
        ADD_FAILURE() << "the script ran out";
        return std::string();
      }
      // The release of a click that ended the viewer stays for whoever reads next.
      const bool release_left = backend.keys.size() == 1 && backend.mouse.size() == 1 &&
                                backend.mouse.front().action == mouse_action::release;
      EXPECT_TRUE(backend.keys.empty() || release_left) << "the viewer ended before the script did";
      return backend.shots.empty() ? std::string() : [&] {
        std::string t;
        for (int r = 0; r < 25; ++r) t += backend.shots.back().text(r, 0, 80) + "\n";
        return t;
      }();
    };
    const std::string by_keys = run_script(c.keys);
    const std::string by_mouse = run_script(c.mouse);
    EXPECT_FALSE(by_keys.empty());
    EXPECT_EQ(by_mouse, by_keys);
  }
}

// A chosen file's name is a name, never link syntax: "%" (a search) and "^" (a chapter) in it
// are its own characters, and a file that cannot be read is named whole in the message.
TEST_F(viewer, a_chosen_file_is_opened_by_its_whole_name) {
  struct {
    const char* name;
    const char* shown;  // in the frame, as code page cells
  } const cases[] = {
      {"we%rd.HLP", "we%rd.HLP"},
      {"a^b.HLP", "a^b.HLP"},
      {"caf\xC3\xA9.HLP", "caf\x82.HLP"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write(c.name, "\f* Odd name\nthe odd file\n");
    write("rd.HLP", "\f* Wrong file\nnot this one\n");
    write("b.HLP", "\f* Wrong file\nnot this one\n");
    prompt_answer = (dir / c.name).string();
    backend.shots.clear();
    run("", {keys::f7, keys::esc});
    ASSERT_EQ(backend.shots.size(), 2u);
    EXPECT_EQ(shot(1).text(1, 36, 8), "Odd name");
    EXPECT_EQ(page_row(shot(1), 2), "the odd file");
    EXPECT_NE(shot(1).text(0, 0, 80).find(c.shown), std::string::npos) << shot(1).text(0, 0, 80);
    EXPECT_TRUE(recorder.errors.empty());
  }

  prompt_answer = (dir / "gone%x^y.HLP").string();
  backend.shots.clear();
  run("", {keys::f7, keys::esc});
  EXPECT_EQ(recorder.errors,
            std::vector<std::string>{"cannot open help file \"" + prompt_answer + "\""});
  ASSERT_EQ(backend.shots.size(), 2u);
  EXPECT_EQ(shot(1).text(1, 36, 8), "Contents");
}

}  // namespace
