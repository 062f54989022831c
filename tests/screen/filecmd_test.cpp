// The file commands on a temporary directory: a name from the command line, Open through the
// prompt, Save and Save As with the overwrite question, the unsaved-table guard, the pattern
// offered again, the title and the key line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/chanfile.h"
#include "files/filecmd.h"
#include "harness.h"
#include "shots.h"
#include "temp_dir.h"
#include "model/channel.h"
#include "model/settings.h"
#include "platform/fileio.h"
#include "stdpanel/panels.h"
#include "platform/keys.h"
#include "ui/window.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* not_found = "File Not Found or Cannot Open File";
constexpr const char* overwrite = "File Exists.  Overwrite?";
constexpr const char* cannot_create = "Cannot Open File For Output";
constexpr const char* unsaved = "Channel Table Not Saved.  Are You Sure?";


std::string sample_file() { return read_file(fs::path(RMP_SOURCE_DIR) / "data" / "CLUB.RMP"); }

std::string table_rows() {
  std::string all;
  for (char* row : channel_list) all += row;
  return all;
}

// A program just started in a fresh directory: UNTITLED, "*.*", an empty table, no history, the
// process working in the directory.
struct program {
  temp_dir tmp{"rmp-filecmd"};
  fs::path dir = tmp.path, old_cwd;
  headless_session session;
  recording_backend screen;
  panel_recorder recorder;

  program() {
    old_cwd = fs::current_path();
    fs::current_path(dir);
    set_screen_backend(&screen);
    set_panel_recorder(&recorder);
    std::strcpy(filename, "UNTITLED");
    std::strcpy(filespec, "*.*");
    forget_history();
    reset_radio_settings();
    new_channel_list();
    fio_clear_failures();
  }
  ~program() {
    fio_clear_failures();
    set_panel_recorder(nullptr);
    forget_history();
    fs::current_path(old_cwd);
  }
  static void forget_history() {
    for (int i = 0; i < filename_history->count; ++i) std::free(filename_history->list[i]);
    std::free(filename_history->list);
    *filename_history = {};
  }
  program& keys(std::initializer_list<uint16_t> codes) {
    for (uint16_t k : codes) screen.keys.push_back(k);
    return *this;
  }
  program& type(const std::string& text) {
    for (char c : text) screen.keys.push_back(ascii_key(c));
    return *this;
  }
  // A table with unsaved changes: one channel edited.
  void edit_a_channel() {
    char row[channel_row_size];
    merge_channel(row, 7, "146.520", 1, " 00.000", 1, 1, 1);
    replace_channel(7, row);
    is_saved = 0;
  }
  std::string title_row() const { return screen_text(1, 1, 50); }
};

// The title row as update_title draws it: a centred name between the frame's corners.
std::string framed(const std::string& title) {
  std::string row(50, '\xC4');
  row.front() = '\xDA';
  row.back() = '\xB7';
  row.replace(size_t((50 - int(title.size())) / 2), title.size(), title);
  return row;
}

}  // namespace

// ---- the command line ----------------------------------------------------------------------

TEST(FileCommands, NameFromTheCommandLine) {
  struct {
    const char* name;
    const char* create;      // the file made under that name first, or null
    const char* contents;    // null: the sample channel file
    std::vector<std::string> want_errors;
    bool want_loaded;
  } const cases[] = {
      {"NOSUCH.RMP", nullptr, nullptr, {not_found}, false},
      {"Club.rmp", "Club.rmp", nullptr, {}, true},
      {"club.rmp", "Club.rmp", nullptr, {not_found}, false},  // names are case-sensitive here
      {"my radio.rmp", "my radio.rmp", nullptr, {}, true},
      {"caf\xC3\xA9.rmp", "caf\xC3\xA9.rmp", nullptr, {}, true},
      {"NOTES.TXT", "NOTES.TXT", "just some notes\r\n", {"File Is Not An RMP Type File"}, false},
      {"SUBDIR", nullptr, nullptr, {not_found}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    program p;
    fs::create_directories(p.dir / "SUBDIR");
    if (c.create) write_file(p.dir / c.create, c.contents ? c.contents : sample_file());
    lcd_display = 2;  // the sample's display mode is "Channel"
    const std::string title_before = p.title_row();
    open_file(c.name);
    EXPECT_EQ(p.recorder.errors, c.want_errors);
    EXPECT_EQ(is_saved, 1);
    if (c.want_loaded) {
      EXPECT_STREQ(filename, c.name);
      // UTF-8 names are shown in code page 437: é is the one cell 0x82.
      const std::string shown = c.name == std::string("caf\xC3\xA9.rmp") ? "caf\x82.rmp" : c.name;
      EXPECT_EQ(p.title_row(), framed(shown));
      EXPECT_FALSE(is_blank_channel(channel_list[3]));
      EXPECT_EQ(lcd_display, 1);
      EXPECT_EQ(screen_text(7, 69, 9), "Channel  ");
    } else {
      // The table is empty; the name, the title and the settings are as they were.
      EXPECT_STREQ(filename, "UNTITLED");
      EXPECT_EQ(p.title_row(), title_before);
      EXPECT_TRUE(is_blank_channel_list());
      EXPECT_EQ(lcd_display, 2);
    }
    EXPECT_STREQ(filespec, "*.*");
    EXPECT_TRUE(p.screen.shots.empty());  // no prompt
  }
}

TEST(FileCommands, CommandLineNameLongerThanAPathIsRefused) {
  program p;
  write_file(p.dir / "Club.rmp", sample_file());
  open_file("Club.rmp");
  const std::string huge(path_size + 5, 'a');
  open_file(huge.c_str());
  EXPECT_EQ(p.recorder.errors, std::vector<std::string>{not_found});
  EXPECT_STREQ(filename, "Club.rmp");
  // Nothing was read, so the table is still the one loaded.
  EXPECT_FALSE(is_blank_channel_list());
}

// ---- Save ----------------------------------------------------------------------------------

TEST(FileCommands, SaveRightAfterStartWritesUntitledHere) {
  struct {
    const char* name;
    const char* existing;  // what UNTITLED holds before, or null
    std::vector<int> answers;
    std::vector<std::string> want_questions;
    bool want_written;
  } const cases[] = {
      {"no file yet", nullptr, {}, {}, true},
      {"exists, Yes", "old bytes", {1}, {overwrite}, true},
      {"exists, No", "old bytes", {0}, {overwrite}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    program p;
    if (c.existing) write_file(p.dir / "UNTITLED", c.existing);
    p.edit_a_channel();
    for (int a : c.answers) p.recorder.answers.push_back(a);
    save_file();
    EXPECT_EQ(p.recorder.questions, c.want_questions);
    EXPECT_TRUE(p.recorder.errors.empty());
    if (c.want_written) {
      EXPECT_EQ(read_file(p.dir / "UNTITLED"), channel_file_text());
      EXPECT_EQ(is_saved, 1);
    } else {
      EXPECT_EQ(read_file(p.dir / "UNTITLED"), c.existing);
      EXPECT_EQ(is_saved, 0);
    }
  }
}

TEST(FileCommands, SaveToTheFileJustOpenedAsksToo) {
  program p;
  write_file(p.dir / "Club.rmp", sample_file());
  open_file("Club.rmp");
  p.recorder.answers.push_back(1);
  save_file();
  EXPECT_EQ(p.recorder.questions, std::vector<std::string>{overwrite});
  EXPECT_EQ(read_file(p.dir / "Club.rmp"), sample_file());  // the writer gives back its input
}

TEST(FileCommands, SaveToADirectoryAsksNothingAndFails) {
  program p;
  fs::create_directories(p.dir / "UNTITLED");
  p.edit_a_channel();
  save_file();
  EXPECT_TRUE(p.recorder.questions.empty());
  EXPECT_EQ(p.recorder.errors, std::vector<std::string>{cannot_create});
  EXPECT_EQ(is_saved, 0);
}

// ---- Save As -------------------------------------------------------------------------------

TEST(FileCommands, SaveAs) {
  struct {
    const char* name;
    const char* typed;
    const char* existing;  // content of a file of that name before, or null
    std::vector<int> answers;
    std::vector<std::string> want_questions, want_errors;
    bool want_saved;
  } const cases[] = {
      {"a new name keeps its case", "New Radio.Rmp", nullptr, {}, {}, {}, true},
      {"an existing name, Yes", "Old.rmp", "old bytes", {1}, {overwrite}, {}, true},
      {"an existing name, No", "Old.rmp", "old bytes", {0}, {overwrite}, {}, false},
      {"a directory", "SUBDIR", nullptr, {}, {}, {cannot_create}, false},
      {"in a missing directory", "NODIR/x.rmp", nullptr, {}, {}, {cannot_create}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    program p;
    fs::create_directories(p.dir / "SUBDIR");
    if (c.existing) write_file(p.dir / c.typed, c.existing);
    p.edit_a_channel();
    update_title();
    for (int a : c.answers) p.recorder.answers.push_back(a);
    p.type(c.typed).keys({keys::enter});
    saveas_file();
    EXPECT_EQ(p.recorder.questions, c.want_questions);
    EXPECT_EQ(p.recorder.errors, c.want_errors);
    if (c.want_saved) {
      EXPECT_STREQ(filename, c.typed);
      EXPECT_EQ(p.title_row(), framed(c.typed));
      EXPECT_EQ(read_file(p.dir / c.typed), channel_file_text());
      EXPECT_EQ(is_saved, 1);
    } else {
      EXPECT_STREQ(filename, "UNTITLED");
      EXPECT_EQ(p.title_row(), framed("UNTITLED"));
      EXPECT_EQ(is_saved, 0);
      if (c.existing) {
        EXPECT_EQ(read_file(p.dir / c.typed), c.existing);
      }
    }
    EXPECT_FALSE(fs::exists(p.dir / "NODIR"));
    EXPECT_FALSE(fs::exists(p.dir / "UNTITLED"));
  }
}

TEST(FileCommands, SaveAsThatFailsToWriteKeepsTheOldFileWhole) {
  program p;
  write_file(p.dir / "Old.rmp", sample_file());
  p.edit_a_channel();
  p.recorder.answers.push_back(1);
  fio_inject_failure(fio_op::write, EIO);
  p.type("Old.rmp").keys({keys::enter});
  saveas_file();
  EXPECT_EQ(p.recorder.questions, std::vector<std::string>{overwrite});
  EXPECT_EQ(p.recorder.errors, std::vector<std::string>{"Write Error; File Not Saved"});
  EXPECT_EQ(read_file(p.dir / "Old.rmp"), sample_file());
  EXPECT_EQ(is_saved, 0);
  // Nothing but the old file is left in the directory.
  EXPECT_EQ(std::distance(fs::directory_iterator(p.dir), fs::directory_iterator()), 1);
}

TEST(FileCommands, SaveAsEscChangesNothing) {
  program p;
  p.edit_a_channel();
  p.type("Other.rmp").keys({keys::esc});
  saveas_file();
  EXPECT_STREQ(filename, "UNTITLED");
  EXPECT_TRUE(fs::is_empty(p.dir));
  EXPECT_EQ(filename_history->count, 0);
}

// ---- Open through the prompt ---------------------------------------------------------------

TEST(FileCommands, OpenThenEscChangesNothingNotEvenTheTable) {
  program p;
  write_file(p.dir / "Club.rmp", sample_file());
  open_file("Club.rmp");
  const std::string rows = table_rows();
  p.keys({keys::tab, keys::esc});
  open_file(nullptr);
  EXPECT_EQ(table_rows(), rows);
  EXPECT_STREQ(filename, "Club.rmp");
  EXPECT_STREQ(filespec, "*.*");
  EXPECT_TRUE(p.recorder.questions.empty());
  EXPECT_FALSE(p.screen.shots.empty());
}

TEST(FileCommands, UnsavedChangesAreAskedAboutBeforeThePrompt) {
  struct {
    int answer;
    bool want_prompt;
  } const cases[] = {{0, false}, {1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    program p;
    p.edit_a_channel();
    const std::string rows = table_rows();
    p.recorder.answers.push_back(c.answer);
    if (c.want_prompt) p.keys({keys::esc});
    open_file(nullptr);
    EXPECT_EQ(p.recorder.questions, std::vector<std::string>{unsaved});
    EXPECT_EQ(p.screen.shots.empty(), !c.want_prompt);
    EXPECT_EQ(table_rows(), rows);
    // The work is still unsaved after the prompt is left, whatever the answer was, so that
    // leaving asks again.
    EXPECT_EQ(is_saved, 0);
  }
}

TEST(FileCommands, ThePatternChosenIsOfferedNextTime) {
  program p;
  write_file(p.dir / "Club.rmp", sample_file());
  write_file(p.dir / "NOTES.TXT", "notes\r\n");
  // Open: the pattern *.rmp, then the first file it lists.
  p.type("*.rmp").keys({keys::tab, keys::enter});
  open_file(nullptr);
  EXPECT_STREQ(filename, (p.dir / "Club.rmp").c_str());
  EXPECT_STREQ(filespec, "*.rmp");
  ASSERT_LE(std::strlen(filename), 48u);
  EXPECT_EQ(p.title_row(), framed(filename));
  EXPECT_EQ(filename_history->count, 1);
  // Save As offers it: its file list shows only the channel file.
  p.keys({keys::esc});
  saveas_file();
  const screen_shot& s = p.screen.shots.back();
  EXPECT_NE(s.text(5, 9, 29).find("*.rmp"), std::string::npos);
  EXPECT_EQ(s.text(6, 10, 8), "Club.rmp");
  EXPECT_EQ(s.text(6, 25, 9), std::string(9, ' '));
}

TEST(FileCommands, AFailedOpenThroughThePromptKeepsNameAndPattern) {
  program p;
  write_file(p.dir / "Club.rmp", sample_file());
  write_file(p.dir / "BAD.RMP", "not a channel file\r\n");
  open_file("Club.rmp");
  p.type("BAD*").keys({keys::tab, keys::enter});
  open_file(nullptr);
  EXPECT_EQ(p.recorder.errors, std::vector<std::string>{"File Is Not An RMP Type File"});
  EXPECT_STREQ(filename, "Club.rmp");
  EXPECT_STREQ(filespec, "*.*");
  EXPECT_TRUE(is_blank_channel_list());
  EXPECT_EQ(is_saved, 1);
}

// The file is listed, then goes or turns into something else before it is opened.
TEST(FileCommands, AFileThatVanishedOrChangedAfterListingIsNotFound) {
  struct {
    const char* what;
    void (*change)(const fs::path&);
  } const cases[] = {
      {"removed", [](const fs::path& p) { fs::remove(p); }},
      {"now a FIFO",
       [](const fs::path& p) {
         fs::remove(p);
         ::mkfifo(p.c_str(), 0644);
       }},
      {"now a directory",
       [](const fs::path& p) {
         fs::remove(p);
         fs::create_directory(p);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    program p;
    write_file(p.dir / "Gone.rmp", sample_file());
    p.edit_a_channel();
    const std::string rows = table_rows();
    // The file changes while the prompt shows it.
    static fs::path victim;
    static void (*change)(const fs::path&);
    victim = p.dir / "Gone.rmp";
    change = c.change;
    struct changing_backend : recording_backend {
      uint16_t get_key() override {
        if (fs::is_regular_file(victim)) change(victim);
        return recording_backend::get_key();
      }
    } changing;
    changing.keys = {keys::tab, keys::enter};
    set_screen_backend(&changing);
    p.recorder.answers.push_back(1);
    open_file(nullptr);
    EXPECT_EQ(p.recorder.errors, std::vector<std::string>{not_found});
    EXPECT_STREQ(filename, "UNTITLED");
    EXPECT_EQ(table_rows(), rows);
    EXPECT_EQ(is_saved, 0);
  }
}

// ---- the key line and the title ------------------------------------------------------------

TEST(FileCommands, PromptShowsItsKeyLineAndGivesTheOldOneBack) {
  program p;
  put_text(24, 0, "THE MAIN KEY LINE", 0x70, 0x70);
  const std::string before = screen_text(24, 0, 80);
  p.keys({keys::esc});
  open_file(nullptr);
  ASSERT_EQ(p.screen.shots.size(), 1u);
  EXPECT_EQ(p.screen.shots[0].text(24, 0, 56),
            " F1 Help  Tab Next Field  Shift-Tab Previous Field      ");
  EXPECT_EQ(screen_text(24, 0, 80), before);
}

TEST(FileCommands, TitleIsTheNameCentredOrItsEnd) {
  const std::string long_name = "/home/operator/radio/club/2024/summer/repeaters-north.rmp";
  struct {
    std::string name;
    std::string want;
  } const cases[] = {
      {"UNTITLED", framed("UNTITLED")},
      {"Club.rmp", framed("Club.rmp")},
      {"a|b.rmp", framed("a|b.rmp")},  // drawn as it is, not as hot-key markup
      {std::string(48, 'x'), framed(std::string(48, 'x'))},
      {long_name, framed("..." + long_name.substr(long_name.size() - 45))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    program p;
    std::snprintf(filename, sizeof filename, "%s", c.name.c_str());
    update_title();
    EXPECT_EQ(p.title_row(), c.want);
    // The frame: 12 rows by 50 columns from (1, 1), box style 3.
    EXPECT_EQ(screen_text(12, 1, 1), "\xD4");
    EXPECT_EQ(screen_text(12, 50, 1), "\xBC");
    EXPECT_EQ(screen_text(6, 50, 1), "\xBA");
    EXPECT_EQ(attr_at(1, 1), color_data.menu_border_color);
    EXPECT_EQ(attr_at(1, 25), color_data.menu_text_color);
  }
}
