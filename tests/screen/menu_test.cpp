// The menu bar and the pull-downs on the headless screen: which command each key script reaches,
// the help contexts of F1, the drawing of a pull-down and its status line, the screen and bottom
// line given back, and the commands menu_system carries out.
#include "menus/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "menus/menu_commands.h"
#include "menus/tcuamenu.h"
#include "model/channel.h"
#include "model/settings.h"
#include "platform/keys.h"

namespace {

// What the command table was asked to do, in order.
std::vector<std::string> calls;

// The lambdas capture nothing and write to the file-scope log, so a test can compare the whole log
// with the calls it expects, in order.
void install_recording_commands() {
  calls.clear();
  // The table is emptied first, so a replacement or a null entry that an earlier test put in does
  // not reach the next one.
  menu_commands = {};
  menu_commands.open = [](const char* file) {
    // A null file name is logged as "(prompt)", because building a std::string from a null pointer
    // is undefined. The Open case of menu_system expects exactly this entry.
    calls.push_back(std::string("open ") + (file ? file : "(prompt)"));
  };
  menu_commands.save = [] { calls.push_back("save"); };
  menu_commands.saveas = [] { calls.push_back("saveas"); };
  menu_commands.read = [] { calls.push_back("read"); };
  menu_commands.write = [] { calls.push_back("write"); };
  menu_commands.information = [] { calls.push_back("information"); };
  // The context is appended with no null check, so a caller has to pass a real string.
  menu_commands.help = [](const char* context) { calls.push_back(std::string("help ") + context); };
  menu_commands.new_file = [] { calls.push_back("new_file"); };
}

// Each test starts from an empty call log, a cleared screen and a freshly drawn bar. Questions and
// errors go to the recorder instead of waiting for an answer on the screen.
struct menu_screen : ::testing::Test {
  headless_session session;
  panel_recorder recorder;
  void SetUp() override {
    install_recording_commands();
    set_panel_recorder(&recorder);
    // The fill pattern 0xB0 in colour 0x17 is what later tests look for when they check that a
    // closed window gave its cells back.
    clear_screen(0xB0, 0x17);
    // The bar as the start-up screen draws it.
    put_area(0, 0, 1, 80, 3, ' ', color_data.menu_text_color);
    // The pipes switch to the bold colour and take no column themselves. File therefore starts at
    // column 2, Radio at 8, Options at 15 and Help at 24, which are the columns the colour checks
    // use.
    put_text(0, 0, "  |F|ile  |R|adio  |O|ptions  |H|elp", color_data.menu_text_color,
             color_data.menu_bold_color);
  }
  void TearDown() override {
    // The recorder is a member of the fixture and dies with it, so the global pointer has to be
    // cleared before that.
    set_panel_recorder(nullptr);
    menu_commands = {};
  }
};

constexpr key_code key_zero = 0;

// A bottom line as put_menu_status_line writes it.
std::string status_row(const std::string& text) {
  // The fixed part is 11 characters long, so the description starts at column 11. The space after
  // \xB3 also ends the hex escape.
  std::string row = " F1 Help \xB3 " + text;
  // The row is padded to the screen width, so a comparison also catches remains of a longer
  // description drawn earlier.
  row.resize(80, ' ');
  return row;
}

// The result code is ten times the menu number plus the item's position, counted from 0 without
// separators. Exit is the fifth item of File, below a separator, and so has code 14. Leaving with
// Esc gives -1.
struct menu_case {
  const char* what;
  int menu;  // 0 F10, 1-4 a pull-down at once
  std::vector<key_code> keys;
  int code;
};

TEST_F(menu_screen, key_scripts_reach_their_command) {
  using namespace keys;
  // The scripts can be traced by hand. With menu 0 the bar starts on File, so Left wraps to Help,
  // the first Enter opens its pull-down and the second takes its first item, code 40. With menu 2,
  // Down twice goes from Read to Write and over the separator to Information, code 22.
  const std::vector<menu_case> cases = {
      {"F10, Right twice, Enter opens Options", 0, {right, right, enter, ascii_key('p')}, 30},
      {"grey Right works as Right on the bar", 0, {grey_right, grey_right, enter, enter}, 30},
      {"Left on the bar wraps from File to Help", 0, {left, enter, enter}, 40},
      {"Right on the bar wraps from Help to File", 0, {left, right, enter, enter}, 10},
      {"Down on the bar opens the pull-down", 0, {right, down, enter}, 20},
      {"h on the bar opens Help", 0, {ascii_key('h'), ascii_key('i')}, 42},
      {"Alt-O on the bar opens Options", 0, {alt_o, enter}, 30},
      {"a letter of no entry is ignored on the bar", 0, {ascii_key('q'), enter, enter}, 10},
      {"Left in File opens Help", 1, {left, ascii_key('t')}, 41},
      {"Right in Help opens File", 4, {right, ascii_key('n')}, 10},
      {"grey Left in Radio opens File", 2, {grey_left, enter}, 10},
      {"Right in Options opens Help", 3, {grey_right, enter}, 40},
      {"F3 in File is Open", 1, {f3}, 11},
      {"F2 in File is Save", 1, {f2}, 12},
      {"Alt-X in File is Exit", 1, {alt_x}, 14},
      {"x in File is Exit", 1, {ascii_key('x')}, 14},
      {"a in File is Save as", 1, {ascii_key('a')}, 13},
      {"S in File is Save", 1, {ascii_key('S')}, 12},
      {"r in Options is Protect", 3, {ascii_key('r')}, 32},
      {"r in Radio is Read", 2, {ascii_key('r')}, 20},
      {"u in Options is User's functions", 3, {ascii_key('u')}, 34},
      {"Alt-M in Options is Miscellaneous functions", 3, {alt_m}, 35},
      {"Down from Write skips the separator", 2, {down, down, enter}, 22},
      {"Up from Information skips the separator", 2, {down, down, up, enter}, 21},
      {"Down from the last item wraps to the first", 2, {down, down, down, enter}, 20},
      {"Up from the first item goes to the last", 1, {up, enter}, 14},
      {"grey Up from the first item goes to the last", 4, {grey_up, enter}, 42},
      {"Down through File skips its separator", 1, {down, down, down, down, enter}, 14},
      {"Down past Exit wraps to New", 1, {down, down, down, down, down, enter}, 10},
      {"Up from Exit skips the separator", 1, {up, up, enter}, 13},
      {"a key whose code is 0 chooses nothing", 1, {down, key_zero, enter}, 11},
      {"a key of no item is ignored", 1, {ascii_key('z'), f9, enter}, 10},
      {"Esc in a pull-down leaves the menus", 4, {esc}, -1},
      {"Esc on the bar leaves the menus", 0, {right, esc}, -1},
      {"Esc after moving between pull-downs", 1, {right, right, esc}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The whole script is queued before the call, because dialog_menu_bar does not return until a
    // command is chosen or the menus are left.
    for (key_code k : c.keys) session.keys({k});
    EXPECT_EQ(dialog_menu_bar(c.menu), c.code);
    // An empty queue shows that the dialog ended on the last key of the script. A key left over
    // would also run into the next case.
    EXPECT_EQ(session.keys_left(), 0u);
    // dialog_menu_bar just reports the choice. Running it is the work of menu_system, so the log
    // has to stay empty here.
    EXPECT_TRUE(calls.empty());
  }
}

// The contexts are written as the log holds them, with the "help " prefix of the recording
// command.
struct help_case {
  const char* what;
  int menu;
  std::vector<key_code> keys;
  std::vector<std::string> contexts;
  int code;
};

TEST_F(menu_screen, f1_asks_for_the_context_of_the_bar_or_the_item) {
  using namespace keys;
  // An item's context is the name of its menu, a percent sign and the label without its shortcut,
  // so Exit gives FILE_MENU%Exit although it is drawn with <ALT-X>. Enter after F1 proves that the
  // highlight did not move: Down three times, F1 and Enter still give Save as, code 13.
  const std::vector<help_case> cases = {
      {"the bar", 0, {f1, esc}, {"help MENU"}, -1},
      {"the bar keeps its entry", 0, {right, f1, enter, enter}, {"help MENU"}, 20},
      {"Save as", 1, {down, down, down, f1, esc}, {"help FILE_MENU%Save as..."}, -1},
      {"the item keeps the focus", 1, {down, down, down, f1, enter}, {"help FILE_MENU%Save as..."},
       13},
      {"Exit", 1, {up, f1, esc}, {"help FILE_MENU%Exit"}, -1},
      {"Information", 2, {up, f1, esc}, {"help RADIO_MENU%Information"}, -1},
      {"User's functions", 3, {down, down, down, down, f1, esc},
       {"help OPTION_MENU%User's functions..."}, -1},
      {"Table of Contents", 4, {down, f1, esc}, {"help HELP_MENU%Table of Contents"}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The log is compared as a whole below, so the entries of the case before have to go.
    calls.clear();
    for (key_code k : c.keys) session.keys({k});
    EXPECT_EQ(dialog_menu_bar(c.menu), c.code);
    EXPECT_EQ(calls, c.contexts);
  }
}

TEST_F(menu_screen, f1_without_a_help_viewer_does_nothing) {
  menu_commands.help = nullptr;
  // The Down between the two F1 keys shows that the menu goes on reading keys after the first one.
  // Enter then takes Open, code 11, and not New.
  session.keys({keys::f1, keys::down, keys::f1, keys::enter});
  EXPECT_EQ(dialog_menu_bar(1), 11);
}

// The pull-down is checked cell by cell, characters and colours apart, since a wrong colour would
// not show in the text comparisons.
TEST_F(menu_screen, file_pull_down_is_drawn_with_its_labels_separator_and_highlight) {
  session.keys({keys::down});
  // The window is taken off the screen before dialog_menu_bar returns, so the checks need the
  // picture kept from the time it was open, which show_frozen brings back.
  session.backend.escape_when_exhausted = true;  // look, then let it close
  (void)dialog_menu_bar(1);
  session.backend.show_frozen();
  // Window at (1, 0): 8 rows, 16 columns, single frame.
  EXPECT_EQ(screen_text(1, 0, 16), "\xDA" + std::string(14, '\xC4') + "\xBF");
  // Five items, one separator and two frame rows make the 8 rows, so the bottom edge is on row 8.
  EXPECT_EQ(screen_text(8, 0, 16), "\xC0" + std::string(14, '\xC4') + "\xD9");
  EXPECT_EQ(attr_at(1, 0), color_data.menu_border_color);
  EXPECT_EQ(screen_text(2, 1, 14), " New          ");
  EXPECT_EQ(screen_text(3, 1, 14), " Open... <F3> ");
  EXPECT_EQ(screen_text(4, 1, 14), " Save    <F2> ");
  EXPECT_EQ(screen_text(5, 1, 14), " Save as...   ");
  EXPECT_EQ(screen_text(6, 0, 16), "\xC3" + std::string(14, '\xC4') + "\xB4");
  EXPECT_EQ(attr_at(6, 0), color_data.menu_border_color);
  EXPECT_EQ(attr_at(6, 15), color_data.menu_border_color);
  EXPECT_EQ(attr_at(6, 5), color_data.menu_text_color) << "separator keeps the fill colour";
  // Exit with its shortcut fills the 14 inner columns: a blank, 4 letters, a blank, 7 characters
  // of label and a blank.
  EXPECT_EQ(screen_text(7, 1, 14), " Exit <ALT-X> ");
  // Hot letters and labels in bold, other text plain.
  EXPECT_EQ(attr_at(2, 2), color_data.menu_bold_color);
  EXPECT_EQ(attr_at(2, 3), color_data.menu_text_color);
  // The hot letter need not be the first one. Save starts at column 2, so the a of the second word
  // is at column 7.
  EXPECT_EQ(attr_at(5, 7), color_data.menu_bold_color) << "the a of Save as";
  EXPECT_EQ(attr_at(7, 3), color_data.menu_bold_color) << "the x of Exit";
  EXPECT_EQ(attr_at(7, 7), color_data.menu_bold_color) << "<ALT-X>";
  EXPECT_EQ(attr_at(7, 13), color_data.menu_bold_color) << "<ALT-X>";
  // Shadow right of and below the window.
  EXPECT_EQ(attr_at(2, 16), color_data.shadow_color);
  EXPECT_EQ(attr_at(9, 5), color_data.shadow_color);
  // Down moved the highlight from New to Open: columns 1-14 of row 3, characters untouched.
  for (int c = 1; c <= 14; ++c) {
    EXPECT_EQ(attr_at(3, c), color_data.menu_highlight_color) << c;
    // The row the highlight left has to get its two colours back, bold for the N at column 2 and
    // plain for the rest, and not one colour throughout.
    EXPECT_EQ(attr_at(2, c), c == 2 ? color_data.menu_bold_color : color_data.menu_text_color)
        << c;
  }
  EXPECT_EQ(attr_at(3, 0), color_data.menu_border_color);
  EXPECT_EQ(attr_at(3, 15), color_data.menu_border_color);
  // The cursor follows the highlight and stands on the first letter of the item.
  EXPECT_EQ(video_cursor.row, 3);
  EXPECT_EQ(video_cursor.col, 2);
  // The bar entry stays highlighted while its pull-down is open (File: columns 1-6).
  for (int c = 1; c <= 6; ++c) EXPECT_EQ(attr_at(0, c), color_data.menu_highlight_color) << c;
  // The highlight covers one column on each side of the word, 1 to 6 for File at 2 to 5, so column
  // 7 is the first one outside it.
  EXPECT_NE(attr_at(0, 7), color_data.menu_highlight_color);
  // The item's description on the bottom row.
  EXPECT_EQ(screen_row(24), status_row("Locate and open a channel table."));
  EXPECT_EQ(attr_at(24, 1), color_data.menu_bold_color);
  EXPECT_EQ(attr_at(24, 2), color_data.menu_bold_color);
  EXPECT_EQ(attr_at(24, 3), color_data.menu_text_color);
  EXPECT_EQ(attr_at(24, 79), color_data.menu_text_color);
}

TEST_F(menu_screen, options_pull_down_has_room_for_its_longest_item) {
  // Up from the first item wraps to the last, which is the longest one here.
  session.keys({keys::up});
  session.backend.escape_when_exhausted = true;  // look, then let it close
  (void)dialog_menu_bar(3);
  session.backend.show_frozen();
  EXPECT_EQ(screen_text(1, 13, 32), "\xDA" + std::string(30, '\xC4') + "\xBF");
  // Options has no separator, so its six items fill rows 2 to 7. The longest label decides the
  // inner width of 30, columns 14 to 43.
  EXPECT_EQ(screen_text(7, 14, 30), " Miscelloneous functions...   ");
  EXPECT_EQ(attr_at(7, 14), color_data.menu_highlight_color);
  EXPECT_EQ(attr_at(7, 43), color_data.menu_highlight_color);
  EXPECT_EQ(screen_row(24), status_row("Specify Miscelloneous functions"));
}

TEST_F(menu_screen, bar_entry_is_highlighted_over_its_text_and_described) {
  session.keys({keys::right, keys::right});
  session.backend.escape_when_exhausted = true;  // look, then let it close
  (void)dialog_menu_bar(0);
  session.backend.show_frozen();
  // Options: column 15, 7 characters, highlight from 14 to 22.
  for (int c = 14; c <= 22; ++c) EXPECT_EQ(attr_at(0, c), color_data.menu_highlight_color) << c;
  EXPECT_EQ(attr_at(0, 13), color_data.menu_text_color) << "left of the highlight";
  EXPECT_EQ(attr_at(0, 23), color_data.menu_text_color) << "right of the highlight";
  // Both entries passed on the way from File to Options have to get their bold hot letter back.
  EXPECT_EQ(attr_at(0, 8), color_data.menu_bold_color) << "the entries left are at rest";
  EXPECT_EQ(attr_at(0, 2), color_data.menu_bold_color);
  EXPECT_EQ(screen_row(24), status_row("Set defaults for the RMP software package."));
  EXPECT_EQ(video_cursor.row, 0);
  EXPECT_EQ(video_cursor.col, 15);
}

TEST_F(menu_screen, moving_to_the_next_pull_down_removes_the_last_one_first) {
  // Left from File wraps round the bar to Help, so the two windows lie far apart and the cells of
  // File's window are not covered by the new one.
  session.keys({keys::left});
  session.backend.escape_when_exhausted = true;  // look, then let it close
  (void)dialog_menu_bar(1);
  session.backend.show_frozen();
  // File's window is gone (its cells are the background again), Help's is open.
  EXPECT_EQ(screen_text(7, 0, 16), std::string(16, '\xB0'));
  EXPECT_EQ(attr_at(7, 2), 0x17);
  // The window of Help starts at column 22, two columns left of its word on the bar, so its first
  // inner column is 23.
  EXPECT_EQ(screen_text(2, 23, 18), " Help on Help     ");
  // Only the Help entry of the bar is highlighted now.
  EXPECT_NE(attr_at(0, 2), color_data.menu_highlight_color);
  EXPECT_EQ(attr_at(0, 24), color_data.menu_highlight_color);
}

TEST_F(menu_screen, menu_system_gives_back_the_screen_and_the_bottom_line) {
  // The bottom row gets a text and a colour that the menus do not use, so a status line left
  // behind would show in both.
  put_text(24, 0, "the key line before the menus", 0x30, 0x30);
  std::vector<std::string> before;
  for (int r = 0; r < 25; ++r) before.push_back(screen_row(r));
  const uint8_t bottom_attr = attr_at(24, 3);

  // The script opens Radio's pull-down before it leaves, so the bar highlight, a window with its
  // shadow and the status line all have to be undone.
  session.keys({keys::right, keys::down, keys::esc});
  EXPECT_EQ(menu_system(0), 1);
  for (int r = 0; r < 25; ++r) EXPECT_EQ(screen_row(r), before[r]) << "row " << r;
  EXPECT_EQ(attr_at(24, 3), bottom_attr);
  EXPECT_EQ(attr_at(0, 8), color_data.menu_bold_color) << "Radio's R at rest again";
  EXPECT_EQ(attr_at(0, 9), color_data.menu_text_color);
}

// It stands at file scope because the lambda that fills it captures nothing.
std::string bottom_at_command;

TEST_F(menu_screen, command_starts_with_the_bottom_line_of_before_the_menus) {
  put_text(24, 0, "main keys", 0x30, 0x30);
  // The row is read while the command runs. Looking after menu_system has returned would not tell
  // whether the line came back before the command or after it.
  menu_commands.save = [] { bottom_at_command = screen_text(24, 0, 9); };
  session.keys({keys::f2});
  EXPECT_EQ(menu_system(1), 1);
  EXPECT_EQ(bottom_at_command, "main keys");
}

// The calls field holds the expected log. Inside the test the plain name calls still means the
// recorded one.
struct command_case {
  const char* what;
  int menu;
  std::vector<key_code> keys;
  std::vector<std::string> calls;
  int result;
};

TEST_F(menu_screen, menu_system_carries_out_the_chosen_command) {
  using namespace keys;
  // Exit is the one choice that returns 0, and Esc returns 1 like a finished command. For a panel
  // the first key picks the item, F1 and Esc go to the panel itself, and menu_system then returns
  // without showing the menus again, so no second Esc is queued.
  const std::vector<command_case> cases = {
      {"Open prompts for a name", 1, {ascii_key('o')}, {"open (prompt)"}, 1},
      {"Save", 1, {f2}, {"save"}, 1},
      {"Save as", 1, {ascii_key('a')}, {"saveas"}, 1},
      {"Exit runs nothing and returns 0", 1, {ascii_key('x')}, {}, 0},
      {"Exit from the bar", 0, {enter, alt_x}, {}, 0},
      {"Esc returns 1", 0, {esc}, {}, 1},
      {"Read", 2, {enter}, {"read"}, 1},
      {"Write", 2, {ascii_key('w')}, {"write"}, 1},
      {"Information", 2, {ascii_key('i')}, {"information"}, 1},
      {"Help on Help", 4, {ascii_key('h')}, {"help HYPE^*"}, 1},
      {"Table of Contents", 4, {ascii_key('t')}, {"help *"}, 1},
      {"Index", 4, {ascii_key('i')}, {"help INDEX"}, 1},
      // Each settings panel opens; F1 there names it, Esc closes it.
      {"Printer Port panel", 3, {ascii_key('p'), f1, esc}, {"help PRINTER_PORT"}, 1},
      {"LCD Display panel", 3, {ascii_key('l'), f1, esc}, {"help LCD_DISPLAY"}, 1},
      {"Protect panel", 3, {ascii_key('r'), f1, esc}, {"help PROTECT"}, 1},
      {"DTMF functions panel", 3, {ascii_key('d'), f1, esc}, {"help DTMF_FUNCTION"}, 1},
      {"User's functions panel", 3, {ascii_key('u'), f1, esc}, {"help USER_FUNCTION"}, 1},
      {"Miscellaneous functions panel", 3, {ascii_key('m'), f1, esc}, {"help OTHER_FUNCTION"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    calls.clear();
    for (key_code k : c.keys) session.keys({k});
    EXPECT_EQ(menu_system(c.menu), c.result);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(session.keys_left(), 0u);
  }
}

TEST_F(menu_screen, commands_without_an_entry_do_nothing) {
  menu_commands = {};
  // The cast gives the braces a single element type, which the loop needs to deduce their type.
  for (key_code k : {keys::f3, keys::f2, key_code(ascii_key('a'))}) {
    session.keys({k});
    EXPECT_EQ(menu_system(1), 1);
  }
  session.keys({keys::enter});
  EXPECT_EQ(menu_system(2), 1);
  // The first item of Help goes through the help entry, so this covers a null help command reached
  // from a menu item and not from F1.
  session.keys({keys::enter});
  EXPECT_EQ(menu_system(4), 1);
}

// Channel 7 in use, the table unsaved.
void fill_one_channel() {
  new_channel_list();
  char row[channel_row_size];
  merge_channel(row, 7, "145.62", 3, " 00.60", 1, 1, 1);
  replace_channel(7, row);
  is_saved = 0;
}

TEST_F(menu_screen, file_new_asks_first_and_empties_the_table_on_yes) {
  struct {
    const char* what;
    // The answer 0 stands for No and 1 for Yes.
    std::vector<int> answers;
    bool emptied;
  } cases[] = {{"No keeps the table", {0}, false}, {"Yes empties it", {1}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fill_one_channel();
    calls.clear();
    recorder.questions.clear();
    // The answer has to be in place before the menu runs, because the question comes up inside
    // menu_system.
    recorder.answers.assign(c.answers.begin(), c.answers.end());
    session.keys({keys::enter});
    EXPECT_EQ(menu_system(1), 1);
    // This one has to stop the test on failure, since the next line reads the first element.
    ASSERT_EQ(recorder.questions.size(), 1u);
    EXPECT_EQ(recorder.questions[0], "Channel Table Not Saved.  Are You Sure?");
    EXPECT_EQ(is_blank_channel(channel_list[7]) != 0, c.emptied);
    EXPECT_EQ(is_blank_channel_list() != 0, c.emptied);
    // The new_file command is called after the table was emptied, and a refused question must not
    // reach it.
    EXPECT_EQ(calls, c.emptied ? std::vector<std::string>{"new_file"} : std::vector<std::string>{});
    // An emptied table counts as saved, so choosing New a second time would not ask again. After
    // No the table is still marked as unsaved.
    EXPECT_EQ(is_saved, c.emptied ? 1 : 0);
  }
}

TEST_F(menu_screen, file_new_on_a_saved_table_asks_nothing) {
  fill_one_channel();
  // The flag is set after the helper, which leaves it at 0.
  is_saved = 1;
  session.keys({ascii_key('n')});
  EXPECT_EQ(menu_system(1), 1);
  EXPECT_TRUE(recorder.questions.empty());
  EXPECT_TRUE(is_blank_channel_list());
  EXPECT_EQ(calls, std::vector<std::string>{"new_file"});
}

}  // namespace
