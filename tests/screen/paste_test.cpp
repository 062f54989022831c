// Pasted text on the headless screen: it types into the text field that has the focus and nowhere
// else. A paste never answers a question, presses a button or runs a command.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/startup.h"
#include "harness.h"
#include "model/chanedit.h"
#include "model/channel.h"
#include "model/settings.h"
#include "platform/clock.h"
#include "platform/progdir.h"
#include "platform/keys.h"
#include "shots.h"
#include "stdpanel/panels.h"
#include "temp_dir.h"
#include "ui/window.h"

namespace fs = std::filesystem;

namespace {

const char* const questions[] = {"Blank Channel?", "Channel Table Not Saved.  Are You Sure?",
                                 "File Exists.  Overwrite?"};

int beeps() {
  int n = 0;
  for (const speaker_event& e : speaker_log()) n += e.hz != 0;
  return n;
}

std::string blank_row(int n) {
  char r[64];
  make_blank_channel(r, n);
  return r;
}

bool shows(const screen_shot& shot, const std::string& text) {
  for (int r = 0; r < 25; ++r)
    if (shot.text(r, 0, 80).find(text) != std::string::npos) return true;
  return false;
}

TEST(PastedText, NeverAnswersAQuestion) {
  for (const char* question : questions) {
    SCOPED_TRACE(question);
    headless_session session;
    recording_backend keyboard;
    set_screen_backend(&keyboard);
    speaker_log().clear();
    // "y" and a line end would each answer Yes if they were typed.
    script_paste(keyboard, "y\r");
    script_paste(keyboard, "Y");
    keyboard.keys.push_back(keys::esc);
    EXPECT_EQ(confirmation_panel(8, question), 0);
    EXPECT_TRUE(keyboard.keys.empty());
    EXPECT_TRUE(keyboard.pastes.empty()) << "each paste is taken and dropped";
    EXPECT_EQ(beeps(), 2) << "one beep for each paste dropped";
    // The question was still up when Esc was read.
    ASSERT_FALSE(keyboard.shots.empty());
    EXPECT_TRUE(shows(keyboard.shots.back(), question));
    set_screen_backend(&session.backend);
  }
}

TEST(PastedText, TypesIntoTheFocusedFieldThroughItsChecks) {
  struct paste_case {
    const char* what;
    std::string text;
    std::vector<key_code> then;  // keys pressed after the paste
    std::string frequency;       // the row's frequency afterwards; empty: the row as it was
    std::vector<std::string> errors;
  };
  const paste_case cases[] = {
      {"a frequency, then Enter", "145.625", {keys::enter}, "145.6250", {}},
      {"its line end does not press OK", "146.5\r\n", {keys::esc}, "", {}},
      {"cut at the field's length", "147.1250999999", {keys::enter}, "147.1250", {}},
      {"escape sequences and controls dropped", "14\033[A8\t.5\033OP", {keys::enter}, "148.5000",
       {}},
      {"checked like typing", "174", {keys::tab, keys::esc}, "",
       {"Range: 130.0000-173.9950 in 5/12.5KHz Steps"}},
  };
  for (const paste_case& c : cases) {
    SCOPED_TRACE(c.what);
    headless_session session;
    recording_backend keyboard;
    panel_recorder panels;
    set_screen_backend(&keyboard);
    set_panel_recorder(&panels);
    new_channel_list();
    replace_channel(7, blank_row(7).c_str());
    is_saved = 1;
    script_paste(keyboard, c.text);
    for (key_code k : c.then) keyboard.keys.push_back(k);
    edit_channel(7);
    if (c.frequency.empty()) {
      EXPECT_EQ(std::string(channel_list[7]), blank_row(7));
      EXPECT_EQ(is_saved, 1);
    } else {
      EXPECT_EQ(std::string(channel_list[7]).substr(10, 8), c.frequency) << channel_list[7];
    }
    EXPECT_EQ(panels.errors, c.errors);
    EXPECT_TRUE(keyboard.keys.empty());
    set_panel_recorder(nullptr);
    set_screen_backend(&session.backend);
  }
}

// The whole program on a channel file, run with the given script: the table it leaves, is_saved,
// the selected channel and the questions asked.
struct program_run {
  std::vector<std::string> table;
  int saved = 0, select = 0;
  std::vector<std::string> questions;
  size_t keys_left = 0;
};

program_run run_with(const std::function<void(headless_backend&)>& script) {
  temp_dir tmp{"rmp-paste"};
  fs::path old_cwd = fs::current_path();
  fs::current_path(tmp.path);
  fs::copy(fs::path(RMP_SOURCE_DIR) / "data", tmp.path / "prog");
  fs::copy_file(fs::path(RMP_SOURCE_DIR) / "tests" / "fixtures" / "golden.rmp",
                tmp.path / "golden.rmp");
  program_dir = (tmp.path / "prog").string() + "/";
  headless_session session;
  recording_backend keyboard;
  set_screen_backend(&keyboard);
  init_tcua(2, 0);
  exploding_boxes = 0;
  new_channel_list();
  reset_radio_settings();
  channel_start = channel_select = 1;
  panel_recorder panels;
  panels.answer_only = false;
  set_panel_recorder(&panels);
  script(keyboard);
  run_program("golden.rmp");
  program_run r{channel_rows(), is_saved, channel_select, panels.questions, keyboard.keys.size()};
  set_panel_recorder(nullptr);
  set_screen_backend(&session.backend);
  fs::current_path(old_cwd);
  return r;
}

// Pastes in the main window, as its type-ahead and commands and over the question Del asks,
// leave the table as the file has it.
TEST(PastedText, InTheMainWindowChangesNothing) {
  program_run loaded = run_with([](headless_backend& k) { k.keys.push_back(keys::alt_x); });
  program_run pasted = run_with([](headless_backend& k) {
    script_paste(k, "15\r");       // type-ahead to channel 15, then Enter edits it
    script_paste(k, "\033x\033fo");  // Alt-X, Alt-F and Open as text
    k.keys.push_back(keys::del);
    script_paste(k, "y\r");
    k.keys.push_back(keys::esc);  // No
    k.keys.push_back(keys::alt_x);
  });
  EXPECT_EQ(pasted.keys_left, 0u);
  EXPECT_EQ(pasted.questions, std::vector<std::string>{"Blank Channel?"});
  EXPECT_EQ(pasted.saved, 1);
  EXPECT_EQ(pasted.select, loaded.select) << "a pasted number is no type-ahead";
  EXPECT_EQ(pasted.table, loaded.table);
  EXPECT_FALSE(is_blank_channel(loaded.table[size_t(loaded.select)].c_str()));
}

}  // namespace
