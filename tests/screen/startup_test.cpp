// Start-up: the RMP.CFG reader, the painted main screen (against golden screens in colour and
// monochrome) and the user's screen and cursor given back at the end.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/startup.h"
#include "harness.h"
#include "temp_dir.h"
#include "model/channel.h"
#include "model/config.h"
#include "model/settings.h"
#include "model/status_box.h"
#include "platform/progdir.h"
#include "platform/keys.h"
#include "ui/window.h"

namespace fs = std::filesystem;

namespace {
TEST(Config, ReaderCases) {
  struct {
    const char* name;
    const char* content;  // null: no file
    int expect;
  } const cases[] = {
      {"missing", nullptr, 1},
      {"LPT3", "Default Printer Port: LPT3\n", 3},
      {"LPT2 CR LF", "Default Printer Port: LPT2\r\n", 2},
      {"digit 7", "Default Printer Port: LPT7\n", 1},
      {"prefix alone", "Default Printer Port: LPT\n", 1},
      {"prefix alone, no line end", "Default Printer Port: LPT", 1},
      {"lower case", "default printer port: lpt2\n", 1},
      {"second line", "something else\nDefault Printer Port: LPT3\n", 1},
      {"empty", "", 1},
      {"trailing text", "Default Printer Port: LPT2 and more\nxx\n", 2},
  };
  for (const auto& c : cases) {
    temp_dir d;
    fs::path cfg = d.path / "RMP.CFG";
    if (c.content) std::ofstream(cfg, std::ios::binary) << c.content;
    printer_port = 1;
    read_config(cfg.c_str());
    EXPECT_EQ(printer_port, c.expect) << c.name;
  }
  // A foreign file leaves a port already chosen as it is.
  temp_dir d;
  std::ofstream(d.path / "RMP.CFG") << "garbage\n";
  printer_port = 2;
  read_config((d.path / "RMP.CFG").c_str());
  EXPECT_EQ(printer_port, 2);
  printer_port = 1;
}

TEST(Config, WriterRoundTrip) {
  for (int port : {1, 2, 3, 9}) {
    temp_dir d;
    fs::path cfg = d.path / "RMP.CFG";
    printer_port = port;
    write_config(cfg.c_str());
    std::ifstream in(cfg, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string expect = std::string("Default Printer Port: LPT") +
                         char('0' + (port >= 1 && port <= 3 ? port : 1)) + "\n";
    EXPECT_EQ(ss.str(), expect);
    printer_port = 1;
    read_config(cfg.c_str());
    EXPECT_EQ(printer_port, port >= 1 && port <= 3 ? port : 1);
  }
  printer_port = 1;
  write_config("/nonexistent-dir/RMP.CFG");  // silently not written
  EXPECT_EQ(printer_port, 1);
}

TEST(StatusBox, ValuesCoverTheirColumns) {
  headless_session s;
  draw_status_box();
  struct {
    int port, lcd, protect;
    const char *port_text, *lcd_text, *protect_text;
  } const cases[] = {{1, 1, 1, "LPT1", "Channel  ", "Yes"},
                     {3, 2, 2, "LPT3", "Frequency", "No "},
                     {2, 7, 0, "LPT2", "???      ", "???"}};
  for (const auto& c : cases) {
    printer_port = c.port;
    lcd_display = c.lcd;
    write_protect = c.protect;
    update_status();
    EXPECT_EQ(screen_text(6, 70, 4), c.port_text);
    EXPECT_EQ(screen_text(7, 69, 9), c.lcd_text);
    EXPECT_EQ(screen_text(8, 65, 3), c.protect_text);
    EXPECT_EQ(attr_at(7, 69), color_data.menu_bold_color);
  }
  EXPECT_EQ(screen_text(5, 64, 6), "STATUS");
  EXPECT_EQ(screen_text(6, 56, 14), "Printer Port: ");
  reset_radio_settings();
  printer_port = 1;
}

TEST(StatusBox, AnotherWayToTheRadioIsShownInPlaceOfThePrinterPort) {
  headless_session s;
  draw_status_box();
  const std::string frame = screen_text(6, 77, 2);
  struct {
    const char* label;
    const char* shown;
  } const cases[] = {{"I2C-1", "I2C-1         "},
                     {"Simulated", "Simulated     "},
                     {"I2C-12345678901", "I2C-1234567890"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    set_status_adapter(c.label);
    printer_port = 2;  // whatever the Options menu holds
    update_status();
    EXPECT_EQ(screen_text(6, 56, 7), "Radio: ");
    EXPECT_EQ(attr_at(6, 56), color_data.menu_text_color);
    EXPECT_EQ(screen_text(6, 63, 14), c.shown);
    EXPECT_EQ(screen_text(6, 77, 2), frame);  // the box's frame is untouched
    EXPECT_EQ(attr_at(6, 63), color_data.menu_bold_color);
  }
  set_status_adapter("");
  printer_port = 1;
}

// The main screen as text and attributes, one golden pair per palette. UPDATE_GOLDEN=1 rewrites
// them from what the program draws (look at the result before committing it).
std::string attr_dump() {
  std::string out;
  char hex[3];
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) {
      std::snprintf(hex, sizeof hex, "%02X", attr_at(r, c));
      out += hex;
    }
    out += '\n';
  }
  return out;
}

void check_golden(const std::string& name, const std::string& actual) {
  fs::path p = fs::path(RMP_SOURCE_DIR) / "tests/fixtures" / name;
  if (std::getenv("UPDATE_GOLDEN")) {
    std::ofstream(p, std::ios::binary) << actual;
    return;
  }
  std::ifstream in(p, std::ios::binary);
  ASSERT_TRUE(in) << "missing golden " << p;
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(), actual) << name;
}

TEST(MainScreen, GoldenColourAndMonochrome) {
  for (bool mono : {false, true}) {
    headless_session s(mono);
    program_dir = "/nonexistent/";
    s.keys({keys::alt_x});
    // Capture the screen while run_app waits for its first key.
    struct capture : headless_backend {
      std::string text, attrs;
      uint16_t get_key() override {
        if (text.empty()) {
          text = screen_dump();
          attrs = attr_dump();
        }
        return headless_backend::get_key();
      }
    } cap;
    cap.mono = mono;
    cap.keys = s.backend.keys;
    set_screen_backend(&cap);
    init_tcua(2, 0);
    new_channel_list();
    reset_radio_settings();
    printer_port = 1;
    for (auto& e : video_buffer) e = {' ', 0x07};  // the user's screen
    my_gotoyx(7, 3);
    my_setcursor(0x0607);
    auto before = std::vector<screen_element>(video_buffer, video_buffer + 2000);
    run_program(nullptr);
    set_screen_backend(&s.backend);
    check_golden(mono ? "main_screen_mono.txt" : "main_screen.txt", cap.text);
    check_golden(mono ? "main_screen_mono.attr" : "main_screen.attr", cap.attrs);
    // Leaving gives the user's screen and cursor back.
    EXPECT_EQ(std::memcmp(before.data(), video_buffer, screen_bytes()), 0);
    EXPECT_EQ(my_wherey(), 7);
    EXPECT_EQ(my_wherex(), 3);
    EXPECT_EQ(my_getcursor(), 0x0607u);
    EXPECT_NE(cap.text.find("EEPROM Programmer Software"), std::string::npos);
    EXPECT_NE(cap.text.find("Version 6.0 (QV-318)"), std::string::npos);
  }
}

TEST(ProgramDir, DataFilesLieBesideTheExecutable) {
  set_program_dir("ignored");
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  exe[n] = 0;
  std::string dir = fs::path(exe).parent_path().string() + "/";
  EXPECT_EQ(program_dir, dir);
  EXPECT_EQ(std::string(default_dir("RMP.CFG")), dir + "RMP.CFG");
  EXPECT_EQ(std::string(default_dir("TARVOS.HLP")), dir + "TARVOS.HLP");
}
}  // namespace
