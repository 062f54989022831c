// Editing the channel list in the main window: marking with Shift, copy, cut and paste, Ins,
// Ctrl-Del, Alt-Up and Alt-Down, typed channel numbers, undo and redo, all through the whole
// program on the headless screen. Every case looks at the 200 rows afterwards.
//
// A table is written as a layout: character i is channel i, '.' a blank channel, a letter the
// channel that letter stands for (letter_row). A row found in the table must be its letter's row
// under its own number, so a row that moved without being renumbered, or lost a field on the way,
// shows as '?'.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/startup.h"
#include "files/chanfile.h"
#include "files/filecmd.h"
#include "harness.h"
#include "menus/menu_commands.h"
#include "model/channel.h"
#include "model/clipboard.h"
#include "model/settings.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/progdir.h"
#include "radio/commands.h"
#include "shots.h"
#include "sim/sim.h"
#include "temp_dir.h"
#include "ui/window.h"

namespace fs = std::filesystem;

namespace {

// ---- layouts ------------------------------------------------------------------------------------

// Channel `letter` ('a'..'z') under `number`: 140.ii00 MHz for the letter's index i, with a CTCSS
// mode, tone and offset that differ from its neighbours'.
std::string letter_row(char letter, int number) {
  const int i = (letter - 'a') % 26;
  char frequency[12], offset[12];
  std::snprintf(frequency, sizeof frequency, "140.%02d00", i);
  std::snprintf(offset, sizeof offset, "%c00.%02d00", i % 2 ? '+' : '-', i);
  char row[channel_row_size];
  merge_channel(row, number, frequency, 1, offset, 1, 1 + i % 3, 1 + i);
  return row;
}

void load_layout(const std::string& layout) {
  new_channel_list();
  for (size_t n = 0; n < layout.size(); ++n)
    if (layout[n] != '.') replace_channel(int(n), letter_row(layout[n], int(n)).c_str());
  is_saved = 1;
}

std::string layout_of(const std::vector<std::string>& rows) {
  std::string out;
  for (int n = 0; n < channel_count; ++n) {
    const std::string& r = rows[size_t(n)];
    char c = '?';
    if (is_blank_channel(r.c_str())) {
      char blank[channel_row_size];
      make_blank_channel(blank, n);
      if (r == blank) c = '.';
    } else {
      for (char l = 'a'; l <= 'z'; ++l)
        if (r == letter_row(l, n)) c = l;
    }
    out += c;
  }
  return out.substr(0, out.find_last_not_of('.') + 1);
}

// A layout with `tail` ending at channel 199 (its trailing blanks dropped, as layout_of does).
std::string at_end(const std::string& head, const std::string& tail) {
  std::string l = head;
  l.resize(size_t(channel_count) - tail.size(), '.');
  l += tail;
  return l.substr(0, l.find_last_not_of('.') + 1);
}

const std::string ten = "abcdefghij";
const std::string twenty = "abcdefghijklmnopqrst";

// ---- key scripts ----------------------------------------------------------------------------

// In a script: the clock moves on by a second and a half before the next key.
constexpr key_code pause = 0xFFFF;

using script = std::vector<key_code>;

script operator+(script a, const script& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

script times(int n, key_code k) { return script(size_t(n), k); }

// Typing a channel number: it is selected.
script number(const std::string& digits) {
  script s;
  for (char c : digits) s.push_back(ascii_key(c));
  return s;
}

// Keeps the screen (shots[i]), the table (tables[i]) and is_saved (saved[i]) at the read of key i.
struct editing_keyboard : recording_backend {
  std::vector<std::vector<std::string>> tables;
  std::vector<int> saved;
  std::vector<std::string> titles;
  std::vector<std::string> settings;
  uint16_t get_key() override {
    if (!keys.empty() && keys.front() == pause) {
      keys.pop_front();
      delay_ms(1500);
    }
    tables.push_back(channel_rows());
    saved.push_back(is_saved);
    titles.push_back(filename);
    settings.push_back(settings_text());
    return recording_backend::get_key();
  }
};

struct list_editing : testing::Test {
  temp_dir tmp{"rmp-editing"};
  fs::path dir = tmp.path, old_cwd = fs::current_path();
  headless_session session;
  editing_keyboard keyboard;

  void SetUp() override {
    fs::current_path(dir);
    fs::copy(fs::path(RMP_SOURCE_DIR) / "data", dir / "prog");
    program_dir = (dir / "prog").string() + "/";
    menu_commands = {open_file, save_file, saveas_file, read_all, write_all, information,
                     nullptr, nullptr};
    set_screen_backend(&keyboard);
    init_tcua(2, 0);
    exploding_boxes = 0;
    beep_errors = 1;
    reset_radio_settings();
    channel_start = channel_select = 1;
    std::snprintf(filename, sizeof filename, "%s", "UNTITLED");
    speaker_log().clear();
  }
  void TearDown() override {
    set_screen_backend(&session.backend);
    sim_close();
    fs::current_path(old_cwd);
  }

  // Runs the program over `layout` (or the file) with the keys, then Alt-X and Yes should it ask.
  void run(const std::string& layout, const script& keys, const char* file = nullptr) {
    load_layout(layout);
    for (key_code k : keys + script{keys::alt_x, keys::alt_y}) keyboard.keys.push_back(k);
    ASSERT_NO_THROW(run_program(file)) << screen_dump();
  }
  // The layout when key i was read.
  std::string layout_at(size_t i) const { return layout_of(keyboard.tables.at(i)); }
  std::string layout_now() const { return layout_of(channel_rows()); }
};

// ---- the commands -----------------------------------------------------------------------------

TEST_F(list_editing, KeyScriptsAndTheTableAfterwards) {
  struct edit_case {
    const char* name;
    std::string start;
    script keys;
    std::string expect;
  };
  const script mark_b_to_d = script{keys::down} + times(2, keys::shift_down);
  const script copy_all_twenty = times(19, keys::shift_down) + script{keys::ctrl_c};
  const edit_case cases[] = {
      {"Shift-Down marks from the selection down", ten, mark_b_to_d + script{keys::ctrl_del},
       "aefghij"},
      {"Shift-Up marks from the selection up", ten,
       times(4, keys::down) + times(2, keys::shift_up) + script{keys::ctrl_del}, "abfghij"},
      {"Shift-Home marks to the top", ten,
       times(3, keys::down) + script{keys::shift_home, keys::ctrl_del}, "efghij"},
      {"Shift-End marks to channel 199", ten, number("5") + script{keys::shift_end, keys::ctrl_x},
       "abcde"},
      {"Shift-PgDn marks a page down", ten, script{keys::shift_pgdn, keys::ctrl_del}, "j"},
      {"Shift-PgUp marks a page up", twenty,
       number("15") + script{keys::shift_pgup, keys::ctrl_del}, "abcdefgqrst"},
      {"a plain move clears the mark", ten, mark_b_to_d + script{keys::down, keys::ctrl_del},
       "abcdfghij"},
      {"a mark ended back on its first row is that row", ten,
       mark_b_to_d + times(2, keys::shift_up) + script{keys::ctrl_del}, "acdefghij"},
      {"copy and paste one channel", ten,
       times(2, keys::down) + script{keys::ctrl_c} + number("12") + script{keys::ctrl_v},
       "abcdefghij..c"},
      {"copy and paste twenty channels", twenty,
       copy_all_twenty + number("100") + script{keys::ctrl_v},
       twenty + std::string(80, '.') + twenty},
      {"twenty channels pasted at 180 end at 199", twenty,
       copy_all_twenty + number("180") + script{keys::ctrl_v}, at_end(twenty, twenty)},
      {"twenty channels pasted at 190 are refused", twenty,
       copy_all_twenty + number("190") + script{keys::ctrl_v, keys::esc}, twenty},
      {"paste with an empty clipboard does nothing", ten, script{keys::ctrl_v}, ten},
      {"cut blanks the marked channels and keeps them for a paste", ten,
       mark_b_to_d + script{keys::ctrl_x} + number("8") + script{keys::ctrl_v}, "a...efghbcd"},
      {"paste onto a marked range starts at its top", ten,
       times(2, keys::down) + script{keys::ctrl_c} + times(3, keys::down) +
           times(2, keys::shift_down) + script{keys::ctrl_v},
       "abcdecghij"},
      {"copy keeps the mark, so Ctrl-Del takes the same rows", ten,
       mark_b_to_d + script{keys::ctrl_c, keys::ctrl_del}, "aefghij"},
      {"Ins opens a blank channel at the selection", ten,
       times(2, keys::down) + script{keys::ins}, "ab.cdefghij"},
      {"Ins in its grey form", ten, times(2, keys::down) + script{keys::grey_ins},
       "ab.cdefghij"},
      {"Ins pushes channel 198 to a blank 199", at_end("a", "z."),
       number("198") + script{keys::ins}, at_end("a", "z")},
      {"Ins is refused while channel 199 is in use", at_end("ab", "z"),
       script{keys::ins, keys::esc}, at_end("ab", "z")},
      {"Ctrl-Del of a range: the rest moves up and blanks enter at the end",
       at_end(ten, "yz"), mark_b_to_d + script{keys::ctrl_del}, at_end("aefghij", "yz...")},
      {"Ctrl-Del of the selected channel alone", ten, script{keys::ctrl_del}, "bcdefghij"},
      {"Ctrl-Del in its grey form", ten, script{0x93E0}, "bcdefghij"},
      {"Alt-Down moves the selected channel", ten, script{keys::alt_down}, "bacdefghij"},
      {"Alt-Up moves the selected channel", ten, times(3, keys::down) + script{keys::alt_up},
       "abdcefghij"},
      {"Alt-Down moves a marked range", ten, mark_b_to_d + times(2, keys::alt_down),
       "aefbcdghij"},
      {"the mark moves with its rows", ten,
       mark_b_to_d + script{keys::alt_down, keys::alt_down, keys::ctrl_del}, "aefghij"},
      {"Alt-Up at the top moves nothing", ten, script{keys::alt_up, keys::alt_up}, ten},
      {"Alt-Up of a range at the top moves nothing", ten,
       times(2, keys::shift_down) + script{keys::alt_up}, ten},
      {"Alt-Down at the bottom moves nothing", at_end("a", "yz"),
       number("199") + script{keys::alt_down}, at_end("a", "yz")},
      {"Alt-Down of a range at the bottom moves nothing", at_end("a", "xyz"),
       number("197") + times(2, keys::shift_down) + script{keys::alt_down},
       at_end("a", "xyz")},
      {"three digits select that channel", "abc",
       script{keys::ctrl_c} + number("157") + script{keys::ctrl_v},
       "abc" + std::string(154, '.') + "a"},
      {"a pause starts a new number", "abc",
       script{keys::ctrl_c, ascii_key('1'), pause, ascii_key('5'), keys::ctrl_v}, "abc..a"},
      {"a fourth digit is refused: 1 9 9 5 stays on 199", "abc",
       script{keys::ctrl_c} + number("1995") + script{keys::ctrl_v}, at_end("abc", "a")},
      {"a digit that goes past 199 is refused: 2 5 7 stays on 025", "abc",
       script{keys::ctrl_c} + number("257") + script{keys::ctrl_v},
       "abc" + std::string(22, '.') + "a"},
      {"2 0 0 stays on 020", "abc", script{keys::ctrl_c} + number("200") + script{keys::ctrl_v},
       "abc" + std::string(17, '.') + "a"},
      {"after a refused digit a pause starts a new number", "abc",
       script{keys::ctrl_c} + number("250") + script{pause, ascii_key('5'), keys::ctrl_v},
       "abc..a"},
      {"a move between two digits starts a new number", "abc",
       script{keys::ctrl_c, ascii_key('1'), keys::down, ascii_key('2'), keys::ctrl_v}, "aba"},
      {"so does a move that comes back to the same row", "abc",
       script{keys::ctrl_c, ascii_key('1'), keys::down, keys::up, ascii_key('2'), keys::ctrl_v},
       "aba"},
      {"a refused paste leaves the mark", at_end("abcd", "yz"),
       mark_b_to_d + script{keys::ctrl_c} + number("198") +
           script{keys::shift_down, keys::ctrl_v, keys::esc, keys::ctrl_del},
       "abcd"},
      {"Ctrl-V with an empty clipboard leaves the mark", ten,
       mark_b_to_d + script{keys::ctrl_v, keys::ctrl_del}, "aefghij"},
      {"undo of a move selects the channel it brings back", ten,
       times(3, keys::down) + script{keys::alt_up, keys::ctrl_z, keys::ctrl_del}, "abcefghij"},
      {"undo of a move down too", ten, script{keys::alt_down, keys::ctrl_z, keys::ctrl_del},
       "bcdefghij"},
      {"redo of a move selects the channel where the move took it", ten,
       times(3, keys::down) +
           script{keys::alt_up, keys::ctrl_z, keys::down, keys::ctrl_y, keys::ctrl_del},
       "abcefghij"},
      {"a new change after an undo leaves nothing to redo", ten,
       script{keys::ins, keys::ctrl_z, keys::ctrl_del, keys::ctrl_y, keys::ctrl_y}, "bcdefghij"},
      {"digits after blanks are the list's type-ahead, however slow", "abc",
       script{keys::ctrl_c, keys::space, pause, keys::space, pause, ascii_key('1'), pause,
              ascii_key('2'), pause, ascii_key('5'), keys::ctrl_v},
       "abc" + std::string(122, '.') + "a"},
      {"blanks then a digit no row begins with", "abc",
       script{keys::ctrl_c, keys::space, keys::space, ascii_key('7'), keys::ctrl_v}, "abc"},
      {"keypad digits count too", "abc",
       script{keys::ctrl_c, 0x4F31, 0x4C35, keys::ctrl_v}, "abc" + std::string(12, '.') + "a"},
  };
  for (const edit_case& c : cases) {
    SCOPED_TRACE(c.name);
    keyboard.keys.clear();
    keyboard.tables.clear();
    channel_start = channel_select = 1;
    clear_clipboard();
    run(c.start, c.keys);
    EXPECT_EQ(layout_now(), c.expect);
  }
}

// A digit that would make a number past channel 199 beeps and leaves the selection where the
// number typed so far put it.
TEST_F(list_editing, TypedNumbersPastTheLastChannelBeepAndStay) {
  struct typed_case {
    std::string digits;
    int selected;  // channel_select afterwards
    bool beeps;
  } const cases[] = {
      {"199", 200, false}, {"1999", 200, true}, {"250", 26, true},
      {"200", 21, true},   {"0", 1, false},     {"057", 58, false},
  };
  for (const typed_case& c : cases) {
    SCOPED_TRACE(c.digits);
    keyboard.keys.clear();
    channel_start = channel_select = 1;
    speaker_log().clear();
    run(ten, number(c.digits));
    EXPECT_EQ(channel_select, c.selected);
    EXPECT_EQ(!speaker_log().empty(), c.beeps);
  }
}

TEST_F(list_editing, MarkedRowsShowInTheMarkedColourAndAPlainMoveClearsThem) {
  for (bool mono : {false, true}) {
    SCOPED_TRACE(mono ? "monochrome" : "colour");
    keyboard.keys.clear();
    keyboard.shots.clear();
    keyboard.mono = mono;
    init_tcua(2, 0);
    channel_start = channel_select = 1;
    run(ten, script{keys::down, keys::shift_down, keys::shift_down, keys::down, keys::esc});
    const uint8_t marked = color_data.select_color, plain = color_data.not_select_color,
                  selected = color_data.menu_highlight_color;
    // Marked rows must stand out from the others and from the selection bar.
    EXPECT_NE(marked, plain);
    EXPECT_NE(marked, selected);
    // Rows of channels 000..004 are screen rows 3..7, their text from column 3.
    struct look {
      size_t shot;
      uint8_t rows[5];  // channels 0..4
    } const looks[] = {
        {1, {plain, selected, plain, plain, plain}},    // on channel 1
        {2, {plain, marked, selected, plain, plain}},   // 1..2 marked
        {3, {plain, marked, marked, selected, plain}},  // 1..3 marked
        {4, {plain, plain, plain, plain, selected}},    // Down: no mark
    };
    for (const look& l : looks)
      for (int n = 0; n < 5; ++n)
        EXPECT_EQ(keyboard.attr(l.shot, 3 + n, 3), l.rows[n]) << "shot " << l.shot << " row " << n;
  }
}

TEST_F(list_editing, RefusalsSayWhyAndChangeNothing) {
  struct refusal {
    const char* name;
    std::string start;
    script keys;  // the last key is the refused command
    const char* message;
  } const cases[] = {
      {"paste past 199", twenty,
       times(19, keys::shift_down) + script{keys::ctrl_c} + number("190") + script{keys::ctrl_v},
       "Cannot Paste: It Would Run Past Channel 199"},
      {"insert with 199 in use", at_end("a", "z"), script{keys::ins},
       "Cannot Insert: Channel 199 Is Not Blank"},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.name);
    keyboard.keys.clear();
    keyboard.shots.clear();
    keyboard.tables.clear();
    channel_start = channel_select = 1;
    run(c.start, c.keys + script{keys::esc});
    const size_t panel = c.keys.size();  // the Esc is read with the message on screen
    EXPECT_TRUE(keyboard.shots.at(panel).has(c.message)) << screen_dump();
    EXPECT_EQ(layout_now(), c.start);
    EXPECT_EQ(is_saved, 1);
  }
}

// ---- undo and redo ----------------------------------------------------------------------------

TEST_F(list_editing, TenMixedCommandsUndoneAndRedone) {
  const script commands[] = {
      script{keys::down, keys::shift_down, keys::ctrl_x},           // cut 1..2
      number("20") + script{keys::ctrl_v},                           // paste at 20
      number("4") + script{keys::ins},                               // insert at 4
      script{keys::shift_down, keys::shift_down, keys::ctrl_del},    // delete 4..6
      script{keys::alt_down},                                        // move 6 down
      number("0") + script{keys::alt_down},                          // move 0 down
      script{keys::del, ascii_key('y')},                             // blank 1
      number("3") + script{keys::enter} + number("150.5") + script{keys::enter},  // edit 3
      number("3") + script{keys::ctrl_c} + number("30") + script{keys::ctrl_v},   // copy 3 to 30
      script{keys::alt_o, ascii_key('u'), keys::tab, keys::space, keys::enter},   // user's panel
  };
  script keys;
  std::vector<size_t> after;  // the key read when each command is over
  for (const script& c : commands) {
    keys = keys + c;
    after.push_back(keys.size());
  }
  const size_t all_done = keys.size();
  keys = keys + times(10, keys::ctrl_z);
  const size_t all_undone = keys.size();
  keys = keys + times(10, keys::ctrl_y) + times(10, keys::ctrl_z);
  const std::string start_settings = settings_text();
  run(ten, keys);

  const std::vector<std::string> first = keyboard.tables.at(0);
  // Each command changed the table or the settings: one step each, undone one at a time.
  for (size_t i = 0; i < after.size(); ++i) {
    SCOPED_TRACE("command " + std::to_string(i + 1));
    const size_t before = i ? after[i - 1] : 0;
    const bool changed = keyboard.tables.at(after[i]) != keyboard.tables.at(before) ||
                         keyboard.settings.at(after[i]) != keyboard.settings.at(before);
    EXPECT_TRUE(changed);
    const size_t undone_to = all_done + (after.size() - 1 - i);
    EXPECT_EQ(keyboard.tables.at(undone_to), keyboard.tables.at(after[i]))
        << "undo " << after.size() - i << " did not give back the table after command " << i + 1;
    EXPECT_EQ(keyboard.settings.at(undone_to), keyboard.settings.at(after[i]));
  }
  EXPECT_EQ(keyboard.tables.at(all_undone), first) << "ten undos are not the first table";
  EXPECT_EQ(keyboard.saved.at(all_undone), 1) << "back at the state opened";
  EXPECT_NE(keyboard.settings.at(all_done), start_settings) << "the panel's OK changed nothing";
  EXPECT_EQ(keyboard.tables.at(all_undone + 10), keyboard.tables.at(all_done))
      << "ten redos are not the last table";
  EXPECT_EQ(keyboard.settings.at(all_undone + 10), keyboard.settings.at(all_done));
  EXPECT_EQ(keyboard.saved.at(all_undone + 10), 0);
  EXPECT_EQ(channel_rows(), first);
  EXPECT_EQ(settings_text(), start_settings) << "undo of the panel's OK";
  EXPECT_EQ(is_saved, 1);
}

TEST_F(list_editing, IsSavedFollowsTheStateLastSavedOrOpened) {
  const fs::path file = dir / "ten.rmp";
  load_layout(ten);
  ASSERT_EQ(save_it(file.c_str()), 1);
  run("", script{keys::ins, keys::ctrl_z, keys::ctrl_y, keys::ctrl_z, keys::del, ascii_key('y'),
                 keys::f2, ascii_key('y'), keys::ctrl_z, keys::ctrl_y, keys::alt_x},
      file.c_str());
  struct moment {
    size_t key;
    int is_saved;
    std::string table;
  } const moments[] = {
      {0, 1, ten},             // opened
      {1, 0, ".abcdefghij"},   // Ins
      {2, 1, ten},             // undone: as opened
      {3, 0, ".abcdefghij"},   // redone
      {4, 1, ten},             // undone again
      {6, 0, ".bcdefghij"},    // Del, Yes
      {8, 1, ".bcdefghij"},    // F2, Yes to overwriting: saved
      {9, 0, ten},             // undone: no longer what the file holds
      {10, 1, ".bcdefghij"},   // redone: what was saved
  };
  for (const moment& m : moments) {
    EXPECT_EQ(keyboard.saved.at(m.key), m.is_saved) << "key " << m.key;
    EXPECT_EQ(layout_at(m.key), m.table) << "key " << m.key;
  }
  EXPECT_EQ(keyboard.keys_read, 11u) << "Alt-X asked although the table was saved";
}

// Changes that leave the table saved (the LCD display and protect panels, File New), undone: the
// table is the file's again, so Alt-X leaves without a question; a change that unsaves it, undone,
// is saved again too.
TEST_F(list_editing, UndoBackToTheOpenedStateCountsAsSavedForEveryKindOfChange) {
  const fs::path file = dir / "ten.rmp";
  load_layout(ten);
  lcd_display = 1;
  write_protect = 1;
  ASSERT_EQ(save_it(file.c_str()), 1);
  const std::string opened_settings = settings_text();
  struct change {
    const char* what;
    script keys;
    bool table_emptied;
  } const changes[] = {
      {"LCD display", {keys::alt_o, ascii_key('l'), keys::alt_f, keys::enter}, false},
      {"protect", {keys::alt_o, ascii_key('r'), keys::alt_n, keys::enter}, false},
      {"File New", {keys::alt_f, ascii_key('n')}, true},
      {"user's panel", {keys::alt_o, ascii_key('u'), keys::tab, keys::space, keys::enter}, false},
      {"two panels", {keys::alt_o, ascii_key('l'), keys::alt_f, keys::enter, keys::alt_o,
                      ascii_key('r'), keys::alt_n, keys::enter, keys::ctrl_z}, false},
  };
  for (const change& c : changes) {
    SCOPED_TRACE(c.what);
    keyboard.keys.clear();
    keyboard.tables.clear();
    keyboard.saved.clear();
    keyboard.settings.clear();
    keyboard.keys_read = 0;
    for (key_code k : c.keys + script{keys::ctrl_z, keys::alt_x}) keyboard.keys.push_back(k);
    keyboard.keys.push_back(keys::alt_y);  // should it ask after all
    ASSERT_NO_THROW(run_program(file.c_str())) << screen_dump();
    const size_t changed = c.keys.size();
    if (c.table_emptied)
      EXPECT_EQ(layout_of(keyboard.tables.at(changed)), "");
    else
      EXPECT_NE(keyboard.settings.at(changed), opened_settings) << "the change changed nothing";
    EXPECT_EQ(layout_of(keyboard.tables.at(changed + 1)), ten);
    EXPECT_EQ(keyboard.settings.at(changed + 1), opened_settings);
    EXPECT_EQ(keyboard.saved.at(changed + 1), 1) << "undone to the table as opened";
    EXPECT_EQ(keyboard.keys_read, changed + 2) << "Alt-X asked although the table is the file's";
  }
}

TEST_F(list_editing, UndoOfAnOpenGivesBackTableAndName) {
  const fs::path file = dir / "other.rmp";
  load_layout("zyx");
  ASSERT_EQ(save_it(file.c_str()), 1);
  run(ten, script{keys::f3} + number(file.string()) +
               script{keys::enter, keys::ctrl_z, keys::ctrl_y, keys::ctrl_z});
  const size_t opened = 2 + file.string().size();
  EXPECT_EQ(layout_at(opened), "zyx");
  EXPECT_EQ(keyboard.titles.at(opened), file.string());
  EXPECT_EQ(layout_at(opened + 1), ten);
  EXPECT_EQ(keyboard.titles.at(opened + 1), "UNTITLED");
  EXPECT_TRUE(keyboard.shots.at(opened + 1).has("UNTITLED"));
  EXPECT_EQ(keyboard.saved.at(opened + 1), 1) << "the table as it was, and it was saved";
  EXPECT_EQ(layout_at(opened + 2), "zyx");
  EXPECT_EQ(keyboard.titles.at(opened + 2), file.string());
  EXPECT_EQ(keyboard.saved.at(opened + 2), 1);
  EXPECT_EQ(layout_now(), ten);
}

TEST_F(list_editing, UndoOfFileNewGivesBackTheTable) {
  load_layout(ten);
  is_saved = 0;  // edited: New asks first
  for (key_code k : script{keys::alt_f, ascii_key('n'), ascii_key('y'), keys::ctrl_z,
                           keys::ctrl_y, keys::ctrl_z, keys::alt_x, keys::alt_y})
    keyboard.keys.push_back(k);
  ASSERT_NO_THROW(run_program(nullptr)) << screen_dump();
  EXPECT_EQ(layout_at(3), "") << "New emptied the table";
  EXPECT_EQ(layout_at(4), ten);
  EXPECT_EQ(keyboard.saved.at(4), 0) << "the table before New was never saved";
  EXPECT_EQ(layout_at(5), "");
  EXPECT_EQ(keyboard.saved.at(5), 1) << "a new table is saved";
  EXPECT_EQ(layout_now(), ten);
}

TEST_F(list_editing, UndoOfARadioReadGivesBackTableAndSettings) {
  std::string error;
  ASSERT_TRUE(sim_open((dir / "radio.img").string(), error)) << error;
  set_virtual_clock(true);
  // Settings that differ from the empty radio's, so the Read changes them.
  lcd_display = 2;
  std::snprintf(ani_memory, sizeof ani_memory, "%s", "1234");
  const std::string settings = settings_text();
  load_layout(ten);
  is_saved = 0;  // an edited table: the Read asks first
  for (key_code k : script{keys::alt_r, ascii_key('r'), ascii_key('y'), keys::ctrl_z,
                           keys::alt_x, keys::alt_y})
    keyboard.keys.push_back(k);
  ASSERT_NO_THROW(run_program(nullptr)) << screen_dump();
  set_virtual_clock(false);
  EXPECT_EQ(layout_at(3), "") << "the empty radio was read";
  EXPECT_EQ(layout_now(), ten);
  EXPECT_EQ(settings_text(), settings);
  EXPECT_EQ(keyboard.saved.at(4), 0) << "back to a table that was never saved";
}

TEST_F(list_editing, ClipboardOutlivesTheFileItCameFrom) {
  const fs::path a = dir / "a.rmp", b = dir / "b.rmp";
  load_layout("abc");
  ASSERT_EQ(save_it(a.c_str()), 1);
  load_layout("xyz");
  ASSERT_EQ(save_it(b.c_str()), 1);
  run("", script{keys::shift_down, keys::ctrl_c, keys::f3} + number(b.string()) +
              script{keys::enter} + number("5") + script{keys::ctrl_v},
      a.c_str());
  EXPECT_EQ(layout_now(), "xyz..ab");
}

TEST_F(list_editing, UndoWithNothingToUndoDoesNothingAtAll) {
  run(ten, times(30, keys::ctrl_z) + times(30, keys::ctrl_y));
  EXPECT_EQ(layout_now(), ten);
  EXPECT_EQ(is_saved, 1);
  EXPECT_TRUE(speaker_log().empty()) << "no beep";
  EXPECT_EQ(keyboard.keys_read, 61u) << "no question, no message";
}

}  // namespace
