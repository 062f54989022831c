// The unsaved-work guard: when it asks, what Yes and No do, and which settings count as work to
// lose when the table is blank.
#include "model/guard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "files/chanfile.h"
#include "model/channel.h"
#include "model/settings.h"
#include "stdpanel/panels.h"
#include "temp_dir.h"

namespace {

const std::string question = "Channel Table Not Saved.  Are You Sure?";

void fill_channel(int number) {
  char row[channel_row_size];
  merge_channel(row, number, "145.62", 3, "-00.60", 1, 2, 12);
  replace_channel(number, row);
}

class guard_test : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_radio_settings();
    new_channel_list();
    remember_settings();
    set_panel_recorder(&panels);
  }
  void TearDown() override {
    set_panel_recorder(nullptr);
    reset_radio_settings();
    remember_settings();
  }
  panel_recorder panels;
};

TEST_F(guard_test, asks_only_when_unsaved_work_would_be_lost) {
  struct guard_case {
    const char* what;
    std::function<void()> work;  // what the user did since the settings were last kept
    bool asks;
  };
  const std::vector<guard_case> cases = {
      {"nothing done", [] {}, false},
      {"a channel edited", [] { fill_channel(5); is_saved = 0; }, true},
      {"a channel, but saved", [] { fill_channel(5); is_saved = 1; }, false},
      {"DTMF OK with a change on a blank table", [] { ani_timing = 1; is_saved = 0; }, true},
      {"a dial memory changed on a blank table",
       [] { std::strcpy(auto_dialer_memory[6], "12"); is_saved = 0; }, true},
      {"the time-out changed on a blank table", [] { tot = 5; is_saved = 0; }, true},
      {"DTMF OK without a change on a blank table", [] { is_saved = 0; }, false},
      {"a setting changed and changed back", [] { bcl = 1; bcl = 2; is_saved = 0; }, false},
      {"settings changed, but saved", [] { power = 2; is_saved = 1; }, false},
      // The printer port lives in the configuration file, not in the channel file.
      {"only the printer port changed", [] { printer_port = 2; is_saved = 0; }, false},
  };
  for (const guard_case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_radio_settings();
    new_channel_list();
    remember_settings();
    c.work();
    const int was_saved = is_saved;
    for (int answer : {0, 1}) {
      panels.questions.clear();
      panels.answers = {answer};
      is_saved = was_saved;
      const int result = are_you_sure_dialog();
      if (!c.asks) {
        EXPECT_TRUE(panels.questions.empty());
        EXPECT_EQ(result, 1);
        EXPECT_EQ(is_saved, was_saved);
        continue;
      }
      EXPECT_EQ(panels.questions, std::vector<std::string>{question});
      EXPECT_EQ(result, answer);
      EXPECT_EQ(is_saved, answer == 1 ? 1 : 0) << "Yes marks the work given up";
    }
  }
}

// The settings kept are those of the last file loaded or saved: blanking the last channel of a
// file leaves without a question, changing its settings does not.
TEST_F(guard_test, a_load_and_a_save_keep_the_settings_they_carry) {
  power = 2;
  std::strcpy(env_code, "123");
  fill_channel(9);
  const std::string file = channel_file_text();

  reset_radio_settings();
  ASSERT_EQ(load_channel_bytes(file), load_result::ok);
  commit_channel_settings();
  ASSERT_EQ(power, 2);
  new_channel_list();  // the last channel blanked: the table is blank, the settings the file's
  is_saved = 0;
  EXPECT_EQ(are_you_sure_dialog(), 1);
  EXPECT_TRUE(panels.questions.empty());

  scan = 2;  // then a settings panel changes one
  panels.answers = {0};
  EXPECT_EQ(are_you_sure_dialog(), 0);
  EXPECT_EQ(panels.questions, std::vector<std::string>{question});

  temp_dir dir;
  const std::string path = (dir.path / "kept.rmp").string();
  ASSERT_EQ(save_it(path.c_str()), 1);
  is_saved = 0;  // OK in a panel again, nothing changed since the save
  panels.questions.clear();
  EXPECT_EQ(are_you_sure_dialog(), 1);
  EXPECT_TRUE(panels.questions.empty());
}

}  // namespace
