// The printer port, LCD display and protect panels on the headless screen: hot keys, the arrows
// among the buttons, OK, Cancel and Esc, help, the configuration file written to the user's own
// copy (the program's is only read), the STATUS box, and the screen and bottom line every settings panel gives back.
#include "menus/panels.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "panel_screen.h"
#include "temp_dir.h"
#include "menus/menu_commands.h"
#include "model/config.h"
#include "model/settings.h"
#include "model/status_box.h"
#include "platform/progdir.h"
#include "platform/keys.h"
#include "ui/tcua.h"

namespace fs = std::filesystem;

namespace {

struct option_panel_screen : settings_panel_screen {
  temp_dir tmp{"rmp-options"};
  fs::path dir = tmp.path;
  std::string saved_program_dir;

  std::string saved_config_home;

  void SetUp() override {
    saved_program_dir = program_dir;
    program_dir = dir.string() + "/";
    saved_config_home = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    ::setenv("XDG_CONFIG_HOME", (dir / "user").c_str(), 1);
    settings_panel_screen::SetUp();
    is_saved = 1;
    clear_screen(0xB0, 0x17);
    draw_status_box();
  }
  void TearDown() override {
    settings_panel_screen::TearDown();
    program_dir = saved_program_dir;
    ::setenv("XDG_CONFIG_HOME", saved_config_home.c_str(), 1);
  }
  fs::path config() const { return dir / "RMP.CFG"; }
  fs::path user_config() const { return dir / "user" / "rmp" / "RMP.CFG"; }
};

// The file's text with one line end taken off; the line end must be the only one.
std::string single_line(const std::string& text) {
  std::string line = text;
  if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0)
    line.resize(line.size() - 2);
  else if (!line.empty() && line.back() == '\n')
    line.pop_back();
  else
    return "(no line end) " + text;
  if (line.find_first_of("\r\n") != std::string::npos) return "(more than one line) " + text;
  return line;
}

using namespace keys;

struct port_case {
  const char* what;
  int start;
  std::vector<key_code> keys;
  int port;                        // printer_port afterwards
  bool written;                    // RMP.CFG written
  std::vector<std::string> help;   // contexts F1 or the Help button asked for
};

TEST_F(option_panel_screen, printer_port_keys) {
  const std::vector<port_case> cases = {
      {"Alt-3 and Enter", 1, {alt_3, enter}, 3, true, {}},
      {"cursor keys in the set, then Esc", 1, {down, down, esc}, 1, false, {}},
      {"Enter keeps an unchanged choice and still writes", 2, {enter}, 2, true, {}},
      {"Down wraps in the set", 3, {down, enter}, 1, true, {}},
      {"Alt-2, Tab to OK, Space", 1, {alt_2, tab, space}, 2, true, {}},
      {"Enter on OK", 1, {alt_2, tab, enter}, 2, true, {}},
      {"Space on Cancel", 1, {alt_3, tab, tab, space}, 1, false, {}},
      {"Space on Help keeps the panel open", 1, {alt_2, tab, tab, tab, space, esc}, 1, false,
       {"PRINTER_PORT"}},
      {"Enter on Help keeps the panel open", 1, {alt_2, shift_tab, enter, tab, tab, space}, 2, true,
       {"PRINTER_PORT"}},
      {"F1 in the set returns to the set", 1, {f1, down, enter}, 2, true, {"PRINTER_PORT"}},
      {"Shift-Tab from the set is Help", 1, {shift_tab, space, esc}, 1, false, {"PRINTER_PORT"}},
      {"Left on OK is Help", 1, {alt_3, tab, left, space, esc}, 1, false, {"PRINTER_PORT"}},
      {"Right on OK is Cancel", 1, {alt_3, tab, right, space}, 1, false, {}},
      {"Right on Help is OK", 1, {alt_3, shift_tab, grey_right, space}, 3, true, {}},
      {"Down on Help is OK", 1, {alt_3, shift_tab, down, space}, 3, true, {}},
      {"Up on Cancel is OK", 1, {alt_2, tab, tab, up, space}, 2, true, {}},
      {"grey Up on OK is Help", 1, {tab, grey_up, space, esc}, 1, false, {"PRINTER_PORT"}},
      {"Tab from Help is the set", 1, {shift_tab, tab, down, enter}, 2, true, {}},
      {"a hot key on a button selects and returns to the set", 1, {tab, tab, alt_2, down, enter},
       3, true, {}},
      {"a key of no use is ignored", 1, {alt_c, ascii_key('x'), enter}, 1, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(user_config());
    help_calls.clear();
    printer_port = c.start;
    for (key_code k : c.keys) session.keys({k});
    printer_port_panel();
    EXPECT_EQ(session.keys_left(), 0u);
    EXPECT_EQ(printer_port, c.port);
    EXPECT_EQ(help_calls, c.help);
    EXPECT_EQ(fs::exists(user_config()), c.written);
    EXPECT_FALSE(fs::exists(config())) << "the program's copy is never written";
    if (c.written) {
      EXPECT_EQ(single_line(read_file(user_config())),
                "Default Printer Port: LPT" + std::to_string(c.port));
      EXPECT_EQ(screen_text(6, 70, 4), "LPT" + std::to_string(c.port)) << "STATUS box";
    }
  }
}

TEST_F(option_panel_screen, esc_leaves_an_existing_configuration_file_alone) {
  { std::ofstream(config(), std::ios::binary) << "Default Printer Port: LPT2\r\n"; }
  printer_port = 2;
  session.keys({alt_3, esc});
  printer_port_panel();
  EXPECT_EQ(printer_port, 2);
  EXPECT_EQ(read_file(config()), "Default Printer Port: LPT2\r\n");
  EXPECT_EQ(screen_text(6, 70, 4), "    ") << "STATUS box not redrawn";
}

TEST_F(option_panel_screen, ok_replaces_the_old_configuration_line) {
  fs::create_directories(user_config().parent_path());
  write_file(user_config(), "Default Printer Port: LPT3\r\nold rest\r\n");
  printer_port = 3;
  session.keys({alt_1, enter});
  printer_port_panel();
  EXPECT_EQ(single_line(read_file(user_config())), "Default Printer Port: LPT1");
}

TEST_F(option_panel_screen, a_directory_that_cannot_take_the_file_still_changes_the_port) {
  program_dir = (dir / "missing").string() + "/";
  session.keys({alt_2, enter});
  printer_port_panel();
  EXPECT_EQ(printer_port, 2);
  EXPECT_EQ(screen_text(6, 70, 4), "LPT2");
  EXPECT_TRUE(recorder.errors.empty()) << "nothing is shown";
  EXPECT_FALSE(fs::exists(dir / "missing"));
  // The choice is kept in the user's own copy instead, which the next start reads.
  EXPECT_EQ(read_file(user_config()), "Default Printer Port: LPT2\n");
  printer_port = 1;
  load_config((dir / "missing" / "RMP.CFG").c_str());
  EXPECT_EQ(printer_port, 2);
}

// Where the choice is written and what the next start reads, with the program's copy writable
// or not and the user's own copy there or not.
TEST_F(option_panel_screen, the_users_own_configuration_file_wins_and_is_kept_current) {
  struct {
    const char* what;
    bool program_writable;
    const char* program_before;  // null: none
    const char* user_before;     // null: none
    const char* program_after;   // null: none
    const char* user_after;      // null: none
  } const cases[] = {
      {"only the program's copy, writable: still only read", true,
       "Default Printer Port: LPT1\n", nullptr, "Default Printer Port: LPT1\n",
       "Default Printer Port: LPT3\n"},
      {"the user's copy is the one kept current", true, "Default Printer Port: LPT1\n",
       "Default Printer Port: LPT2\n", "Default Printer Port: LPT1\n",
       "Default Printer Port: LPT3\n"},
      {"the program's copy cannot be written", false, nullptr, nullptr, nullptr,
       "Default Printer Port: LPT3\n"},
      {"the program's copy cannot be written, the user's is there", false, nullptr,
       "Default Printer Port: LPT1\n", nullptr, "Default Printer Port: LPT3\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir / "user");
    fs::remove(config());
    program_dir = c.program_writable ? dir.string() + "/" : (dir / "missing").string() + "/";
    const fs::path program_copy = fs::path(program_dir) / "RMP.CFG";
    if (c.program_before) write_file(program_copy, c.program_before);
    if (c.user_before) {
      fs::create_directories(user_config().parent_path());
      write_file(user_config(), c.user_before);
    }
    printer_port = 1;
    session.keys({alt_3, enter});
    printer_port_panel();
    EXPECT_EQ(printer_port, 3);
    EXPECT_EQ(fs::exists(program_copy), c.program_after != nullptr);
    if (c.program_after) {
      EXPECT_EQ(read_file(program_copy), c.program_after);
    }
    EXPECT_EQ(fs::exists(user_config()), c.user_after != nullptr);
    if (c.user_after) {
      EXPECT_EQ(read_file(user_config()), c.user_after);
    }
    printer_port = 1;
    load_config(program_copy.c_str());
    EXPECT_EQ(printer_port, 3) << "the next start";
  }
}

TEST(Configuration, TheUsersOwnCopyWinsWhenPresent) {
  temp_dir t{"rmp-config"};
  const std::string saved = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
  ::setenv("XDG_CONFIG_HOME", (t.path / "user").c_str(), 1);
  EXPECT_EQ(user_config_file(), (t.path / "user" / "rmp" / "RMP.CFG").string());
  struct {
    const char* program;  // null: none
    const char* user;     // null: none
    int port;
  } const cases[] = {
      {nullptr, nullptr, 1},
      {"Default Printer Port: LPT2\n", nullptr, 2},
      {nullptr, "Default Printer Port: LPT3\n", 3},
      {"Default Printer Port: LPT2\n", "Default Printer Port: LPT3\n", 3},
      {"Default Printer Port: LPT3\n", "Default Printer Port: LPT1\r\n", 1},
  };
  for (const auto& c : cases) {
    fs::remove_all(t.path / "user");
    fs::remove(t.path / "RMP.CFG");
    if (c.program) write_file(t.path / "RMP.CFG", c.program);
    if (c.user) {
      fs::create_directories(t.path / "user" / "rmp");
      write_file(t.path / "user" / "rmp" / "RMP.CFG", c.user);
    }
    printer_port = 1;
    load_config((t.path / "RMP.CFG").c_str());
    EXPECT_EQ(printer_port, c.port) << (c.program ? c.program : "-") << (c.user ? c.user : "-");
  }
  printer_port = 1;
  ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

struct choice_case {
  const char* what;
  void (*panel)();
  int* setting;
  int start;
  std::vector<key_code> keys;
  int result;
  const char* help;  // context asked for, or null
  int status_row, status_col;
  const char* status;  // the STATUS box value afterwards, or null when not redrawn
};

TEST_F(option_panel_screen, lcd_display_and_protect_keys) {
  const std::vector<choice_case> cases = {
      {"LCD Alt-F", lcd_display_panel, &lcd_display, 1, {alt_f, enter}, 2, nullptr, 7, 69,
       "Frequency"},
      {"LCD Alt-C", lcd_display_panel, &lcd_display, 2, {alt_c, enter}, 1, nullptr, 7, 69,
       "Channel  "},
      {"LCD f on a button", lcd_display_panel, &lcd_display, 1, {tab, ascii_key('f'), enter}, 2,
       nullptr, 7, 69, "Frequency"},
      {"LCD Up in the set, Esc", lcd_display_panel, &lcd_display, 1, {up, esc}, 1, nullptr, 7, 69,
       nullptr},
      {"LCD F1", lcd_display_panel, &lcd_display, 1, {f1, esc}, 1, "LCD_DISPLAY", 7, 69, nullptr},
      {"LCD Left on OK is Help", lcd_display_panel, &lcd_display, 1, {tab, left, enter, esc}, 1,
       "LCD_DISPLAY", 7, 69, nullptr},
      {"LCD Space on OK", lcd_display_panel, &lcd_display, 1, {alt_f, tab, space}, 2, nullptr, 7,
       69, "Frequency"},
      {"Protect Alt-N", write_protect_panel, &write_protect, 1, {alt_n, enter}, 2, nullptr, 8, 65,
       "No "},
      {"Protect Alt-Y", write_protect_panel, &write_protect, 2, {alt_y, enter}, 1, nullptr, 8, 65,
       "Yes"},
      {"Protect n in the set", write_protect_panel, &write_protect, 1, {ascii_key('n'), enter}, 2,
       nullptr, 8, 65, "No "},
      {"Protect Cancel", write_protect_panel, &write_protect, 1, {alt_n, tab, tab, space}, 1,
       nullptr, 8, 65, nullptr},
      {"Protect F1 on Help", write_protect_panel, &write_protect, 1, {shift_tab, space, esc}, 1,
       "PROTECT", 8, 65, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    help_calls.clear();
    draw_status_box();
    *c.setting = c.start;
    for (const int saved : {0, 1}) {
      *c.setting = c.start;
      is_saved = saved;
      for (key_code k : c.keys) session.keys({k});
      c.panel();
      EXPECT_EQ(session.keys_left(), 0u);
      EXPECT_EQ(*c.setting, c.result);
      EXPECT_EQ(is_saved, saved) << "these panels leave the change flag alone";
    }
    if (c.status) {
      EXPECT_EQ(screen_text(c.status_row, c.status_col, int(std::string(c.status).size())),
                c.status);
    } else {
      EXPECT_EQ(screen_text(c.status_row, c.status_col, 3), "   ");
    }
    EXPECT_EQ(help_calls.size(), c.help ? 2u : 0u);
    for (const auto& h : help_calls) EXPECT_EQ(h, c.help);
    EXPECT_FALSE(fs::exists(config())) << "only the printer port is written";
  }
}

TEST_F(option_panel_screen, printer_port_panel_layout) {
  printer_port = 2;
  session.keys({tab});
  session.backend.escape_when_exhausted = true;  // look, then let it close
  (void)printer_port_panel();
  session.backend.show_frozen();
  // Dialog at (7, 22), 10 x 35, title centred on its top row.
  EXPECT_EQ(screen_text(7, 33, 12), "PRINTER PORT");
  EXPECT_EQ(screen_text(8, 24, 30), "Select the MBT-5 printer port:");
  EXPECT_EQ(screen_text(10, 27, 23), "( ) Printer Port 1 (LPT");
  EXPECT_EQ(screen_text(11, 27, 25), "(\x07) Printer Port 2 (LPT2)");
  EXPECT_EQ(screen_text(12, 27, 25), "( ) Printer Port 3 (LPT3)");
  EXPECT_EQ(attr_at(10, 44), color_data.checkbox_bold_color) << "the hot digit";
  EXPECT_EQ(screen_text(14, 23, 10), "OK<ENTER>\xDC");
  EXPECT_EQ(screen_text(14, 34, 11), "Cancel<ESC>");
  EXPECT_EQ(screen_text(14, 47, 8), "Help<F1>");
  // Tab gave the focus to OK.
  EXPECT_EQ(attr_at(14, 23), color_data.menu_highlight_color);
  EXPECT_EQ(video_cursor.row, 14);
  EXPECT_EQ(video_cursor.col, 23);
}

TEST_F(option_panel_screen, lcd_and_protect_layouts) {
  session.keys({});
  session.backend.escape_when_exhausted = true;  // look, then let it close
  (void)lcd_display_panel();
  session.backend.show_frozen();
  EXPECT_EQ(screen_text(9, 26, 26), "Select LCD display option:");
  EXPECT_EQ(screen_text(11, 29, 21), "(\x07) Channel Display  ");
  EXPECT_EQ(screen_text(12, 29, 21), "( ) Frequency Display");
  EXPECT_EQ(screen_text(14, 23, 2), "OK");
  EXPECT_EQ(screen_text(14, 47, 4), "Help");
  clear_screen(' ', 0x07);
  write_protect = 2;
  session.backend.escape_when_exhausted = true;  // look, then let it close
  (void)write_protect_panel();
  session.backend.show_frozen();
  EXPECT_EQ(screen_text(8, 36, 7), "PROTECT");
  EXPECT_EQ(screen_text(9, 28, 22), "Select protect option:");
  EXPECT_EQ(screen_text(11, 36, 7), "( ) Yes");
  EXPECT_EQ(screen_text(12, 36, 6), "(\x07) No");
  EXPECT_EQ(video_cursor.row, 12) << "the set has the focus on the marked choice";
  EXPECT_EQ(video_cursor.col, 37);
}

// Every settings panel: the key line while it is open, and the screen given back after it.
struct any_panel {
  const char* what;
  std::function<void()> run;
};

TEST_F(option_panel_screen, every_settings_panel_shows_its_key_line_and_gives_the_screen_back) {
  const std::vector<any_panel> panels = {
      {"printer port", printer_port_panel},
      {"LCD display", lcd_display_panel},
      {"protect", write_protect_panel},
      {"DTMF functions", [] { dtmf_functions_panel(); }},
      {"user's functions", [] { users_functions_panel(); }},
      {"miscellaneous functions", [] { other_functions_panel(); }},
  };
  std::string key_line = " F1 Help  Tab Next Field  Shift-Tab Previous Field";
  key_line.resize(80, ' ');
  for (const auto& p : panels) {
    SCOPED_TRACE(p.what);
    clear_screen(0xB0, 0x17);
    put_text(24, 0, "main window keys", 0x30, 0x30);
    std::vector<std::string> before;
    for (int r = 0; r < 25; ++r) before.push_back(screen_row(r));

    // While open: the panel's key line, "F1", "Tab" and "Shift-Tab" in bold.
    session.keys({f1});
    menu_commands.help = [](const char*) { help_calls.push_back(screen_row(24)); };
    help_calls.clear();
    session.keys({esc});
    p.run();
    ASSERT_EQ(help_calls.size(), 1u);
    EXPECT_EQ(help_calls[0], key_line);

    for (int r = 0; r < 25; ++r) EXPECT_EQ(screen_row(r), before[r]) << "row " << r;
    EXPECT_EQ(attr_at(24, 0), 0x30);
  }
}

std::string key_line_attrs;

TEST_F(option_panel_screen, key_line_colours) {
  menu_commands.help = [](const char*) {
    for (int c = 0; c < 80; ++c) key_line_attrs += char(attr_at(24, c));
  };
  session.keys({f1, esc});
  printer_port_panel();
  ASSERT_EQ(key_line_attrs.size(), 80u);
  const auto attr = [](int c) { return uint8_t(key_line_attrs[size_t(c)]); };
  EXPECT_EQ(attr(0), color_data.menu_text_color);
  EXPECT_EQ(attr(1), color_data.menu_bold_color) << "F1";
  EXPECT_EQ(attr(2), color_data.menu_bold_color) << "F1";
  EXPECT_EQ(attr(3), color_data.menu_text_color);
  EXPECT_EQ(attr(10), color_data.menu_bold_color) << "Tab";
  EXPECT_EQ(attr(13), color_data.menu_text_color);
  EXPECT_EQ(attr(26), color_data.menu_bold_color) << "Shift-Tab";
  EXPECT_EQ(attr(34), color_data.menu_bold_color) << "Shift-Tab";
  EXPECT_EQ(attr(35), color_data.menu_text_color);
  EXPECT_EQ(attr(79), color_data.menu_text_color);
}

}  // namespace
