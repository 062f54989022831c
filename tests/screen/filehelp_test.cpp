// The file prompt on a temporary directory tree: what the File field, the two lists and the
// footer show for typed names, patterns and directories, the Directories list and the keys,
// the start-up selection, long lists, dates and attributes, unreadable directories and a file
// system that cannot tell its free space, long and odd names; and the path helpers by table.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "harness.h"
#include "shots.h"
#include "temp_dir.h"
#include "platform/fileio.h"
#include "stdpanel/filehelp.h"
#include "stdpanel/help_hook.h"
#include "stdpanel/panels.h"
#include "platform/keys.h"
#include "ui/window.h"

namespace fs = std::filesystem;

namespace {

// Screen positions of the panel (dialog at row 2, column 7).
constexpr int field_row = 3, field_col = 14;
constexpr int list_title_row = 5, list_left = 8;          // the file list's frame
constexpr int entry_top = 6, entry_rows = 12, name_left = 10, name_right = 25;
constexpr int footer_row = 18, footer_col = 9;
constexpr int info_row = 19, info_col = 9;
constexpr int dir_col = 42;                                // Directories list text
constexpr key_code ctrl_a = 0x1E01, ctrl_c = 0x2E03, ctrl_z = 0x2C1A, ctrl_c_alt = 0x2EFF;


std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The File field's visible text, without the fill of a field at rest.
std::string field_text(const screen_shot& s) {
  std::string t = s.text(field_row, field_col, 51);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\xF9')) t.pop_back();
  return t;
}

void touch(const fs::path& p, const std::string& content = "x") {
  std::ofstream(p, std::ios::binary) << content;
}

void set_time(const fs::path& p, int year, int month, int day, int hour, int minute) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_isdst = -1;
  const time_t t = std::mktime(&tm);
  const timeval times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(::utimes(p.c_str(), times), 0);
}

// The tree every test starts from; the process works in `root`, and HOME is `root`/home.
//   root/  AAA.RMP BAR.TXT FOO.TXT FOOBAR.RMP foo2.txt UNTITLED.RMP ZZZ.RMP
//          12345678.RMP 123456789.RMP
//          EMPTY/  ONLY/SINGLE.RMP  SUBDIR/{ONE.RMP,TWO.RMP}  sub.d/INSIDE.RMP
//          MANY/F01.RMP..F40.RMP  home/HOME.RMP  ODD/{"my file.rmp","café.rmp"}  LOCKED/
struct tree {
  temp_dir tmp{"rmp-filehelp"};
  fs::path base = tmp.path, root;
  fs::path old_cwd;
  std::string old_home;
  bool had_home = false;

  tree() {
    // Deep enough that directory + pattern never fits the list's title.
    root = base / "tree";
    fs::create_directories(root);
    for (const char* f : {"AAA.RMP", "BAR.TXT", "FOO.TXT", "FOOBAR.RMP", "foo2.txt",
                          "UNTITLED.RMP", "ZZZ.RMP", "12345678.RMP", "123456789.RMP"})
      touch(root / f);
    fs::create_directories(root / "EMPTY");
    fs::create_directories(root / "ONLY");
    touch(root / "ONLY" / "SINGLE.RMP");
    fs::create_directories(root / "SUBDIR");
    touch(root / "SUBDIR" / "ONE.RMP");
    touch(root / "SUBDIR" / "TWO.RMP");
    fs::create_directories(root / "sub.d");
    touch(root / "sub.d" / "INSIDE.RMP");
    fs::create_directories(root / "MANY");
    for (int i = 1; i <= 40; ++i) {
      char n[16];
      std::snprintf(n, sizeof n, "F%02d.RMP", i);
      touch(root / "MANY" / n);
    }
    fs::create_directories(root / "home");
    touch(root / "home" / "HOME.RMP");
    fs::create_directories(root / "ODD");
    touch(root / "ODD" / "my file.rmp");
    touch(root / "ODD" / "caf\xC3\xA9.rmp");
    fs::create_directories(root / "LOCKED");
    touch(root / "LOCKED" / "SECRET.RMP");

    old_cwd = fs::current_path();
    fs::current_path(root);
    if (const char* h = std::getenv("HOME")) {
      had_home = true;
      old_home = h;
    }
    ::setenv("HOME", (root / "home").c_str(), 1);
  }
  ~tree() {
    fio_clear_failures();
    fs::current_path(old_cwd);
    if (had_home)
      ::setenv("HOME", old_home.c_str(), 1);
    else
      ::unsetenv("HOME");
    std::error_code ec;
    fs::permissions(root / "LOCKED", fs::perms::owner_all, ec);
  }
  std::string dir(const std::string& sub = "") const {
    return sub.empty() ? root.string() + "/" : (root / sub).string() + "/";
  }
};

struct prompt_result {
  key_code key = 0;
  std::string name, pattern;
};

// One run of the prompt on the headless screen with a recorder answering the panels.
struct prompt_session {
  headless_session session;
  recording_backend screen;
  panel_recorder recorder;
  _history_data history{};
  char name[file_path_size] = {};
  char pattern[file_path_size] = {};

  prompt_session() {
    set_screen_backend(&screen);
    set_panel_recorder(&recorder);
  }
  ~prompt_session() {
    set_panel_recorder(nullptr);
    // History entries live for the whole run in the program; a test's go with it.
    for (int i = 0; i < history.count; ++i) std::free(history.list[i]);
    std::free(history.list);
  }
  prompt_session& keys(std::initializer_list<uint16_t> codes) {
    for (uint16_t k : codes) screen.keys.push_back(k);
    return *this;
  }
  prompt_session& type(const std::string& text) {
    for (char c : text) screen.keys.push_back(ascii_key(c));
    return *this;
  }
  prompt_result run(const std::string& start_name, const std::string& start_pattern = "*.*",
                    int first_field = 1, key_code extra_key = 0,
                    const char* extra_text = nullptr) {
    std::snprintf(name, sizeof name, "%s", start_name.c_str());
    std::snprintf(pattern, sizeof pattern, "%s", start_pattern.c_str());
    prompt_result r;
    r.key = file_panel("OPEN FILE", first_field, name, pattern, &history, extra_key, extra_text);
    r.name = name;
    r.pattern = pattern;
    return r;
  }
  // The screen when the last key was read.
  const screen_shot& last() const { return screen.shots.back(); }
};

// The names the file list showed, left to right and down.
std::vector<std::string> shown_files(const screen_shot& s) {
  std::vector<std::string> out;
  if (s.text(entry_top, list_left + 1, 17) == "No Files Found...") return out;
  for (int r = 0; r < entry_rows; ++r)
    for (int c : {name_left, name_right}) {
      std::string n = trimmed(s.text(entry_top + r, c, 12));
      if (!n.empty()) out.push_back(n);
    }
  return out;
}

std::vector<std::string> shown_dirs(const screen_shot& s) {
  std::vector<std::string> out;
  for (int r = 0; r < entry_rows; ++r) {
    std::string n = trimmed(s.text(entry_top + r, dir_col, 13));
    if (!n.empty()) out.push_back(n);
  }
  return out;
}

std::string list_title(const screen_shot& s) {
  std::string t = s.text(list_title_row, list_left + 1, 29);
  const size_t a = t.find_first_not_of('\xCD'), b = t.find_last_not_of('\xCD');
  return a == std::string::npos ? "" : t.substr(a, b - a + 1);
}

// The footer up to where the frame's line takes over again.
std::string footer(const screen_shot& s) {
  std::string t = s.text(footer_row, footer_col, 29);
  const size_t end = t.find_last_not_of('\xCD');
  return t.substr(0, end + 1);
}

bool is_free_space_footer(const std::string& f, const std::string& count_text) {
  const size_t k = f.find("K\xCD");
  if (k == std::string::npos || k == 0) return false;
  for (size_t i = 0; i < k; ++i)
    if (f[i] < '0' || f[i] > '9') return false;
  return f.substr(k + 2) == count_text;
}

}  // namespace

// ---- path helpers --------------------------------------------------------------------------

TEST(FilePromptPaths, NormalizePath) {
  struct {
    const char* in;
    int ok;
    const char* out;
  } const cases[] = {
      {"/a/b/.././c/", 1, "/a/c/"},
      {"/a/b", 1, "/a/b/"},
      {"//a///b//", 1, "/a/b/"},
      {"/", 1, "/"},
      {"/a/..", 1, "/"},
      {"/..", 0, "/.."},
      {"/a/../../b/", 0, "/a/../../b/"},
      {"/a/.../b/", 1, "/a/.../b/"},  // three points are an ordinary name here
      {"a/b/", 0, "a/b/"},            // not absolute
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    char buffer[file_path_size];
    std::snprintf(buffer, sizeof buffer, "%s", c.in);
    EXPECT_EQ(normalize_path(buffer), c.ok);
    EXPECT_STREQ(buffer, c.out);
  }
}

TEST(FilePromptPaths, PatternsMatchTheDosWayIgnoringCase) {
  struct {
    const char* pattern;
    const char* name;
    int match;
  } const cases[] = {
      {"*.*", "ANY.RMP", 1},          {"*.*", "NOEXT", 1},
      {"*.*", ".hidden", 1},          {"*.RMP", "club.rmp", 1},
      {"*.RMP", "club.rmpx", 0},      {"*.RMP", "CLUB", 0},
      {"*.RMP", "a.b.RMP", 1},        {"FOO*.*", "foobar.txt", 1},
      {"FOO*.*", "FOO", 1},           {"FOO*.*", "BARFOO.TXT", 0},
      {"FOO.*", "FOO", 1},            {"FOO.*", "FOO.X", 1},
      {"FOO.*", "FOOD.X", 0},         {"FOO", "FOO", 1},
      {"FOO", "FOO.TXT", 0},          {"F?O.TXT", "FXO.TXT", 1},
      {"F?O.TXT", "FO.TXT", 0},       {"*.T?T", "A.TXT", 1},
      {"12345678.*", "123456789.RMP", 0}, {"*.gz", "archive.tar.gz", 1},
      {"*.tar", "archive.tar.gz", 0}, {"my file.*", "MY FILE.rmp", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " / " + c.name);
    EXPECT_EQ(pattern_matches(c.pattern, c.name), c.match);
  }
}

TEST(FilePromptPaths, FileEntryDatesAndAttributes) {
  // The year in two digits, whatever the century; noon and the hours after it are "p".
  struct {
    const char* name;
    unsigned long long size;
    int year, month, day, hour, minute;
    unsigned mode;
    bool special;
    const char* want;
  } const cases[] = {
      {"A.RMP", 1234, 1999, 12, 31, 12, 30, 0644, false, "A.RMP             1234  12-31-99 12:30p "},
      {"B.RMP", 7, 1999, 12, 31, 14, 5, 0644, false, "B.RMP                7  12-31-99 02:05p "},
      {"C.RMP", 0, 1999, 12, 31, 0, 1, 0644, false, "C.RMP                0  12-31-99 00:01a "},
      {"D.RMP", 0, 1999, 12, 31, 11, 59, 0644, false, "D.RMP                0  12-31-99 11:59a "},
      {"E.RMP", 0, 1999, 12, 31, 23, 59, 0644, false, "E.RMP                0  12-31-99 11:59p "},
      {"RO.RMP", 1, 1999, 12, 31, 9, 0, 0444, false, "RO.RMP               1  12-31-99 09:00a R"},
      {".hid", 1, 1999, 12, 31, 9, 0, 0600, false, ".hid                 1  12-31-99 09:00a H"},
      {"fifo", 0, 1999, 12, 31, 9, 0, 0444, true, "fifo                 0  12-31-99 09:00a RS"},
      {"a-name-longer-than-twelve", 5, 1999, 12, 31, 9, 0, 0644, false,
       "a-name-longer-than-twelve         5  12-31-99 09:00a "},
      {"N.RMP", 1, 2000, 1, 2, 10, 0, 0644, false, "N.RMP                1  01-02-00 10:00a "},
      {"NEW.RMP", 42, 2027, 1, 4, 12, 30, 0644, false, "NEW.RMP             42  01-04-27 12:30p "},
      {"F.RMP", 42, 2109, 7, 1, 8, 15, 0644, false, "F.RMP               42  07-01-09 08:15a "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::tm tm{};
    tm.tm_year = c.year - 1900;
    tm.tm_mon = c.month - 1;
    tm.tm_mday = c.day;
    tm.tm_hour = c.hour;
    tm.tm_min = c.minute;
    tm.tm_isdst = -1;
    EXPECT_EQ(file_entry_text(c.name, c.size, std::mktime(&tm), c.mode, c.special), c.want);
  }
}

TEST(FilePrompt, InformationLineOfRealFiles) {
  tree t;
  const fs::path d = t.root / "DATES";
  fs::create_directories(d);
  touch(d / "NOON.RMP", "12345");
  set_time(d / "NOON.RMP", 1999, 12, 31, 12, 30);
  touch(d / "AFTER.RMP", std::string(1234, 'x'));
  set_time(d / "AFTER.RMP", 1999, 12, 31, 14, 5);
  touch(d / "RO.RMP");
  set_time(d / "RO.RMP", 2005, 7, 4, 9, 0);
  fs::permissions(d / "RO.RMP", fs::perms::owner_read | fs::perms::group_read);
  touch(d / ".hidden");
  set_time(d / ".hidden", 1999, 1, 2, 0, 0);
  ASSERT_EQ(::mkfifo((d / "PIPE").c_str(), 0644), 0);
  set_time(d / "PIPE", 1999, 1, 2, 23, 59);
  struct {
    const char* name;
    const char* want;
  } const cases[] = {
      {"NOON", "NOON.RMP             5  12-31-99 12:30p "},
      {"AFTER", "AFTER.RMP         1234  12-31-99 02:05p "},
      {"RO", "RO.RMP               1  07-04-05 09:00a R"},
      {".hid", ".hidden              1  01-02-99 00:00a H"},
      {"PIPE", "PIPE                 0  01-02-99 11:59p S"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prompt_session p;
    p.keys({keys::esc});
    p.run(std::string("DATES/") + c.name);
    const std::string want = c.want;
    EXPECT_EQ(p.last().text(info_row, info_col, 44), want + std::string(44 - want.size(), ' '));
  }
}

// ---- typed input ---------------------------------------------------------------------------

TEST(FilePrompt, TypedNamesPatternsAndDirectoriesThenTab) {
  struct {
    const char* typed;
    const char* want_pattern;
    const char* want_dir;  // below the tree; "~" for the home directory
    std::vector<std::string> want_files;  // as the list shows them
  } const cases[] = {
      {"FOO", "FOO*.*", "", {"FOO.TXT", "foo2.txt", "FOOBAR.RMP"}},
      {"*.TXT", "*.TXT", "", {"BAR.TXT", "FOO.TXT", "foo2.txt"}},
      {"*.txt", "*.txt", "", {"BAR.TXT", "FOO.TXT", "foo2.txt"}},
      {"SUBDIR", "*.*", "SUBDIR", {"ONE.RMP", "TWO.RMP"}},
      {"SUBDIR/", "*.*", "SUBDIR", {"ONE.RMP", "TWO.RMP"}},
      {"sub.d", "*.*", "sub.d", {"INSIDE.RMP"}},
      {"SUBDIR/T*", "T*.*", "SUBDIR", {"TWO.RMP"}},
      {"12345678", "12345678.*", "", {"12345678.RMP"}},
      {".RMP", "*.RMP", "", {"12345678.RMP", "123456789.RM", "AAA.RMP", "FOOBAR.RMP",
                                     "UNTITLED.RMP", "ZZZ.RMP"}},
      {"SUBDIR/../ONLY/", "*.*", "ONLY", {"SINGLE.RMP"}},
      {"~", "*.*", "~", {"HOME.RMP"}},
      {"~/", "*.*", "~", {"HOME.RMP"}},
      {"EMPTY", "*.*", "EMPTY", {}},
      {"*.XYZ", "*.XYZ", "", {}},
      {"a-name-far-too-long-for-the-title", "a-name-far-too-long-for-the-title.*", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    tree t;
    prompt_session p;
    p.type(c.typed).keys({keys::tab, keys::enter});
    const prompt_result r = p.run("UNTITLED");
    const std::string dir = std::string(c.want_dir) == "~" ? t.dir("home") : t.dir(c.want_dir);
    EXPECT_EQ(r.key, keys::enter);
    EXPECT_EQ(r.pattern, c.want_pattern);
    EXPECT_EQ(shown_files(p.last()), c.want_files);
    EXPECT_EQ(list_title(p.last()), std::string(c.want_pattern).substr(0, 29));
    EXPECT_EQ(p.last().text(list_title_row, list_left, 1), "\xC9");
    EXPECT_EQ(p.last().text(list_title_row, list_left + 30, 1), "\xBB");
    // Enter in the list takes its selection, or only the directory when there is none.
    EXPECT_EQ(r.name, c.want_files.empty() ? dir : dir + c.want_files[0]);
    EXPECT_TRUE(p.recorder.errors.empty());
  }
}

TEST(FilePrompt, RefusedInputKeepsDirectoryAndPattern) {
  struct {
    const char* typed;
    const char* want_error;
  } const cases[] = {
      {"NOSUCH/", "Invalid Directory Specified"},
      {"NOSUCH/*.RMP", "Invalid Directory Specified"},
      {"../../../../../../../../../../..", "Invalid Path Specification"},
      {"/../x", "Invalid Path Specification"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    tree t;
    prompt_session p;
    // Refused: the focus is back in the File field, which shows the directory's first file.
    p.type(c.typed).keys({keys::tab, keys::enter});
    const prompt_result r = p.run("UNTITLED", "*.RMP");
    EXPECT_EQ(p.recorder.errors, std::vector<std::string>{c.want_error});
    EXPECT_EQ(r.key, keys::enter);
    EXPECT_EQ(r.pattern, "*.RMP");
    EXPECT_EQ(r.name, t.dir() + "12345678.RMP");
    EXPECT_EQ(field_text(p.last()), r.name.substr(0, 51));
  }
}

TEST(FilePrompt, EnterInTheFieldTakesTheTextAsTyped) {
  tree t;
  prompt_session p;
  p.type("SUBDIR").keys({keys::enter});
  const prompt_result r = p.run("UNTITLED", "*.RMP");
  EXPECT_EQ(r.key, keys::enter);
  EXPECT_EQ(r.name, "SUBDIR");
  EXPECT_EQ(r.pattern, "*.RMP");
  EXPECT_EQ(p.history.count, 1);
  EXPECT_STREQ(p.history.list[0], "SUBDIR");
}

// ---- the start -----------------------------------------------------------------------------

TEST(FilePrompt, StartSelectsTheFirstFileStartingWithTheName) {
  struct {
    const char* name;
    const char* dir;
    const char* want_selected;
    int first_field;
  } const cases[] = {
      {"UNTITLED", "", "UNTITLED.RMP", 1},
      {"untitled", "", "UNTITLED.RMP", 1},
      {"NOSUCHNAME", "", "12345678.RMP", 1},
      {"foo", "", "FOO.TXT", 1},
      {"SUBDIR/TWO", "SUBDIR", "TWO.RMP", 1},
      {"SUBDIR/TWO", "SUBDIR", "TWO.RMP", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " field " + std::to_string(c.first_field));
    tree t;
    prompt_session p;
    p.keys({keys::esc});
    const prompt_result r = p.run(c.name, "*.*", c.first_field);
    EXPECT_EQ(r.key, keys::esc);
    const screen_shot& s = p.last();
    EXPECT_EQ(trimmed(s.text(info_row, info_col, 12)), c.want_selected);
    // With the File field first the typed name stays in it; otherwise the selection is taken.
    const std::string field = field_text(s);
    if (c.first_field == 1)
      EXPECT_EQ(field, c.name);
    else
      EXPECT_EQ(field, (t.dir(c.dir) + c.want_selected).substr(0, 51));
    // The caller's pattern counts only with the File field first; else the name gives it.
    EXPECT_EQ(list_title(s), c.first_field == 1 ? "*.*" : "TWO*.*");
  }
}

TEST(FilePrompt, TheCallersPatternIsUsedOnlyWithTheFieldFirst) {
  tree t;
  {
    prompt_session p;
    p.keys({keys::esc});
    p.run("UNTITLED", "*.TXT", 1);
    EXPECT_EQ(shown_files(p.last()), (std::vector<std::string>{"BAR.TXT", "FOO.TXT", "foo2.txt"}));
  }
  {
    // The file list first, as for choosing a help file: the name's extension is the pattern.
    prompt_session p;
    p.keys({keys::enter});
    const prompt_result r = p.run(t.dir("SUBDIR") + ".RMP", "*.TXT", 2);
    EXPECT_EQ(r.key, keys::enter);
    EXPECT_EQ(r.pattern, "*.RMP");
    EXPECT_EQ(r.name, t.dir("SUBDIR") + "ONE.RMP");
  }
}

TEST(FilePrompt, MoreThanTwentyFourFilesShowsTheSelectionOnTheLastRow) {
  tree t;
  prompt_session p;
  p.keys({keys::esc});
  p.run("MANY/F30");
  const screen_shot& s = p.last();
  EXPECT_EQ(trimmed(s.text(entry_top, name_left, 12)), "F07.RMP");
  EXPECT_EQ(trimmed(s.text(entry_top + entry_rows - 1, name_right, 12)), "F30.RMP");
  EXPECT_EQ(s.attr(entry_top + entry_rows - 1, name_right), color_data.checkbox_bold_color);
  EXPECT_EQ(s.attr(entry_top + entry_rows - 1, name_left), color_data.not_select_color);
  EXPECT_EQ(trimmed(s.text(info_row, info_col, 12)), "F30.RMP");
}

TEST(FilePrompt, AStartNameThatCannotBeAppliedEndsAtOnce) {
  tree t;
  prompt_session p;
  // A missing directory with no file name in it leaves nothing to offer instead.
  const prompt_result r = p.run("NOSUCH/", "*.RMP");
  EXPECT_EQ(r.key, keys::esc);
  EXPECT_EQ(r.name, "NOSUCH/");
  EXPECT_EQ(r.pattern, "*.RMP");
  EXPECT_EQ(p.recorder.errors, std::vector<std::string>{"Invalid Directory Specified"});
  EXPECT_TRUE(p.screen.shots.empty());
  EXPECT_EQ(dialog_level, 0);
}

// A file whose directory has gone since it was opened can still be saved somewhere: the prompt
// says so once and opens on the same name in the current directory.
TEST(FilePrompt, AStartNameInAMissingDirectoryFallsBackToTheCurrentOne) {
  tree t;
  prompt_session p;
  p.keys({keys::esc});
  const prompt_result r = p.run("NOSUCH/UNTITLED", "*.RMP");
  EXPECT_EQ(p.recorder.errors, std::vector<std::string>{"Invalid Directory Specified"});
  ASSERT_FALSE(p.screen.shots.empty()) << "the prompt did not open";
  EXPECT_NE(p.last().text(3, 0, 80).find("UNTITLED"), std::string::npos);
  EXPECT_EQ(r.key, keys::esc);
  EXPECT_EQ(r.name, "NOSUCH/UNTITLED");  // Esc leaves the caller's buffers as they were
  EXPECT_EQ(r.pattern, "*.RMP");
  EXPECT_EQ(dialog_level, 0);
}

// ---- footer --------------------------------------------------------------------------------

TEST(FilePrompt, FooterCountsTheFiles) {
  struct {
    const char* dir;
    const char* want_count;
  } const cases[] = {
      {"EMPTY/", "0 files"},
      {"ONLY/", "1 file"},
      {"SUBDIR/", "2 files"},
      {"MANY/", "40 files"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir);
    tree t;
    prompt_session p;
    p.keys({keys::esc});
    p.run(c.dir);
    EXPECT_TRUE(is_free_space_footer(footer(p.last()), c.want_count)) << footer(p.last());
  }
}

TEST(FilePrompt, EmptyDirectoryShowsNoFilesFound) {
  tree t;
  prompt_session p;
  p.keys({keys::tab, keys::esc});
  p.run("EMPTY/");
  for (const screen_shot& s : p.screen.shots) {
    EXPECT_EQ(s.text(entry_top, list_left + 1, 17), "No Files Found...");
    EXPECT_EQ(s.text(info_row, info_col, 44), std::string(44, ' '));
  }
}

TEST(FilePrompt, FreeSpaceThatCannotBeToldLeavesItOutOfTheFooter) {
  tree t;
  prompt_session p;
  fio_inject_failure(fio_op::free_space, ENOSYS, 2);
  p.type("../SUBDIR").keys({keys::tab, keys::enter});
  const prompt_result r = p.run("ONLY/");
  EXPECT_EQ(footer(p.screen.shots.front()), "1 file");
  EXPECT_EQ(footer(p.last()), "2 files");
  EXPECT_EQ(r.name, t.dir("SUBDIR") + "ONE.RMP");
  EXPECT_TRUE(p.recorder.errors.empty());
}

// ---- the Directories list and the keys -----------------------------------------------------

TEST(FilePrompt, DirectoriesListEntries) {
  tree t;
  {
    prompt_session p;
    p.keys({keys::esc});
    p.run("UNTITLED");
    EXPECT_EQ(shown_dirs(p.last()),
              (std::vector<std::string>{"../", "EMPTY/", "home/", "LOCKED/", "MANY/", "ODD/",
                                        "ONLY/", "sub.d/", "SUBDIR/", "/", "~/"}));
  }
  {
    prompt_session p;
    p.keys({keys::esc});
    p.run("SUBDIR/");
    EXPECT_EQ(shown_dirs(p.last()), (std::vector<std::string>{"../", "/", "~/"}));
  }
  {
    // At the root there is no parent.
    prompt_session p;
    p.keys({keys::esc});
    p.run("/");
    const std::vector<std::string> d = shown_dirs(p.last());
    ASSERT_FALSE(d.empty());
    EXPECT_NE(d.front(), "../");
  }
}

TEST(FilePrompt, EnterInTheDirectoriesListChangesDirectoryAndStays) {
  struct {
    const char* start;
    std::vector<uint16_t> moves;  // in the Directories list before Enter
    const char* want_dir;         // below the tree; "/" the root, "~" home
  } const cases[] = {
      {"SUBDIR/", {}, ""},                                   // "../"
      {"UNTITLED", {ascii_key('S'), ascii_key('U'), ascii_key('B'), ascii_key('D')}, "SUBDIR"},
      {"UNTITLED", {keys::down, keys::down}, "home"},
      {"SUBDIR/", {keys::end}, "~"},
      {"SUBDIR/", {keys::end, keys::up}, "/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    tree t;
    prompt_session p;
    p.keys({keys::alt_d});
    for (uint16_t k : c.moves) p.screen.keys.push_back(k);
    // Enter changes directory; the panel stays open with the Directories list focused.
    p.keys({keys::enter, keys::alt_f, keys::enter});
    const prompt_result r = p.run(c.start, "*.RMP");
    const std::string want = std::string(c.want_dir) == "/"   ? "/"
                             : std::string(c.want_dir) == "~" ? t.dir("home")
                                                              : t.dir(c.want_dir);
    EXPECT_EQ(r.key, keys::enter);
    // A chosen directory lists all its files.
    EXPECT_EQ(r.pattern, "*.*");
    const size_t slash = r.name.rfind('/');
    ASSERT_NE(slash, std::string::npos);
    EXPECT_EQ(r.name.substr(0, slash + 1), want);
    EXPECT_TRUE(p.recorder.errors.empty());
  }
}

TEST(FilePrompt, MouseScriptsDoWhatTheirKeysDo) {
  // A step: a key, or a click (double when `twice`) on a cell.
  struct step {
    key_code key = 0;
    int row = 0, col = 0;
    bool twice = false;
  };
  auto key = [](key_code k) { return step{k}; };
  auto click = [](int r, int c) { return step{0, r, c, false}; };
  auto double_click = [](int r, int c) { return step{0, r, c, true}; };
  const int ok_row = 6, cancel_row = 8, button_col = 59;
  struct mouse_case {
    const char* what;
    std::vector<step> mouse, keys;
    std::string want;  // the name handed back, below the tree
  };
  const std::vector<mouse_case> cases = {
      {"a file, then OK", {click(entry_top, name_right + 1), click(ok_row, button_col)},
       {key(keys::tab), key(keys::home), key(keys::right), key(keys::enter)}, "123456789.RMP"},
      {"a double click on a file takes it", {double_click(entry_top + 1, name_left + 1)},
       {key(keys::tab), key(keys::home), key(keys::right), key(keys::right), key(keys::enter)},
       "AAA.RMP"},
      {"a double click on a directory enters it",
       {double_click(entry_top + 2, dir_col + 1), click(field_row, field_col + 5),
        key(keys::enter)},
       {key(keys::alt_d), key(keys::down), key(keys::down), key(keys::enter), key(keys::alt_f),
        key(keys::enter)},
       "home/HOME.RMP"},
      {"Cancel", {click(cancel_row, button_col)}, {key(keys::esc)}, "UNTITLED"},
      {"a click beside the panel does nothing", {click(23, 75), key(keys::esc)}, {key(keys::esc)},
       "UNTITLED"},
  };
  for (const mouse_case& c : cases) {
    SCOPED_TRACE(c.what);
    auto run = [](const std::vector<step>& script, std::vector<std::string>& files) {
      tree t;
      prompt_session p;
      for (const step& st : script) {
        if (st.key) {
          p.keys({st.key});
          continue;
        }
        p.screen.push_mouse(mouse_press(st.row, st.col));
        p.screen.push_mouse(mouse_release(st.row, st.col));
        if (st.twice) {
          p.screen.push_mouse(mouse_press(st.row, st.col, true));
          p.screen.push_mouse(mouse_release(st.row, st.col));
        }
      }
      prompt_result r = p.run("UNTITLED", "*.RMP");
      files = shown_files(p.last());
      // Names below the tree, which is a new directory each run.
      if (r.name.rfind(t.dir(), 0) == 0) r.name = r.name.substr(t.dir().size());
      return r;
    };
    std::vector<std::string> mouse_files, key_files;
    const prompt_result by_keys = run(c.keys, key_files);
    const prompt_result by_mouse = run(c.mouse, mouse_files);
    EXPECT_EQ(by_mouse.key, by_keys.key);
    EXPECT_EQ(by_mouse.name, by_keys.name);
    EXPECT_EQ(by_mouse.pattern, by_keys.pattern);
    EXPECT_EQ(mouse_files, key_files);
    EXPECT_EQ(by_keys.name, c.want) << "the key script itself";
  }
}

TEST(FilePrompt, ParentKeyGoesUpAndStopsAtTheRoot) {
  tree t;
  {
    prompt_session p;
    p.keys({keys::ctrl_backspace, keys::enter});
    const prompt_result r = p.run("SUBDIR/TWO");
    EXPECT_EQ(r.name, t.dir() + "12345678.RMP");
    EXPECT_TRUE(p.recorder.errors.empty());
  }
  for (const std::vector<uint16_t>& ks :
       {std::vector<uint16_t>{keys::ctrl_backspace}, std::vector<uint16_t>{ascii_key('.'), ascii_key('.'), keys::tab}}) {
    prompt_session p;
    for (uint16_t k : ks) p.screen.keys.push_back(k);
    p.keys({keys::alt_f, keys::enter});
    const prompt_result r = p.run("/");
    EXPECT_EQ(p.recorder.errors, std::vector<std::string>{"Invalid Path Specification"});
    EXPECT_EQ(r.name.rfind('/'), 0u) << r.name;
  }
}

TEST(FilePrompt, KeysThatDoNothingHere) {
  // Drive keys have no drives to go to; they leave the field's text as it was.
  for (key_code k : {ctrl_a, ctrl_c, ctrl_c_alt, ctrl_z, keys::f5}) {
    SCOPED_TRACE(k);
    tree t;
    prompt_session p;
    p.keys({k, keys::enter});
    const prompt_result r = p.run("UNTITLED");
    EXPECT_EQ(r.key, keys::enter);
    EXPECT_EQ(r.name, k == keys::f5 ? "" : "UNTITLED");
    EXPECT_TRUE(p.recorder.errors.empty());
  }
}

TEST(FilePrompt, TabOrderButtonsAndArrows) {
  // The focus runs: File field, file list, Directories, OK, Cancel, Help; Space presses a button.
  struct {
    const char* name;
    std::vector<uint16_t> keys;
    key_code want;
  } const cases[] = {
      {"Tab to OK", {keys::tab, keys::tab, keys::tab, keys::space}, keys::enter},
      {"Shift-Tab to Cancel", {keys::shift_tab, keys::shift_tab, keys::space}, keys::esc},
      {"Shift-Tab to OK", {keys::shift_tab, keys::shift_tab, keys::shift_tab, keys::space},
       keys::enter},
      {"Right from Help wraps to OK", {keys::shift_tab, keys::right, keys::space}, keys::enter},
      {"Up from Help is Cancel", {keys::shift_tab, keys::grey_up, keys::space}, keys::esc},
      {"Down twice from Help is Cancel", {keys::shift_tab, keys::down, keys::down, keys::space},
       keys::esc},
      {"Left from OK wraps to Help, then Cancel",
       {keys::tab, keys::tab, keys::tab, keys::left, keys::space, keys::grey_left, keys::space},
       keys::esc},
      {"Alt-D then Tab is OK", {keys::alt_d, keys::tab, keys::space}, keys::enter},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tree t;
    prompt_session p;
    for (uint16_t k : c.keys) p.screen.keys.push_back(k);
    const prompt_result r = p.run("UNTITLED");
    EXPECT_EQ(r.key, c.want);
    EXPECT_EQ(p.screen.keys.size(), 0u);
  }
}

TEST(FilePrompt, F1AndTheHelpButtonShowThePanelsHelp) {
  static std::vector<std::string> contexts;
  static int keys_during_help;
  contexts.clear();
  stdpanel_help = [](const char* context) {
    contexts.emplace_back(context);
    keys_during_help = critical_key_count;
  };
  tree t;
  prompt_session p;
  p.keys({keys::f1, keys::shift_tab, keys::space, keys::esc});
  const prompt_result r = p.run("UNTITLED");
  stdpanel_help = nullptr;
  EXPECT_EQ(r.key, keys::esc);
  EXPECT_EQ(contexts, (std::vector<std::string>{"FILE_PROMPT", "FILE_PROMPT"}));
  EXPECT_EQ(keys_during_help, 37);
}

TEST(FilePrompt, ExtraButtonAndKey) {
  constexpr key_code alt_n = keys::alt_n;
  for (bool by_button : {false, true}) {
    SCOPED_TRACE(by_button);
    tree t;
    prompt_session p;
    if (by_button)
      p.keys({keys::shift_tab, keys::space});
    else
      p.keys({alt_n});
    const prompt_result r = p.run("UNTITLED", "*.*", 1, alt_n, "|N|ew");
    EXPECT_EQ(r.key, alt_n);
    EXPECT_EQ(r.name, "UNTITLED");
    EXPECT_EQ(p.history.count, 1);
    EXPECT_EQ(trimmed(p.screen.shots.front().text(14, 58, 3)), "New");
  }
}

// ---- results and history -------------------------------------------------------------------

TEST(FilePrompt, EscLeavesBothBuffersAndTheHistory) {
  tree t;
  prompt_session p;
  p.type("SUBDIR").keys({keys::tab, keys::right, keys::esc});
  const prompt_result r = p.run("UNTITLED", "*.RMP");
  EXPECT_EQ(r.key, keys::esc);
  EXPECT_EQ(r.name, "UNTITLED");
  EXPECT_EQ(r.pattern, "*.RMP");
  EXPECT_EQ(p.history.count, 0);
}

TEST(FilePrompt, EnterAddsToTheHistoryWhichTheFieldOffers) {
  tree t;
  prompt_session p;
  p.keys({keys::tab, keys::right, keys::enter});
  const prompt_result first = p.run("SUBDIR/");
  EXPECT_EQ(first.name, t.dir("SUBDIR") + "TWO.RMP");
  ASSERT_EQ(p.history.count, 1);
  EXPECT_EQ(p.history.list[0], first.name);
  // Down in the field opens the history; Enter there and Enter again take the entry.
  p.keys({keys::down, keys::enter, keys::enter});
  const prompt_result second = p.run("UNTITLED");
  EXPECT_EQ(second.name, first.name);
  EXPECT_EQ(p.history.count, 1);
}

// ---- looks ---------------------------------------------------------------------------------

TEST(FilePrompt, WorkingSignWhileTheDiskIsReadAndTheMenuBarBackAfter) {
  tree t;
  prompt_session p;
  put_text(0, 60, "MENU BAR TEXT HERE  ", 0x70, 0x70);
  const std::string before = screen_text(0, 60, 20);
  // A panel shown while the directory is applied sees the sign; the recorder is made to draw.
  p.recorder.answer_only = false;
  p.type("NOSUCH/").keys({keys::tab, keys::esc /* the error */, keys::esc});
  p.run("UNTITLED");
  ASSERT_GE(p.screen.shots.size(), 3u);
  const screen_shot& during_error = p.screen.shots[p.screen.shots.size() - 2];
  EXPECT_EQ(during_error.text(0, 69, 9), " WORKING ");
  EXPECT_EQ(during_error.attr(0, 69), color_data.working_color);
  EXPECT_EQ(p.last().text(0, 60, 20), before);
  EXPECT_EQ(screen_text(0, 60, 20), before);
  EXPECT_EQ(dialog_level, 0);
}

TEST(FilePrompt, ListsNotReadUntilTheFileListIsEnteredWhenNotImmediate) {
  tree t;
  immediate_dirs = 0;
  prompt_session p;
  p.keys({keys::tab, keys::enter});
  const prompt_result r = p.run("SUBDIR/");
  immediate_dirs = 1;
  EXPECT_EQ(p.screen.shots.front().text(entry_top, list_left + 1, 24), "Select this field to get");
  EXPECT_EQ(shown_files(p.last()), (std::vector<std::string>{"ONE.RMP", "TWO.RMP"}));
  EXPECT_EQ(r.name, t.dir("SUBDIR") + "ONE.RMP");
}

// ---- awkward directories and names ---------------------------------------------------------

TEST(FilePrompt, UnreadableDirectoryShowsEmptyListsWithAMessage) {
  tree t;
  fs::permissions(t.root / "LOCKED", fs::perms::none);
  // Permissions do not stop the superuser, so the refusal is also made to happen.
  if (::geteuid() == 0) fio_inject_failure(fio_op::list, EACCES, 1, 2);
  prompt_session p;
  p.type("LOCKED").keys({keys::tab, keys::alt_d, keys::enter, keys::alt_f, keys::enter});
  const prompt_result r = p.run("UNTITLED");
  EXPECT_EQ(p.recorder.errors, std::vector<std::string>{"Cannot Read Directory"});
  // The locked directory's lists, seen when the Directories list took the focus.
  const screen_shot& locked = p.screen.shots[p.screen.shots.size() - 3];
  EXPECT_EQ(locked.text(entry_top, list_left + 1, 17), "No Files Found...");
  EXPECT_EQ(shown_dirs(locked), (std::vector<std::string>{"../", "/", "~/"}));
  // "../" takes the user out again.
  EXPECT_EQ(r.name, t.dir() + "12345678.RMP");
}

TEST(FilePrompt, NamesWithBlanksAndOtherBytesComeBackWhole) {
  struct {
    const char* typed;  // type-ahead in the file list
    const char* want;
    const char* shown;  // the name in code page 437 cells
  } const cases[] = {
      {"m", "my file.rmp", "my file.rmp"},
      {"c", "caf\xC3\xA9.rmp", "caf\x82.rmp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    tree t;
    prompt_session p;
    p.keys({keys::tab}).type(c.typed).keys({keys::enter});
    const prompt_result r = p.run("ODD/");
    EXPECT_EQ(r.name, t.dir("ODD") + c.want);
    // The information line shows the whole name, a blank as a blank.
    std::string shown = p.last().text(info_row, info_col, int(std::strlen(c.shown)));
    std::replace(shown.begin(), shown.end(), '\xFF', ' ');
    EXPECT_EQ(shown, c.shown);
  }
}

TEST(FilePrompt, LongPathsWorkAndTooLongOnesAreRefused) {
  tree t;
  // A path far longer than 80 characters.
  std::string deep;
  for (int i = 0; i < 12; ++i) deep += "directory-level-" + std::to_string(i) + "/";
  fs::create_directories(t.root / deep);
  touch(t.root / deep / "DEEP.RMP");
  {
    prompt_session p;
    p.type(deep).keys({keys::tab, keys::enter});
    const prompt_result r = p.run("UNTITLED");
    EXPECT_EQ(r.name, t.dir() + deep + "DEEP.RMP");
    EXPECT_GT(r.name.size(), 200u);
    EXPECT_TRUE(p.recorder.errors.empty());
  }
  {
    // Accepting a text longer than a path refuses it and keeps the panel open; Tab too.
    const std::string huge(file_path_size + 10, 'x');
    prompt_session p;
    p.type(huge).keys({keys::enter, keys::tab, keys::alt_f, keys::esc});
    const prompt_result r = p.run("UNTITLED");
    EXPECT_EQ(r.key, keys::esc);
    EXPECT_EQ(r.name, "UNTITLED");
    EXPECT_EQ(p.recorder.errors, (std::vector<std::string>{"Path Too Long", "Path Too Long"}));
  }
}
