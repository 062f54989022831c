// The DTMF functions panel on the headless screen: the checks of its three text fields and the
// keys that pass them by, the hot keys, stepping through all fourteen items, OK storing all eleven
// settings and marking the table changed, Esc storing nothing.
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

// These texts are compared with the recorded errors as whole strings, so a change in the panel's
// wording has to be made here too. In the scripts below, d-2 and d-8 raise this one.
const char* const dial_error = "Expecting dial codes <0>-<9>,<A>-<D>,<*>,<#>";
// Raised for the own code, d-7, where "12" is refused for its length and "007" is accepted.
const char* const code_error = "Expecting 3 columns decimal codes <0>-<9>";

// The eleven settings the panel edits.
struct dtmf_state {
  // The order of the fields matters: current() and the expected value in
  // ok_stores_all_eleven_settings fill them by position, and two swapped ints would still compile.
  int ani_timing;
  std::string ani_memory;
  int c1wait, bptime, c1tran, dtmfcall;
  std::string self_code, middle_code;
  int groupcall, aof, answer;
  bool operator==(const dtmf_state&) const = default;
};

// Takes a snapshot of the global settings. The text buffers are copied into std::string members,
// so a snapshot taken before the panel runs keeps its values when the panel writes to the globals.
dtmf_state current() {
  return {ani_timing, ani_memory, c1wait,    bptime,      c1tran, dtmfcall,
          self_code,  middle_code, groupcall, aof,         answer};
}

// Lets a failed EXPECT_EQ print both states readably. It has to stay in the namespace of
// dtmf_state, where googletest finds it by argument-dependent lookup.
std::ostream& operator<<(std::ostream& o, const dtmf_state& s) {
  return o << "{" << s.ani_timing << " '" << s.ani_memory << "' " << s.c1wait << " " << s.bptime
           << " " << s.c1tran << " " << s.dtmfcall << " '" << s.self_code << "' '"
           << s.middle_code << "' " << s.groupcall << " " << s.aof << " " << s.answer << "}";
}

struct dtmf_panel_screen : settings_panel_screen {};

struct dtmf_case {
  const char* what;
  std::vector<key_code> keys;
  // An empty function and a null one mean different things. `[](dtmf_state&) {}` is a panel closed
  // by OK with no value altered, which still returns 1 and clears is_saved; null is a panel left
  // by Esc or Cancel, which returns 0.
  std::function<void(dtmf_state&)> change;  // null: nothing stored
  // The errors of one run of the script, in order; the test runs each script twice and doubles the
  // list.
  std::vector<std::string> errors;
  int help = 0;  // times help was asked for
};

TEST_F(dtmf_panel_screen, key_scripts) {
  // The scripts start from the defaults, where one Up takes d-1 to 3 and one Down takes the other
  // choices to 2, so the setting that moved tells which item had the focus. A script also has to
  // close the panel itself: after a refused field the last key is Esc. In the F1 case the Tab
  // after help raises the single expected error, which shows that the focus came back to the field
  // with "12" still in it.
  const std::vector<dtmf_case> cases = {
      {"ANI memory 12ab*# and Tab is raised and accepted",
       std::vector<key_code>{alt_m} + text("12ab*#") + std::vector<key_code>{tab, enter},
       [](dtmf_state& s) { s.ani_memory = "12AB*#"s; }, {}},
      {"ANI memory 12e and Tab is refused and keeps the focus",
       std::vector<key_code>{alt_m} + text("12e") + std::vector<key_code>{tab, tab, esc}, nullptr,
       {dial_error, dial_error}},
      {"Enter in an invalid ANI memory does not close the panel",
       std::vector<key_code>{alt_m} + text("5-") + std::vector<key_code>{enter, esc}, nullptr,
       {dial_error}},
      {"an empty ANI memory is accepted", {alt_m, tab, enter}, [](dtmf_state&) {}, {}},
      {"an empty separating character is refused", {alt_s, del, tab, esc}, nullptr, {dial_error}},
      {"own code 12 is refused",
       std::vector<key_code>{alt_o} + text("12") + std::vector<key_code>{tab, esc}, nullptr,
       {code_error}},
      {"own code 007 is accepted",
       std::vector<key_code>{alt_o} + text("007") + std::vector<key_code>{tab, enter},
       [](dtmf_state& s) { s.self_code = "007"s; }, {}},
      {"F1 in an invalid field opens help without an error and returns to it",
       std::vector<key_code>{alt_o} + text("12") + std::vector<key_code>{f1, tab, esc}, nullptr,
       {code_error}, 1},
      {"the field's own hot key passes the check by",
       std::vector<key_code>{alt_o} + text("12") + std::vector<key_code>{alt_o, esc}, nullptr, {}},
      {"another hot key does not",
       std::vector<key_code>{alt_o} + text("12") + std::vector<key_code>{alt_t, esc}, nullptr,
       {code_error}},
      {"Esc in an invalid field raises no error",
       std::vector<key_code>{alt_s} + text("x") + std::vector<key_code>{esc}, nullptr, {}},
      {"the separating character is raised",
       std::vector<key_code>{alt_s} + text("b") + std::vector<key_code>{enter},
       [](dtmf_state& s) { s.middle_code = "B"s; }, {}},
      {"Enter in d-8 with a valid character stores it",
       std::vector<key_code>{alt_s} + text("*") + std::vector<key_code>{enter},
       [](dtmf_state& s) { s.middle_code = "*"s; }, {}},
      // Hot keys: each moves to its item, where Down (or Up) changes that setting.
      {"Alt-T is d-1", {alt_t, up, enter}, [](dtmf_state& s) { s.ani_timing = 3; }, {}},
      {"Alt-3 is d-3", {alt_3, down, enter}, [](dtmf_state& s) { s.c1wait = 2; }, {}},
      {"Alt-I is d-4", {alt_i, down, enter}, [](dtmf_state& s) { s.bptime = 2; }, {}},
      {"Alt-1 is d-5", {alt_1, down, enter}, [](dtmf_state& s) { s.c1tran = 2; }, {}},
      {"Alt-D is d-6", {alt_d, down, enter}, [](dtmf_state& s) { s.dtmfcall = 2; }, {}},
      {"Alt-G is d-9", {alt_g, down, enter}, [](dtmf_state& s) { s.groupcall = 2; }, {}},
      {"Alt-A is d-0", {alt_a, down, enter}, [](dtmf_state& s) { s.aof = 2; }, {}},
      {"Alt-N is d-A", {alt_n, down, enter}, [](dtmf_state& s) { s.answer = 2; }, {}},
      {"Alt-O is d-7",
       std::vector<key_code>{alt_d, alt_o} + text("321") + std::vector<key_code>{enter},
       [](dtmf_state& s) { s.self_code = "321"s; }, {}},
      {"Alt-M is d-2", std::vector<key_code>{alt_m} + text("#") + std::vector<key_code>{enter},
       [](dtmf_state& s) { s.ani_memory = "#"s; }, {}},
      {"a letter on a button is its hot key", {shift_tab, ascii_key('g'), down, enter},
       [](dtmf_state& s) { s.groupcall = 2; }, {}},
      // Stepping: Tab and the arrows from the buttons go through all fourteen items.
      {"Tab from d-1 is d-2", std::vector<key_code>{tab} + text("7") + std::vector<key_code>{enter},
       [](dtmf_state& s) { s.ani_memory = "7"s; }, {}},
      {"Shift-Tab from d-1 is Help", {shift_tab, space, esc}, nullptr, {}, 1},
      {"Right on Help is d-1", {shift_tab, right, up, enter},
       [](dtmf_state& s) { s.ani_timing = 3; }, {}},
      {"Down on Help is d-1", {shift_tab, grey_down, up, enter},
       [](dtmf_state& s) { s.ani_timing = 3; }, {}},
      {"Left on OK is d-A", {alt_n, tab, left, down, enter}, [](dtmf_state& s) { s.answer = 2; },
       {}},
      {"Up on Cancel is OK", {alt_n, tab, tab, grey_up, space}, [](dtmf_state&) {}, {}},
      {"Right on OK is Cancel", {alt_n, down, tab, right, space}, nullptr, {}},
      {"Enter on Help opens help and keeps the panel", {shift_tab, enter, enter, esc}, nullptr, {},
       2},
      {"F1 on d-1 keeps the focus there", {f1, up, enter}, [](dtmf_state& s) { s.ani_timing = 3; },
       {}, 1},
      {"Esc after changes stores nothing",
       std::vector<key_code>{alt_t, up, alt_m} + text("123") +
           std::vector<key_code>{alt_n, down, esc},
       nullptr, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reset_radio_settings();
    // Cleared once per case and not per run, so the checks after the inner loop see the calls and
    // errors of both runs.
    help_calls.clear();
    recorder.errors.clear();
    // Both values are needed: starting from 1 shows that OK clears the flag and that a cancelled
    // panel does not, and starting from 0 shows that neither sets it.
    for (const int saved : {0, 1}) {
      is_saved = saved;
      // Has to be taken before the panel runs; the case's change is then applied to this copy and
      // not to the settings themselves.
      dtmf_state expected = current();
      if (c.change) c.change(expected);
      type(c.keys);
      // The outer macro turns an exception from the panel into a failure of this case, so the
      // remaining cases still run.
      EXPECT_NO_THROW(EXPECT_EQ(edit_dtmf_functions(), c.change ? 1 : 0));
      // A key left over means the panel closed earlier than the script intended, and it would
      // otherwise be read by the next run.
      EXPECT_EQ(session.keys_left(), 0u);
      EXPECT_EQ(current(), expected);
      EXPECT_EQ(is_saved, c.change ? 0 : saved);
      // Undoes what OK stored, so that the second run starts from the same defaults as the first.
      reset_radio_settings();
    }
    std::vector<std::string> errors;
    // For "12e" with two Tabs, one run gives two errors and the expected list holds four.
    for (int i = 0; i < 2; ++i) errors.insert(errors.end(), c.errors.begin(), c.errors.end());
    EXPECT_EQ(recorder.errors, errors);
    EXPECT_EQ(help_calls.size(), size_t(2 * c.help));
    for (const auto& h : help_calls) EXPECT_EQ(h, "DTMF_FUNCTION");
  }
}

TEST_F(dtmf_panel_screen, ok_stores_all_eleven_settings) {
  // The three texts start out filled, so the result also shows that typing after a hot key
  // replaces the old text: "1" becomes "9C", not "19C".
  strcpy(ani_memory, "1");
  strcpy(self_code, "111");
  strcpy(middle_code, "#");
  // Starts as saved, since otherwise the check for 0 at the end would pass without the panel doing
  // anything.
  is_saved = 1;
  // The items are visited out of screen order, and the choices use different distances: d-5 goes
  // down twice to 3, d-6 three times to 4, while End takes d-3 and d-A straight to 4. The final
  // Enter is pressed in d-8, so its "d" must be checked and raised by Enter itself.
  type(std::vector<key_code>{alt_t, up, alt_m} + text("9c") +
       std::vector<key_code>{alt_3, end, alt_i, down, alt_1, down, down, alt_d, down, down, down,
                             alt_o} +
       text("042") + std::vector<key_code>{alt_g, down, alt_a, down, alt_n, end, alt_s} +
       text("d") + std::vector<key_code>{enter});
  EXPECT_EQ(edit_dtmf_functions(), 1);
  const dtmf_state expected{3, "9C", 4, 2, 3, 4, "042", "D", 2, 2, 4};
  EXPECT_EQ(current(), expected);
  EXPECT_EQ(is_saved, 0);
  EXPECT_TRUE(recorder.errors.empty());
}

TEST_F(dtmf_panel_screen, panel_opens_on_the_current_settings) {
  ani_timing = 2;
  // 24 digits, the full width of the field, so a field drawn too narrow would show.
  strcpy(ani_memory, "123456789012345678901234");
  c1wait = 3;
  dtmfcall = 4;
  strcpy(self_code, "042");
  strcpy(middle_code, "*");
  aof = 2;
  answer = 4;
  session.keys({});
  // With no keys queued the panel is drawn and then closed by an Esc from the backend; without
  // this, nothing would end the dialog.
  session.backend.escape_when_exhausted = true;  // look, then let it close
  (void)dtmf_functions_panel();
  // The panel has already returned here; this brings back the picture it had while open, which the
  // checks below read.
  session.backend.show_frozen();
  // Dialog at (2, 2); positions below are screen positions.
  EXPECT_EQ(screen_text(2, 29, 22), "DTMF functions specify");
  // The arguments are row, first column and length.
  EXPECT_EQ(screen_text(3, 3, 15), "d-1 ANI Timing:");
  EXPECT_EQ(screen_text(4, 5, 23), "1:PTT off->on          ");
  // The first choice is on row 4, so the value 2 puts the pointer on row 4 + 2 - 1 = 5, one column
  // left of the text.
  EXPECT_EQ(screen_text(5, 4, 1), "\x10") << "pointer at the selected choice";
  EXPECT_EQ(screen_text(5, 5, 13), "2:PTT on->off");
  EXPECT_EQ(screen_text(6, 5, 23), "3:PTT on->off & off->on");
  EXPECT_EQ(screen_text(7, 5, 13), "4:ANI disable");
  EXPECT_EQ(screen_text(8, 3, 24), "d-2 ANI Memory:(*=E,#=F)");
  EXPECT_EQ(screen_text(9, 4, 24), "123456789012345678901234");
  EXPECT_EQ(screen_text(10, 3, 24), "d-3 Delay for 1st digit:");
  EXPECT_EQ(screen_text(11, 5, 6), "0.1sec");
  // c1wait is 3 and its choices start on row 11: 11 + 3 - 1 = 13.
  EXPECT_EQ(screen_text(13, 4, 1), "\x10");
  EXPECT_EQ(screen_text(13, 5, 6), "0.7sec");
  EXPECT_EQ(screen_text(15, 3, 21), "d-4 TX/Interval Time:");
  EXPECT_EQ(screen_text(16, 5, 7), " 50msec");
  EXPECT_EQ(screen_text(19, 5, 7), "200msec");
  EXPECT_EQ(screen_text(3, 29, 14), "d-5 1st digit:");
  EXPECT_EQ(screen_text(4, 31, 7), " 50msec");
  EXPECT_EQ(screen_text(8, 29, 20), "d-6 DTMF pager mode:");
  EXPECT_EQ(screen_text(9, 31, 17), "off:Not available");
  EXPECT_EQ(screen_text(12, 31, 21), "3: 7 Columns & answer");
  // "off" is the first choice here, on row 9, so the value 4 is the line labelled 3, on row 12.
  EXPECT_EQ(screen_text(12, 30, 1), "\x10");
  EXPECT_EQ(screen_text(13, 29, 13), "d-7 Own code:");
  EXPECT_EQ(screen_text(14, 30, 3), "042");
  EXPECT_EQ(screen_text(15, 29, 34), "d-8 Separating character:(*=E,#=F)");
  EXPECT_EQ(screen_text(16, 30, 1), "*");
  EXPECT_EQ(screen_text(17, 29, 21), "d-9 Group pager func:");
  // groupcall was not set above, so this is its default, the first choice; aof was set to 2 and is
  // marked on its second line.
  EXPECT_EQ(screen_text(18, 30, 17), "(\x07) On: Available");
  EXPECT_EQ(screen_text(3, 54, 18), "d-0 Answer on/off:");
  EXPECT_EQ(screen_text(5, 55, 22), "(\x07) Off: Not available");
  EXPECT_EQ(screen_text(6, 54, 11), "d-A Answer:");
  EXPECT_EQ(screen_text(7, 56, 11), "1:Self code");
  EXPECT_EQ(screen_text(10, 56, 17), "off:Do not answer");
  // Unlike d-6, this list has "off" last, so the value 4 is "off", on row 7 + 4 - 1 = 10.
  EXPECT_EQ(screen_text(10, 55, 1), "\x10");
  EXPECT_EQ(screen_text(15, 67, 9), "OK<ENTER>");
  EXPECT_EQ(screen_text(17, 67, 11), "Cancel<ESC>");
  EXPECT_EQ(screen_text(19, 67, 8), "Help<F1>");
  // Hot letters in bold.
  EXPECT_EQ(attr_at(3, 11), color_data.menu_bold_color) << "T of Timing";
  EXPECT_EQ(attr_at(10, 7), color_data.menu_bold_color) << "D of Delay";
  EXPECT_EQ(attr_at(3, 33), color_data.menu_bold_color) << "1 of 1st";
  // The second letter is the hot one, matching Alt-N; Alt-A belongs to d-0.
  EXPECT_EQ(attr_at(6, 59), color_data.menu_bold_color) << "n of Answer";
  // The focus starts on d-1.
  EXPECT_EQ(video_cursor.row, 5);
  // The cursor stands on the selected choice, row 5 for the value 2, and not on the first line of
  // the group.
  EXPECT_EQ(video_cursor.col, 5);
}

TEST_F(dtmf_panel_screen, refused_field_shows_the_raised_text_and_keeps_the_cursor) {
  type(std::vector<key_code>{alt_m} + text("12e") + std::vector<key_code>{tab});
  session.backend.escape_when_exhausted = true;  // look, then let it close
  (void)dtmf_functions_panel();
  session.backend.show_frozen();
  EXPECT_EQ(recorder.errors, std::vector<std::string>{dial_error});
  // The text is raised even though it is refused. The blank after it shows the field still being
  // edited; a field at rest has the filler \xF9 there.
  EXPECT_EQ(screen_text(9, 4, 4), "12E ");
  EXPECT_EQ(video_cursor.row, 9);
  // Column 4 is the first column of the field, so the cursor is back at the start of the text and
  // not behind the "E".
  EXPECT_EQ(video_cursor.col, 4);
}

TEST_F(dtmf_panel_screen, accepted_field_is_drawn_again_raised) {
  type(std::vector<key_code>{alt_m} + text("ab") + std::vector<key_code>{tab});
  session.backend.escape_when_exhausted = true;  // look, then let it close
  (void)dtmf_functions_panel();
  session.backend.show_frozen();
  EXPECT_EQ(screen_text(9, 4, 3), "AB\xF9") << "drawn at rest";
  // Row 11 is the first choice of d-3, selected by default.
  EXPECT_EQ(video_cursor.row, 11) << "the focus went on to d-3";
  EXPECT_EQ(video_cursor.col, 5);
}

}  // namespace
