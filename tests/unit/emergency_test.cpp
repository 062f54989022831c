// The emergency copy written when the program is told to end with unsaved changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "files/chanfile.h"
#include "files/emergency.h"
#include "model/channel.h"
#include "model/settings.h"
#include "stdpanel/panels.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {
// Each test runs with a temporary directory as the current one, because emergency_save may fall
// back to a bare name there, and with a recorder in place of the panels. The tests follow a copy
// from the choice of a free name, through writing and loading it back, to the directories tried
// when the file's own is missing. The channel list, the settings and is_saved are globals shared
// with the code under test, so SetUp resets the list and settings before a test edits anything.
struct emergency_fixture : testing::Test {
  temp_dir tmp{"rmp-emergency"};
  fs::path dir = tmp.path;
  fs::path old_cwd = fs::current_path();
  panel_recorder rec;
  void SetUp() override {
    fs::current_path(dir);
    set_panel_recorder(&rec);
    new_channel_list();
    reset_radio_settings();
  }
  void TearDown() override {
    set_panel_recorder(nullptr);
    // TearDown runs before the members are destroyed, so the process has left the temporary
    // directory by the time tmp goes.
    fs::current_path(old_cwd);
  }
  // Sets is_saved to 0 explicitly, since emergency_save writes nothing when there are no unsaved
  // changes.
  void edit_a_channel() {
    char row[channel_row_size];
    merge_channel(row, 5, "145.6250", 3, "-00.6000", 1, 2, 13);
    replace_channel(5, row);
    is_saved = 0;
  }
};

TEST_F(emergency_fixture, NamesNeverTakeAnExistingFile) {
  struct {
    const char* current;
    std::vector<const char*> existing;
    const char* expect;
  } const cases[] = {
      {"UNTITLED", {}, "UNTITLED.save"},
      {"", {}, "UNTITLED.save"},
      {"club.rmp", {}, "club.rmp.save"},
      {"club.rmp", {"club.rmp.save"}, "club.rmp.save.1"},
      {"club.rmp", {"club.rmp.save", "club.rmp.save.1"}, "club.rmp.save.2"},
  };
  for (const auto& c : cases) {
    // Relative names and dir meet here because SetUp made dir the current directory. The files are
    // removed after each case, so that one case's copies do not push the next to a higher number.
    for (const char* e : c.existing) std::ofstream(dir / e) << "keep";
    EXPECT_EQ(emergency_save_name(c.current), c.expect) << c.current;
    for (const char* e : c.existing) fs::remove(dir / e);
  }
}

TEST_F(emergency_fixture, WritesALoadableCopyBesideTheFile) {
  edit_a_channel();
  lcd_display = 2;
  std::ofstream(dir / "club.rmp.save") << "older copy";
  std::string path = emergency_save((dir / "club.rmp").string());
  ASSERT_EQ(path, (dir / "club.rmp.save.1").string());
  EXPECT_EQ(read_file(dir / "club.rmp.save"), "older copy");  // untouched
  EXPECT_EQ(read_file(path), channel_file_text());
  // Copied before new_channel_list wipes the row, so the loaded row is compared with what was
  // saved.
  std::string row5 = channel_list[5];

  new_channel_list();
  ASSERT_EQ(load_channel_file(path.c_str()), load_result::ok);
  EXPECT_EQ(std::string(channel_list[5]), row5);
  // Loading puts the display setting in new_lcd_display, not in lcd_display, which still holds the
  // 2 set above.
  EXPECT_EQ(new_lcd_display, 2);
  EXPECT_TRUE(rec.errors.empty());
}

TEST_F(emergency_fixture, NothingUnsavedWritesNothing) {
  EXPECT_EQ(emergency_save("UNTITLED"), "");
  EXPECT_FALSE(fs::exists(dir / "UNTITLED.save"));
}

// The file's directory has gone: the copy goes into the current directory, then into $HOME.
TEST_F(emergency_fixture, AMissingDirectoryFallsBackToTheCurrentThenTheHomeDirectory) {
  edit_a_channel();
  EXPECT_EQ(emergency_save("/nonexistent-dir/club.rmp"), "club.rmp.save");
  EXPECT_EQ(read_file("club.rmp.save"), channel_file_text());

  fs::create_directory("home");
  const char* old_home = std::getenv("HOME");
  // The value is copied because the pointer from getenv may not survive the setenv below.
  std::string saved_home = old_home ? old_home : "";
  setenv("HOME", (fs::current_path() / "home").c_str(), 1);
  fs::current_path("/proc");  // nothing can be created here
  std::string path = emergency_save("/nonexistent-dir/club.rmp");
  // The directory and HOME are put back before the checks, so a failing check leaves neither
  // changed for later tests.
  fs::current_path(dir);
  if (old_home) setenv("HOME", saved_home.c_str(), 1); else unsetenv("HOME");
  // The plain name is free here although dir already holds a club.rmp.save: a name is taken only
  // if it exists in the directory being tried.
  EXPECT_EQ(path, (dir / "home" / "club.rmp.save").string());
  EXPECT_EQ(read_file(dir / "home" / "club.rmp.save"), channel_file_text());
}
}  // namespace
