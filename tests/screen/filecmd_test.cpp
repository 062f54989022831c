// The file commands on a temporary directory: a name from the command line, Open through the
// prompt, Save and Save As with the overwrite question, the unsaved-table guard, the pattern
// offered again, the title and the key line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "files/chanfile.h"
#include "files/csv.h"
#include "files/filecmd.h"
#include "files/import_report.h"
#include "files/list_file.h"
#include "harness.h"
#include "model/guard.h"
#include "ordinary_user.h"
#include "shots.h"
#include "temp_dir.h"
#include "model/channel.h"
#include "model/settings.h"
#include "platform/fileio.h"
#include "stdpanel/help_hook.h"
#include "stdpanel/panels.h"
#include "platform/keys.h"
#include "platform/mouse.h"
#include "ui/tcua.h"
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
      {"NOTES.TXT", "NOTES.TXT", "just some notes\r\n",
       {"File Is Not An RMP Type File",
        "Not a CSV List Either: No Location or Frequency Column in Its First Line"},
       false},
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
  const std::string rows = table_rows();
  p.type("BAD*").keys({keys::tab, keys::enter});
  open_file(nullptr);
  EXPECT_EQ(p.recorder.errors,
            (std::vector<std::string>{
                "File Is Not An RMP Type File",
                "Not a CSV List Either: No Location or Frequency Column in Its First Line"}));
  EXPECT_STREQ(filename, "Club.rmp");
  EXPECT_STREQ(filespec, "*.*");
  EXPECT_EQ(table_rows(), rows);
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

// ---- CSV lists -----------------------------------------------------------------------------

namespace {

// A row as the main window shows it.
std::string shown_row(int n, const char* frequency, const char* offset, const char* mode,
                      const char* tone) {
  char text[80];
  std::snprintf(text, sizeof text, "  %03d   \xB3 %s  \xB3 %s \xB3 %-5s \xB3 %5s", n, frequency,
                offset, mode, tone);
  return text;
}

// A list every line of which the radio holds as it is.
const std::string clean_list =
    "Location,Frequency,Duplex,Offset,Tone,rToneFreq\r\n"
    "1,145.6125,-,0.6,Tone,100.0\r\n"
    "5,146.52,,,,\r\n";

std::vector<std::string> clean_list_rows() {
  std::vector<std::string> rows;
  for (int i = 0; i < channel_count; ++i) {
    char blank[channel_row_size];
    make_blank_channel(blank, i);
    rows.push_back(blank);
  }
  rows[1] = shown_row(1, "145.6125", "-00.6000", "Tone", "100.0");
  rows[5] = shown_row(5, "146.5200", " 00.0000", "None", "None ");
  return rows;
}

std::vector<std::string> help_asked;
void record_help(const char* context) { help_asked.push_back(context); }

}  // namespace

TEST(FileCommands, OpenACsvList) {
  // The list is read by what it holds, whatever its name; the title is that name with .RMP in
  // place of its extension, never the list's own name.
  const struct {
    const char* name;
    const char* title;
  } cases[] = {
      {"list.csv", "list.RMP"},
      {"LIST", "LIST.RMP"},
      {"dir.v2/list", "dir.v2/list.RMP"},
      {"club.rmp", "club.RMP"},
      {"CLUB.RMP", "CLUB.RMP.RMP"},
      {"two.dots.CSV", "two.dots.RMP"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    program p;
    fs::create_directories(p.dir / "dir.v2");
    write_file(p.dir / c.name, clean_list);
    lcd_display = 2;
    tot = 9;
    const std::string settings = settings_text();
    open_file(c.name);
    EXPECT_TRUE(p.recorder.errors.empty());
    EXPECT_EQ(channel_rows(), clean_list_rows());
    EXPECT_EQ(is_saved, 0);
    EXPECT_EQ(settings_text(), settings);
    EXPECT_STREQ(filename, c.title);
    EXPECT_EQ(p.title_row(), framed(c.title));
    EXPECT_STREQ(filespec, "*.*");
    EXPECT_TRUE(p.screen.shots.empty());  // nothing to report, no panel
    EXPECT_EQ(read_file(p.dir / c.name), clean_list);
  }
}

TEST(FileCommands, ACsvListWithLinesLeftOutShowsTheReport) {
  program p;
  std::string list = clean_list;
  for (int n = 100; n < 120; ++n) list += std::to_string(n) + ",440.0,,,,\r\n";
  write_file(p.dir / "big.csv", list);
  const std::string key_line = screen_row(24);
  p.keys({keys::pgdn, keys::pgdn, keys::enter});
  open_file("big.csv");

  ASSERT_EQ(p.screen.shots.size(), 3u);
  const screen_shot& first = p.screen.shots.front();
  EXPECT_TRUE(first.has("IMPORT REPORT"));
  EXPECT_TRUE(first.has("2 lines imported; left out or changed:"));
  EXPECT_TRUE(first.has("Location 100: 440.0000 MHz is outside 130.0000-173.9950, not imported"));
  EXPECT_FALSE(first.has("Location 119:"));  // further down
  EXPECT_TRUE(first.has("F1\x20Help"));
  const screen_shot& last = p.screen.shots.back();
  EXPECT_TRUE(last.has("Location 119: 440.0000 MHz is outside 130.0000-173.9950, not imported"));
  EXPECT_FALSE(last.has("Location 100:"));

  // Closed: the table behind it holds the list, the key line is back.
  EXPECT_EQ(p.screen.keys.size(), 0u);
  EXPECT_FALSE(screen_contains("IMPORT REPORT"));
  EXPECT_EQ(screen_row(24), key_line);
  EXPECT_EQ(channel_rows(), clean_list_rows());
  EXPECT_STREQ(filename, "big.RMP");
}

TEST(ImportReport, LinesWrapAtTheirLastBlankThatFitsIndentedBelow) {
  const struct {
    const char* name;
    std::vector<std::string> lines;
    size_t width;
    std::vector<std::string> rows;
  } cases[] = {
      {"short lines stay", {"a b", "c"}, 10, {"a b", "c"}},
      {"exactly the width stays whole", {"0123456789"}, 10, {"0123456789"}},
      {"one past the width breaks at the blank", {"01234 6789A"}, 10, {"01234", "  6789A"}},
      {"a blank right at the edge", {"012345678 abc"}, 10, {"012345678", "  abc"}},
      {"continuations have two columns less", {"aaaa bbbb cccc dddd eeee"}, 10,
       {"aaaa bbbb", "  cccc", "  dddd", "  eeee"}},
      {"a word wider than a row is cut at the edge", {"0123456789ABCDEFGHIJ"}, 10,
       {"0123456789", "  ABCDEFGH", "  IJ"}},
      {"blanks at a break are dropped", {"abcd      efgh"}, 6, {"abcd", "  efgh"}},
      {"an empty line stays a row", {""}, 10, {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wrapped_report(c.lines, c.width), c.rows);
  }
}

// The report's longest line is read whole at the least screen (wrapped) and on a large one (the
// panel as wide as the line, centred).
TEST(FileCommands, TheImportReportShowsEveryWordOfItsLongestLine) {
  const std::string longest =
      "Location 100: split 145.6000/165.6000 MHz is more than 15.9999 MHz apart, not imported";
  const struct {
    int rows, cols;
    int panel_width;
    bool one_row;
  } sizes[] = {{25, 80, 78, false}, {60, 200, int(longest.size()) + 4, true}};
  for (const auto& z : sizes) {
    SCOPED_TRACE(std::to_string(z.cols) + " x " + std::to_string(z.rows));
    program p;
    p.screen.rows = z.rows;
    p.screen.cols = z.cols;
    set_screen_size(z.rows, z.cols);
    write_file(p.dir / "long.csv", clean_list + "100,145.6,split,165.6\r\n");
    p.keys({keys::enter});
    open_file("long.csv");
    ASSERT_EQ(p.screen.shots.size(), 1u);
    const screen_shot& s = p.screen.shots.front();
    ASSERT_EQ(s.cols, z.cols);
    int top = -1;
    for (int r = 0; r < s.rows && top < 0; ++r)
      if (s.text(r, 0, s.cols).find("IMPORT REPORT") != std::string::npos) top = r;
    ASSERT_GE(top, 0);
    const int left = (z.cols - z.panel_width) / 2;
    EXPECT_EQ(s.text(top, left, 1), "\xDA");  // the panel's corner where its width puts it
    EXPECT_EQ(s.text(top, left + z.panel_width - 1, 1), "\xB7");
    // The list's rows, from below the summary line (after the list's side column), read back as
    // one text.
    const std::string first = s.text(top + 2, left + 2, z.panel_width - 4);
    const std::string second = s.text(top + 3, left + 2, z.panel_width - 4);
    auto trimmed = [](std::string t) { return t.erase(t.find_last_not_of(' ') + 1); };
    if (z.one_row) {
      EXPECT_EQ(trimmed(first), longest);
    } else {
      EXPECT_EQ(second.substr(0, 2), "  ");
      EXPECT_EQ(trimmed(first) + " " + trimmed(second).substr(2), longest);
    }
  }
  set_screen_size(design_rows, design_cols);
}

TEST(FileCommands, TheImportReportClosesWithEnterOrEscAndHelpsWithF1) {
  const struct {
    const char* name;
    std::vector<uint16_t> keys;
    std::vector<std::string> help;
  } cases[] = {
      {"Enter", {keys::enter}, {}},
      {"keypad Enter", {keys::keypad_enter}, {}},
      {"Esc", {keys::esc}, {}},
      {"F1, then Esc", {keys::f1, keys::esc}, {"IMPORT_REPORT"}},
      {"Tab to OK, Space", {keys::tab, keys::space}, {}},
      {"Tab Tab to Help, Space, Esc", {keys::tab, keys::tab, keys::space, keys::esc}, {"IMPORT_REPORT"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    program p;
    help_asked.clear();
    void (*before)(const char*) = stdpanel_help;
    stdpanel_help = record_help;
    write_file(p.dir / "l.csv", clean_list + "7,145.5,off,,,\r\n");
    for (uint16_t k : c.keys) p.screen.keys.push_back(k);
    open_file("l.csv");
    stdpanel_help = before;
    EXPECT_EQ(p.screen.keys.size(), 0u);
    EXPECT_EQ(help_asked, c.help);
    EXPECT_TRUE(p.screen.shots.front().has("Location 7: transmit inhibited, not imported"));
    EXPECT_FALSE(screen_contains("IMPORT REPORT"));
    EXPECT_EQ(channel_rows(), clean_list_rows());
  }
}

TEST(FileCommands, TheImportReportByMouse) {
  const std::string list = clean_list + "7,145.5,off,,,\r\n";
  // Where the panel draws its buttons and its report: from a run closed with Enter.
  auto find = [](const screen_shot& shot, const std::string& text) {
    for (int r = 0; r < 25; ++r)
      if (size_t c = shot.text(r, 0, 80).find(text); c != std::string::npos) return std::pair{r, int(c)};
    return std::pair{-1, -1};
  };
  std::pair<int, int> ok, help, line;
  {
    program p;
    write_file(p.dir / "l.csv", list);
    p.keys({keys::enter});
    open_file("l.csv");
    ASSERT_EQ(p.screen.shots.size(), 1u);
    ok = find(p.screen.shots[0], "OK<ENTER>");
    help = find(p.screen.shots[0], "Help<F1>");
    line = find(p.screen.shots[0], "Location 7: transmit inhibited");
    ASSERT_GE(ok.first, 0);
    ASSERT_GE(help.first, 0);
    ASSERT_GE(line.first, 0);
  }
  const struct {
    const char* name;
    std::vector<mouse_event> events;  // then Esc, should the panel still be open
    std::vector<std::string> help;
    bool closed_by_mouse;
  } cases[] = {
      {"a click on OK", {mouse_press(ok.first, ok.second + 1), mouse_release(ok.first, ok.second + 1)}, {}, true},
      {"a click on Help", {mouse_press(help.first, help.second + 1), mouse_release(help.first, help.second + 1)},
       {"IMPORT_REPORT"}, false},
      {"a double click on the report", {mouse_press(line.first, line.second + 2), mouse_release(line.first, line.second + 2),
                                        mouse_press(line.first, line.second + 2, true), mouse_release(line.first, line.second + 2)},
       {}, true},
      {"a click on the key line's F1", {mouse_press(24, 2), mouse_release(24, 2)}, {"IMPORT_REPORT"}, false},
      {"a click on the report", {mouse_press(line.first, line.second + 2), mouse_release(line.first, line.second + 2)}, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    program p;
    help_asked.clear();
    void (*before)(const char*) = stdpanel_help;
    stdpanel_help = record_help;
    write_file(p.dir / "l.csv", list);
    for (const mouse_event& e : c.events) p.screen.push_mouse(e);
    p.keys({keys::esc});
    open_file("l.csv");
    stdpanel_help = before;
    EXPECT_EQ(help_asked, c.help);
    // Closed by the mouse, the Esc is still to be read; else the Esc closed it.
    if (c.closed_by_mouse) {
      ASSERT_FALSE(p.screen.keys.empty());
      EXPECT_EQ(p.screen.keys.back(), keys::esc);
    } else {
      EXPECT_TRUE(p.screen.keys.empty());
    }
    EXPECT_FALSE(screen_contains("IMPORT REPORT"));
    EXPECT_EQ(channel_rows(), clean_list_rows());
  }
}

TEST(FileCommands, ARefusedCsvListChangesNothing) {
  const struct {
    const char* contents;
    const char* message;
  } cases[] = {
      {"Location,Name\r\n1,x\r\n", "CSV File Has No Frequency Column"},
      {"Frequency,Name\r\n145.5,x\r\n", "CSV File Has No Location Column"},
      {"Location,Frequency\r\n1,145.5\r\n2,\"146.5\r\n3,147.0\r\n", "CSV File Has An Unclosed Quote; Line 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    program p;
    write_file(p.dir / "Club.rmp", sample_file());
    open_file("Club.rmp");
    const std::vector<std::string> rows = channel_rows();
    const std::string settings = settings_text();
    const std::string title = p.title_row();
    write_file(p.dir / "bad.csv", c.contents);
    open_file("bad.csv");
    EXPECT_EQ(p.recorder.errors, std::vector<std::string>{c.message});
    EXPECT_EQ(channel_rows(), rows);
    EXPECT_EQ(settings_text(), settings);
    EXPECT_STREQ(filename, "Club.rmp");
    EXPECT_EQ(p.title_row(), title);
    EXPECT_EQ(is_saved, 1);

    // With unsaved work, agreed to give up: the work is still there, and still unsaved.
    p.recorder.errors.clear();
    p.edit_a_channel();
    const std::vector<std::string> edited = channel_rows();
    p.recorder.answers.push_back(1);
    open_file("bad.csv");
    EXPECT_EQ(p.recorder.questions.back(), unsaved);
    EXPECT_EQ(p.recorder.errors, std::vector<std::string>{c.message});
    EXPECT_EQ(channel_rows(), edited);
    EXPECT_EQ(is_saved, 0);
  }
}

TEST(FileCommands, SaveWritesCsvByTheName) {
  const struct {
    const char* typed;
    bool csv;
  } cases[] = {
      {"out.csv", true}, {"OUT.CSV", true}, {"out.Csv", true},
      {"out.rmp", false}, {"out.csv.rmp", false}, {"csv", false}, {"out_csv", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    program p;
    write_file(p.dir / "Club.rmp", sample_file());
    open_file("Club.rmp");
    p.type(c.typed).keys({keys::enter});
    saveas_file();
    const auto written = [&] { return c.csv ? csv_text(channel_list) : channel_file_text(); };
    EXPECT_TRUE(p.recorder.errors.empty());
    EXPECT_EQ(read_file(p.dir / c.typed), written());
    EXPECT_EQ(is_saved, 1);
    // Save (F2) to the same name after a change: the same format again.
    p.edit_a_channel();
    p.recorder.answers.push_back(1);
    save_file();
    EXPECT_EQ(read_file(p.dir / c.typed), written());
    EXPECT_EQ(is_saved, 1);
  }
}

// ---- a refused file over the work in hand ----------------------------------------------------

namespace {

// A channel row as a file holds it, spelt out.
std::string file_row(const char* number, const char* frequency, const char* offset,
                     const char* mode, const char* tone) {
  char text[96];
  std::snprintf(text, sizeof text, "  %s   \xB3 %s  \xB3 %s \xB3 %-5s \xB3 %5s\r\n", number,
                frequency, offset, mode, tone);
  return text;
}

// The sample's first `lines` lines.
std::string sample_lines(int lines) {
  const std::string all = sample_file();
  size_t at = 0;
  for (int i = 0; i < lines; ++i) at = all.find('\n', at) + 1;
  return all.substr(0, at);
}

// The sample with line `number` (from 1) replaced by `text` (its line end included).
std::string sample_with_line(int number, const std::string& text) {
  const std::string all = sample_file();
  const std::string before = sample_lines(number - 1), through = sample_lines(number);
  return before + text + all.substr(through.size());
}

}  // namespace

// Whatever refuses a file leaves the table, the settings, the name, the title and the work to
// keep exactly as they were: the user agreed to give the edited table up for the file, not for
// nothing, so leaving still asks, and a save still writes the edited table.
TEST(FileCommands, ARefusedFileLeavesTheWorkAsItWas) {
  const std::string header = sample_lines(35);
  const std::string good_row = file_row("003", "145.6750", "-00.6000", "T/TSQ", " 94.8");
  const std::string dial = "Expecting dial codes <0>-<9>,<A>-<D>,<*>,<#>";
  const std::string rmp = "File Is Not An RMP Type File", dtmf = "File Is Not An DTMF RMP Type File";
  const std::string no_header = "Not a CSV List Either: No Location or Frequency Column in Its First Line";
  const struct {
    const char* name;
    std::string contents;
    std::vector<std::string> messages;
  } cases[] = {
      {"garbage", "garbage\r\n", {rmp, no_header}},
      {"an empty file", "", {rmp, no_header}},
      {"line 1 in lower case", sample_with_line(1, "LCD Display: channel\r\n"), {rmp, no_header}},
      {"ends after line 2", sample_lines(2), {rmp, no_header}},
      {"ends after line 3", sample_lines(3), {dtmf}},
      {"ends after line 20", sample_lines(20), {dtmf}},
      {"a bad dial string", sample_with_line(5, "ANI memory: 12e\r\n"), {dial, dtmf}},
      {"a time-out of 460 s", sample_with_line(18, "PTT time out timer: 460sec\r\n"), {dtmf}},
      {"a bad channel number", header + good_row + "  0x5   \xB3\r\n", {"Bad Channel Number; Line 37"}},
      {"rows out of sequence", header + good_row + file_row("001", "145.5000", " 00.0000", "None", "None "),
       {"Channels Found Out Of Sequence; Line 37"}},
      {"channel 200", header + file_row("200", "145.5000", " 00.0000", "None", "None "),
       {"Channel Number Found Greater Than 199; Line 36"}},
      {"a bad frequency", header + file_row("005", "146.5230", " 00.0000", "None", "None "),
       {"Bad Frequency; Line 36"}},
      {"an illegal frequency", header + file_row("005", "129.9950", " 00.0000", "None", "None "),
       {"Illegal Frequency; Line 36"}},
      {"a bad offset", header + good_row + file_row("005", "145.5000", "*00.6000", "None", "None "),
       {"Bad Offset; Line 37"}},
      {"a row cut after the frequency", header + file_row("005", "145.5000", " 00.0000", "None", "None ").substr(0, 20) + "\r\n",
       {"Bad Offset; Line 36"}},
      {"an illegal frequency/offset combination",
       header + file_row("005", "173.9950", "+05.0000", "None", "None "),
       {"Illegal Frequency/Offset Combination; Line 36"}},
      {"a bad CTCSS mode", header + file_row("005", "145.5000", " 00.0000", "Tsq", "None "), {"Bad CTCSS; Line 36"}},
      {"a bad tone", header + file_row("005", "145.5000", " 00.0000", "Tone", " 68.0"), {"Bad Tone; Line 36"}},
      {"a good file with a bad last row", header + good_row + "\r\n", {"Bad Channel Number; Line 37"}},
      {"a UTF-16 list", std::string("\xFF\xFEL\0o\0c\0,\0F\0\r\0\n\0", 14),
       {rmp, "Not a CSV List Either: It Is UTF-16 Text; Save It as UTF-8"}},
      {"a UTF-16 list without its mark", std::string("L\0o\0c\0a\0t\0i\0o\0n\0", 16),
       {rmp, "Not a CSV List Either: It Is UTF-16 Text; Save It as UTF-8"}},
      {"a title line above the header", "My repeaters\r\nLocation,Frequency\r\n1,145.5\r\n",
       {rmp, "Not a CSV List Either: Its Header Is on Line 2, Not the First"}},
      {"two lines above a CR header", "Club list\rexported 2026\rLocation;Frequency\r1;145,5\r",
       {rmp, "Not a CSV List Either: Its Header Is on Line 3, Not the First"}},
      {"sep=; before a comma header", "sep=;\r\nLocation,Frequency\r\n1,145.5\r\n",
       {rmp, "Not a CSV List Either: sep=; but the Header Is Split by Commas"}},
      {"sep=, before a tab header", "sep=,\nLocation\tFrequency\n1\t145.5\n",
       {rmp, "Not a CSV List Either: sep=, but the Header Is Split by Tabs"}},
      {"a CSV list without Frequency", "Location,Name\r\n1,x\r\n", {"CSV File Has No Frequency Column"}},
      {"a CSV list without Location", "Frequency;Name\r\n145,5;x\r\n", {"CSV File Has No Location Column"}},
      {"a CSV list with an unclosed quote", "Location\tFrequency\r1\t\"145.5\r2\t146.0\r",
       {"CSV File Has An Unclosed Quote; Line 2"}},
      {"a binary file", std::string("\x7F" "ELF\x02\x01\x01\0\0\0\0\0", 12),
       {rmp, "Not a CSV List Either: It Holds Binary Data, Not Text"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    program p;
    write_file(p.dir / "club.rmp", sample_file());
    open_file("club.rmp");
    ASSERT_TRUE(p.recorder.errors.empty());
    p.edit_a_channel();
    beep = beep == 1 ? 2 : 1;
    const std::vector<std::string> rows = channel_rows();
    const std::string settings = settings_text(), title = p.title_row();

    write_file(p.dir / "bad.csv", c.contents);
    p.recorder.answers.push_back(1);  // yes, give the edited table up for the file
    open_file("bad.csv");
    EXPECT_EQ(p.recorder.questions, std::vector<std::string>{unsaved});
    EXPECT_EQ(p.recorder.errors, c.messages);
    EXPECT_EQ(channel_rows(), rows);
    EXPECT_EQ(settings_text(), settings);
    EXPECT_STREQ(filename, "club.rmp");
    EXPECT_STREQ(filespec, "*.*");
    EXPECT_EQ(p.title_row(), title);
    EXPECT_EQ(is_saved, 0);
    // Leaving asks (and No stays), and Save writes the edited table over the file.
    p.recorder.answers.push_back(0);
    EXPECT_EQ(are_you_sure_dialog(), 0);
    EXPECT_EQ(p.recorder.questions.back(), unsaved);
    p.recorder.answers.push_back(1);
    save_file();
    EXPECT_EQ(read_file(p.dir / "club.rmp"), channel_file_text());
    EXPECT_NE(read_file(p.dir / "club.rmp"), sample_file());
  }
}

// The files refused before a byte of them is looked at: not there, not a regular file, not
// readable by the user, too large. The limit itself is still read.
TEST(FileCommands, AFileThatCannotBeReadLeavesTheWorkAsItWas) {
  const std::string too_large = list_file_messages::too_large;
  const struct {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::vector<std::string> messages;
  } cases[] = {
      {"a missing file", [](const fs::path&) {}, {not_found}},
      {"a directory", [](const fs::path& f) { fs::create_directory(f); }, {not_found}},
      {"a FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); }, {not_found}},
      {"one byte over the limit",
       [](const fs::path& f) {
         write_file(f, "");
         fs::resize_file(f, list_file_limit + 1);
       },
       {too_large}},
      {"far over the limit",
       [](const fs::path& f) {
         write_file(f, "");
         fs::resize_file(f, uintmax_t(1) << 32);
       },
       {too_large}},
      {"exactly the limit",
       [](const fs::path& f) {
         write_file(f, "");
         fs::resize_file(f, list_file_limit);
       },
       {"File Is Not An RMP Type File", "Not a CSV List Either: It Holds Binary Data, Not Text"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    program p;
    write_file(p.dir / "club.rmp", sample_file());
    open_file("club.rmp");
    p.edit_a_channel();
    const std::vector<std::string> rows = channel_rows();
    const std::string settings = settings_text(), title = p.title_row();
    c.make(p.dir / "in.rmp");
    p.recorder.answers.push_back(1);
    open_file("in.rmp");
    EXPECT_EQ(p.recorder.errors, c.messages);
    EXPECT_EQ(channel_rows(), rows);
    EXPECT_EQ(settings_text(), settings);
    EXPECT_STREQ(filename, "club.rmp");
    EXPECT_EQ(p.title_row(), title);
    EXPECT_EQ(is_saved, 0);
  }
}

// A file its user may not read, opened by that user (as root the permission would not bind).
TEST(FileCommands, AnUnreadableFileLeavesTheWorkAsItWas) {
  program p;
  write_file(p.dir / "club.rmp", sample_file());
  write_file(p.dir / "secret.rmp", sample_with_line(2, "Protect: No\r\n"));
  hand_over(p.dir);
  ASSERT_EQ(::chmod((p.dir / "secret.rmp").c_str(), 0200), 0);
  open_file("club.rmp");
  p.edit_a_channel();
  const std::string before = settings_text() + " " + table_rows() + " " + p.title_row();
  const std::string result = in_child(true, [&] {
    p.recorder.answers.push_back(1);
    open_file("secret.rmp");
    std::string out;
    for (const std::string& e : p.recorder.errors) out += "[" + e + "]";
    out += " saved=" + std::to_string(is_saved) + " name=" + filename;
    return out + (settings_text() + " " + table_rows() + " " + p.title_row() == before ? " same" : " changed");
  });
  EXPECT_EQ(result, "[" + std::string(not_found) + "] saved=0 name=club.rmp same");
}

// A character refused in the File field as the first key leaves the name to be replaced by the
// one typed next, not glued onto it.
TEST(FileCommands, SaveAsAfterARefusedFirstCharacterTakesTheNameTyped) {
  program p;
  p.keys({keys::foreign_character}).type("x.rmp").keys({keys::enter});
  saveas_file();
  EXPECT_TRUE(p.recorder.errors.empty());
  EXPECT_STREQ(filename, "x.rmp");
  EXPECT_TRUE(fs::exists(p.dir / "x.rmp"));
  EXPECT_FALSE(fs::exists(p.dir / "x.rmpUNTITLED"));
}
