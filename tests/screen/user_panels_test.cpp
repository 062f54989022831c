// The user's functions and miscellaneous functions panels on the headless screen: the time-out
// list's first visible choice, the hot keys, stepping through the items, the checks of the dial
// memories and the condition code, OK storing everything and marking the table changed, Esc
// storing nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "panel_screen.h"
#include "menus/menu_commands.h"
#include "menus/panels.h"
#include "model/settings.h"
#include "platform/keys.h"
#include "ui/tcua.h"

namespace {

using namespace keys;
// std::string values: GCC 12's optimiser warns wrongly about assigning a literal to a string.
using namespace std::string_literals;

// Both texts are compared in full with what the recorder caught, so they must match the panel's
// messages character for character.
const char* const dial_error = "Expecting dial codes <0>-<9>,<A>-<D>,<*>,<#>";
const char* const code_error = "Expecting 3 columns decimal codes <0>-<9>";

struct user_panels_screen : settings_panel_screen {};

// ---- user's functions -----------------------------------------------------------------------

struct users_state {
  // The order counts: users_now() and the "Enter stores all eight" case fill these by position, so
  // a field moved here would silently swap two settings there.
  int bcl, bs, tot, transfer, monitor, ctcss, scan, beep;
  // The comparison covers the whole struct, so a script that also disturbs a setting its case does
  // not name fails as well.
  bool operator==(const users_state&) const = default;
};

// Copies the global settings into a value. The copy taken before a panel runs stays put while the
// panel writes to the globals.
users_state users_now() { return {bcl, bs, tot, transfer, monitor, ctcss, scan, beep}; }

// GoogleTest prints a failed comparison through this operator, which it finds because it stands in
// the same namespace as the struct. The numbers come in field order.
std::ostream& operator<<(std::ostream& o, const users_state& s) {
  return o << "{" << s.bcl << " " << s.bs << " " << s.tot << " " << s.transfer << " "
           << s.monitor << " " << s.ctcss << " " << s.scan << " " << s.beep << "}";
}

// Opens the panel once per case with another stored time-out, and reads the four list rows and the
// column left of them. Choice n is (n - 1) * 30 seconds, so tot 10 has its pointer on "270sec".
TEST_F(user_panels_screen, time_out_list_opens_with_the_current_choice_visible) {
  // Up to choice 4 the list starts at its top and the pointer moves down: 1 is on row 10, 3 on row
  // 12. From 5 on, the choice sits on the last visible row, 13, so tot 5 shows 30 to 120 seconds.
  struct {
    int tot;
    const char* rows[4];
    int selected_row;  // screen row of the pointer
  } cases[] = {
      {10, {"180sec", "210sec", "240sec", "270sec"}, 13},
      {3, {"  0sec", " 30sec", " 60sec", " 90sec"}, 12},
      {1, {"  0sec", " 30sec", " 60sec", " 90sec"}, 10},
      {4, {"  0sec", " 30sec", " 60sec", " 90sec"}, 13},
      {5, {" 30sec", " 60sec", " 90sec", "120sec"}, 13},
      {16, {"360sec", "390sec", "420sec", "450sec"}, 13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tot);
    tot = c.tot;
    session.keys({alt_o});  // the focus on the list shows it as it opened
    session.backend.escape_when_exhausted = true;  // look, then let it close
    (void)users_functions_panel();
    // The panel has already returned here, so the checks below depend on this call to bring back
    // the picture it had while open.
    session.backend.show_frozen();
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(screen_text(10 + i, 5, 6), c.rows[i]) << "row " << i;
      // Column 4 is the list's left edge. The pointer character replaces the border bar on the
      // chosen row, and the other three rows must still show the bar, so a second pointer would be
      // noticed.
      EXPECT_EQ(screen_text(10 + i, 4, 1), 10 + i == c.selected_row ? "\x10" : "\xB3") << i;
    }
    // The next case draws at the same place. Without the clearing, rows left by this one could
    // pass for its own.
    clear_screen(' ', 0x07);
  }
}

// One key script and its effect. The test runs it twice, while the fields describe a single run.
struct users_case {
  const char* what;
  std::vector<key_code> keys;
  // Edits a copy of the settings as they were before the panel ran. Whether it is null also
  // decides the expected return value and the expected is_saved.
  std::function<void(users_state&)> change;  // null: nothing stored
  // Help calls in one run; the check doubles the number for the two runs.
  int help = 0;
};

// Runs a table of key scripts through edit_users_functions() and compares the settings, the return
// value, the unread keys, the changed flag and the help calls with what the case foretells.
TEST_F(user_panels_screen, users_key_scripts) {
  // Scripts start from the values reset_radio_settings() gives. S-8 reaches 2 by Down and by Up
  // alike, so a set of two choices wraps round. In the time-out list two Downs give 3, PgDn gives
  // 4 and End gives 16.
  const std::vector<users_case> cases = {
      {"Alt-L is S-1", {alt_l, down, enter}, [](users_state& s) { s.bcl = 1; }},
      {"Alt-S is S-2", {alt_s, down, enter}, [](users_state& s) { s.bs = 2; }},
      {"Alt-O is S-3", {alt_o, down, down, enter}, [](users_state& s) { s.tot = 3; }},
      {"Alt-P is S-4", {alt_p, down, enter}, [](users_state& s) { s.transfer = 2; }},
      {"Alt-M is S-5", {alt_m, down, enter}, [](users_state& s) { s.monitor = 2; }},
      {"Alt-C is S-6", {alt_c, down, enter}, [](users_state& s) { s.ctcss = 2; }},
      {"Alt-T is S-7", {alt_t, down, enter}, [](users_state& s) { s.scan = 2; }},
      {"Alt-B is S-8", {alt_b, down, enter}, [](users_state& s) { s.beep = 2; }},
      {"a letter in a radio set is its hot key", {ascii_key('b'), up, enter},
       [](users_state& s) { s.beep = 2; }},
      {"Tab from S-1 is S-2", {tab, down, enter}, [](users_state& s) { s.bs = 2; }},
      {"Tab from the list is S-4", {alt_o, tab, down, enter},
       [](users_state& s) { s.transfer = 2; }},
      {"Shift-Tab from S-5 is S-4", {alt_m, shift_tab, down, enter},
       [](users_state& s) { s.transfer = 2; }},
      {"Right on Help is S-1", {shift_tab, right, down, enter}, [](users_state& s) { s.bcl = 1; }},
      {"Left on OK is S-8", {alt_b, tab, left, down, enter}, [](users_state& s) { s.beep = 2; }},
      {"Down on OK is Cancel", {alt_b, down, tab, grey_down, space}, nullptr},
      {"Space on OK", {alt_b, down, tab, space}, [](users_state& s) { s.beep = 2; }},
      {"Space on Help keeps the panel", {shift_tab, space, esc}, nullptr, 1},
      {"F1 in the list keeps the focus", {alt_o, f1, end, enter},
       [](users_state& s) { s.tot = 16; }, 1},
      {"Esc after changes stores nothing", {alt_l, down, alt_o, end, alt_b, down, esc}, nullptr},
      {"Cancel after changes stores nothing", {alt_t, down, alt_b, down, tab, tab, space}, nullptr},
      {"Enter stores all eight",
       {alt_l, down, alt_s, down, alt_o, pgdn, alt_p, down, alt_m, down, alt_c, down, alt_t, down,
        alt_b, down, enter},
       [](users_state& s) { s = {1, 2, 4, 2, 2, 2, 2, 2}; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    help_calls.clear();
    // Both starting values are needed: with 1 a store must clear the flag, and with either value a
    // cancelled panel must leave it as it was.
    for (const int saved : {0, 1}) {
      // The run before may have stored its values in the globals, so the defaults have to be put
      // back for the second run too.
      reset_radio_settings();
      is_saved = saved;
      // Taken after the reset and before the panel opens, so fields the case leaves alone are
      // compared with their defaults.
      users_state expected = users_now();
      if (c.change) c.change(expected);
      type(c.keys);
      // If the panel wants more keys than the script holds, the backend's exception becomes a
      // failure of this case and the table goes on. The result is 1 when the settings were stored
      // and 0 when they were dropped.
      EXPECT_NO_THROW(EXPECT_EQ(edit_users_functions(), c.change ? 1 : 0));
      // A key left over means the panel closed earlier than the script intended, even if the
      // values happen to agree.
      EXPECT_EQ(session.keys_left(), 0u);
      EXPECT_EQ(users_now(), expected);
      EXPECT_EQ(is_saved, c.change ? 0 : saved);
    }
    // help_calls is cleared once per case, not per run, so it holds the calls of both runs.
    EXPECT_EQ(help_calls.size(), size_t(2 * c.help));
    for (const auto& h : help_calls) EXPECT_EQ(h, "USER_FUNCTION");
  }
}

// Checks the texts, marks and cursor of the freshly opened panel. No key is pressed, so the focus
// is where the panel itself puts it.
TEST_F(user_panels_screen, users_panel_layout) {
  // The two values put the marks on different lines: 1 marks "On" of S-1 on row 4, 2 marks "Off"
  // of S-8 on row 14.
  bcl = 1;
  beep = 2;
  session.keys({});
  session.backend.escape_when_exhausted = true;  // look, then let it close
  (void)users_functions_panel();
  session.backend.show_frozen();
  EXPECT_EQ(screen_text(2, 28, 24), "User's functions specify");
  EXPECT_EQ(screen_text(3, 3, 25), "S-1 Busy channel Lockout:");
  // The heading starts in column 3 and the L of "Lockout" is 17 characters on, which makes column
  // 20. It is the letter Alt-L stands for.
  EXPECT_EQ(attr_at(3, 20), color_data.menu_bold_color) << "L";
  EXPECT_EQ(screen_text(4, 4, 17), "(\x07) On: Available");
  EXPECT_EQ(screen_text(5, 4, 22), "( ) Off: Not available");
  EXPECT_EQ(screen_text(6, 3, 26), "S-2 Battery Save function:");
  EXPECT_EQ(screen_text(9, 3, 23), "S-3 PTT Time Out Timer:");
  // The time-out list fills rows 10 to 13 under its heading, which is why S-4 begins on row 14.
  EXPECT_EQ(screen_text(14, 3, 29), "S-4 Change of transfer Power:");
  EXPECT_EQ(screen_text(15, 4, 17), "(\x07) On: Permitted");
  EXPECT_EQ(screen_text(3, 37, 21), "S-5 Monitor function:");
  EXPECT_EQ(screen_text(6, 37, 25), "S-6 Change of CTCSS type:");
  EXPECT_EQ(screen_text(9, 37, 16), "S-7 Scan Tuning:");
  EXPECT_EQ(screen_text(12, 37, 15), "S-8 Beep sound:");
  EXPECT_EQ(screen_text(13, 38, 15), "( ) On: Beep On");
  EXPECT_EQ(screen_text(14, 38, 17), "(\x07) Off: Beep off");
  EXPECT_EQ(screen_text(15, 62, 9), "OK<ENTER>");
  EXPECT_EQ(screen_text(17, 62, 11), "Cancel<ESC>");
  EXPECT_EQ(screen_text(19, 62, 8), "Help<F1>");
  EXPECT_EQ(video_cursor.row, 4) << "the focus starts on S-1";
  // Column 5 is the cell between the brackets, where the mark stands.
  EXPECT_EQ(video_cursor.col, 5);
}

// ---- miscellaneous functions ----------------------------------------------------------------

struct other_state {
  // Held as strings, so the snapshot has its own copy of the text and does not change when the
  // panel writes to the global arrays.
  std::vector<std::string> memories;
  std::string env_code;
  int power;
  bool operator==(const other_state&) const = default;
};

// Memory i of the result is the panel's M-(i + 1); the cases below index it that way, so
// memories[6] is M-7.
other_state other_now() {
  other_state s;
  for (int i = 0; i < auto_dialer_count; ++i) s.memories.emplace_back(auto_dialer_memory[i]);
  s.env_code = env_code;
  s.power = power;
  return s;
}

std::ostream& operator<<(std::ostream& o, const other_state& s) {
  o << "{";
  // The quotes make an empty memory or a trailing blank visible in a failure message.
  for (const auto& m : s.memories) o << "'" << m << "' ";
  return o << "'" << s.env_code << "' " << s.power << "}";
}

struct other_case {
  const char* what;
  std::vector<key_code> keys;
  std::function<void(other_state&)> change;  // null: nothing stored
  // Messages of one run in the order they appear. The test expects the whole list twice.
  std::vector<std::string> errors;
  int help = 0;
};

// Works like users_key_scripts, and also compares the error messages. A field is checked when the
// focus leaves it or Enter is pressed, so the number of messages shows whether the focus stayed.
TEST_F(user_panels_screen, other_key_scripts) {
  // In the "555-123" case both Tabs are refused, which gives two messages, and Esc leaves without
  // a check. A change function that does nothing differs from nullptr: the panel still stores and
  // returns 1, though the values end as they began. The vectors are spelled out because a bare
  // braced list cannot be an operand of +.
  const std::vector<other_case> cases = {
      {"memory 555*123# is accepted", text("555*123#") + std::vector<key_code>{enter},
       [](other_state& s) { s.memories[0] = "555*123#"s; }, {}},
      {"memory 555-123 is refused and keeps the focus",
       text("555-123") + std::vector<key_code>{tab, tab, esc}, nullptr, {dial_error, dial_error}},
      {"lower-case letters are raised", text("abcd") + std::vector<key_code>{tab, enter},
       [](other_state& s) { s.memories[0] = "ABCD"s; }, {}},
      {"Enter in M-3 with an invalid text keeps the panel open",
       std::vector<key_code>{tab, tab} + text("55-") + std::vector<key_code>{enter, esc}, nullptr,
       {dial_error}},
      {"Enter in M-3 with a valid text closes it",
       std::vector<key_code>{tab, tab} + text("123") + std::vector<key_code>{enter},
       [](other_state& s) { s.memories[2] = "123"s; }, {}},
      {"condition code 12 is refused",
       std::vector<key_code>{alt_c} + text("12") + std::vector<key_code>{tab, esc}, nullptr,
       {code_error}},
      {"F1 in an invalid condition code raises no error",
       std::vector<key_code>{alt_c} + text("12") + std::vector<key_code>{f1, esc}, nullptr, {}, 1},
      {"Alt-C in an invalid condition code raises no error",
       std::vector<key_code>{alt_c} + text("12") + std::vector<key_code>{alt_c, esc}, nullptr, {}},
      {"Alt-C moves into the condition code",
       std::vector<key_code>{alt_c} + text("789") + std::vector<key_code>{enter},
       [](other_state& s) { s.env_code = "789"s; }, {}},
      {"Alt-H selects high power", {alt_h, enter}, [](other_state& s) { s.power = 2; }, {}},
      {"Alt-H then Alt-L selects low power", {alt_h, alt_l, enter}, [](other_state&) {}, {}},
      {"Alt-H from an invalid memory is refused",
       text("1-") + std::vector<key_code>{alt_h, esc}, nullptr, {dial_error}},
      {"Alt-5 is M-5", std::vector<key_code>{alt_5} + text("5") + std::vector<key_code>{enter},
       [](other_state& s) { s.memories[4] = "5"s; }, {}},
      {"Alt-7 is M-7", std::vector<key_code>{alt_c, alt_7} + text("#*") +
                           std::vector<key_code>{enter},
       [](other_state& s) { s.memories[6] = "#*"s; }, {}},
      {"a memory's own key passes its check by",
       text("1-") + std::vector<key_code>{alt_1, esc}, nullptr, {}},
      {"another memory's key does not", text("1-") + std::vector<key_code>{alt_2, esc}, nullptr,
       {dial_error}},
      {"Tab steps through the memories",
       std::vector<key_code>{tab, tab, tab, tab, tab, tab} + text("6") +
           std::vector<key_code>{enter},
       [](other_state& s) { s.memories[6] = "6"s; }, {}},
      {"Right on Help is M-1",
       std::vector<key_code>{shift_tab, right} + text("9") + std::vector<key_code>{enter},
       [](other_state& s) { s.memories[0] = "9"s; }, {}},
      {"Left on OK is the power", {alt_h, tab, left, down, enter}, [](other_state&) {}, {}},
      {"Tab from the power is OK", {alt_h, tab, space}, [](other_state& s) { s.power = 2; }, {}},
      {"Space on Help keeps the panel", {shift_tab, space, esc}, nullptr, {}, 1},
      {"Esc after changes in several fields stores nothing",
       text("1") + std::vector<key_code>{tab} + text("2") + std::vector<key_code>{alt_c} +
           text("999") + std::vector<key_code>{alt_h, esc},
       nullptr, {}},
      {"Enter stores all nine",
       text("1") + std::vector<key_code>{tab} + text("2") + std::vector<key_code>{tab} +
           text("3") + std::vector<key_code>{tab} + text("4") + std::vector<key_code>{tab} +
           text("5") + std::vector<key_code>{tab} + text("6") + std::vector<key_code>{tab} +
           text("7") + std::vector<key_code>{alt_c} + text("321") +
           std::vector<key_code>{alt_h, enter},
       [](other_state& s) { s = {{"1", "2", "3", "4", "5", "6", "7"}, "321", 2}; }, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    help_calls.clear();
    // Cleared once per case, so the messages of both runs collect here and are compared together
    // after the loop.
    recorder.errors.clear();
    for (const int saved : {0, 1}) {
      reset_radio_settings();
      is_saved = saved;
      other_state expected = other_now();
      if (c.change) c.change(expected);
      type(c.keys);
      EXPECT_NO_THROW(EXPECT_EQ(edit_other_functions(), c.change ? 1 : 0));
      EXPECT_EQ(session.keys_left(), 0u);
      EXPECT_EQ(other_now(), expected);
      EXPECT_EQ(is_saved, c.change ? 0 : saved);
    }
    std::vector<std::string> errors;
    // Repeats the list for the two runs: the refused "555-123" with its two messages must have
    // recorded four.
    for (int i = 0; i < 2; ++i) errors.insert(errors.end(), c.errors.begin(), c.errors.end());
    EXPECT_EQ(recorder.errors, errors);
    EXPECT_EQ(help_calls.size(), size_t(2 * c.help));
    for (const auto& h : help_calls) EXPECT_EQ(h, "OTHER_FUNCTION");
  }
}

// Fills the memories and the code directly, presses Alt-H and reads the panel as it then stands,
// so the layout and the effect of the hot key are checked on one picture.
TEST_F(user_panels_screen, other_panel_layout_and_alt_h) {
  std::strcpy(auto_dialer_memory[0], "555*123#");
  // This text is 24 characters long, to show a full field beside the short one in M-1.
  std::strcpy(auto_dialer_memory[6], "123456789012345678901234");
  std::strcpy(env_code, "042");
  session.keys({alt_h});
  session.backend.escape_when_exhausted = true;  // look, then let it close
  (void)other_functions_panel();
  session.backend.show_frozen();
  EXPECT_EQ(screen_text(2, 25, 31), "Miscelloneous functions specify");
  const char* const ordinals[] = {"1st", "2nd", "3rd", "4th", "5th", "6th", "7th"};
  for (int i = 0; i < auto_dialer_count; ++i) {
    const std::string n = std::to_string(i + 1);
    // Headings stand two rows apart with the field between them: M-1 is on row 3, M-7 on row 15
    // and its text on row 16.
    EXPECT_EQ(screen_text(3 + 2 * i, 3, 35),
              "M-" + n + ": Auto dialer memory " + ordinals[i] + " channel");
  }
  // The ninth cell shows the filler that follows a text shorter than its field.
  EXPECT_EQ(screen_text(4, 4, 9), "555*123#\xF9");
  // After 24 characters there is no filler, and cell 25 is blank.
  EXPECT_EQ(screen_text(16, 4, 25), "123456789012345678901234 ");
  EXPECT_EQ(screen_text(18, 7, 9), "(*=E,#=F)");
  EXPECT_EQ(screen_text(3, 42, 15), "Condition code:");
  EXPECT_EQ(attr_at(3, 42), color_data.menu_bold_color) << "C";
  EXPECT_EQ(screen_text(4, 43, 3), "042");
  EXPECT_EQ(screen_text(5, 42, 15), "Transmit power:");
  EXPECT_EQ(screen_text(6, 43, 13), "( ) Low power");
  EXPECT_EQ(screen_text(15, 62, 9), "OK<ENTER>");
  // Alt-H marked high power and gave the power buttons the focus.
  EXPECT_EQ(screen_text(7, 43, 14), "(\x07) High power");
  // The colour tells focus from choice: the mark alone would show only that high power is
  // selected.
  EXPECT_EQ(attr_at(7, 43), color_data.select_color);
  EXPECT_EQ(video_cursor.row, 7);
  EXPECT_EQ(video_cursor.col, 44);
}

}  // namespace
