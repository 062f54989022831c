// The channel edit panel on the headless screen, driven by key scripts: where the focus goes, what
// the panel shows, what the row holds afterwards and which checks refuse a text.
#include "model/chanedit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "harness.h"
#include "shots.h"
#include "model/channel.h"
#include "model/settings.h"
#include "stdpanel/help_hook.h"
#include "platform/keys.h"
#include "ui/window.h"

namespace {

// Where the cursor stands while a field of the panel waits for a key.
std::string focus_at(int row, int col) {
  // The text takes columns 26 to 33; 34 is the cell just after it, where the cursor can stand
  // behind a full text.
  if (row == 15 && col >= 26 && col <= 34) return "frequency";
  if (row == 16 && col >= 26 && col <= 34) return "offset";
  // Column 18 is the cell between the parentheses of "( ) Tone", which starts at 17. The three
  // rows are the three choices.
  if (row >= 19 && row <= 21 && col == 18) return "ctcss";
  // The four visible tones are five characters wide from column 43; the pointer has column 42 to
  // itself.
  if (row >= 18 && row <= 21 && col >= 43 && col <= 47) return "tone";
  if (row == 16 && col == 51) return "ok";
  if (row == 18 && col == 51) return "cancel";
  if (row == 20 && col == 51) return "help";
  // A position outside the known fields is returned as text, so a failing comparison shows where
  // the cursor really was.
  char where[32];
  std::snprintf(where, sizeof where, "(%d,%d)", row, col);
  return where;
}

// Notes the focus and the screen every time the panel waits for a key.
struct watching_keyboard : recording_backend {
  // One entry per key wait, in step with `shots`: focus[i] and shot i describe the same moment.
  std::vector<std::string> focus;
  uint16_t get_key() override {
    // Noted before the key is fetched, so an entry shows the state that the key will act on, not
    // its effect.
    focus.push_back(focus_at(video_cursor.row, video_cursor.col));
    return recording_backend::get_key();
  }
};

// Kept outside the fixture because the help hook is a plain function pointer and cannot carry an
// object along.
std::vector<std::string> help_contexts;
void record_help(const char* context) { help_contexts.emplace_back(context); }

// A row as the table holds it.
std::string row(int number, const char* frequency, const char* offset, const char* mode,
                const char* tone) {
  // The mode is padded on the right and the tone on the left, both to five characters. Callers
  // pass "None " with its trailing space as the tone, which fills the field and keeps the word at
  // its left edge.
  char r[80];
  std::snprintf(r, sizeof r, "  %3.3d   \xB3 %s  \xB3 %s \xB3 %-5s \xB3 %5s", number, frequency,
                offset, mode, tone);
  return r;
}

std::string blank(int number) {
  char r[80];
  // The gaps are as wide as the padded fields of a filled row, so the separators stand in the same
  // columns.
  std::snprintf(r, sizeof r, "  %3.3d   \xB3           \xB3          \xB3       \xB3      ", number);
  return r;
}

struct chanedit_screen : ::testing::Test {
  headless_session session;
  watching_keyboard keyboard;
  panel_recorder panels;
  // Taken when the fixture is built, before SetUp puts the recording hook in its place.
  void (*saved_help)(const char*) = stdpanel_help;

  void SetUp() override {
    set_screen_backend(&keyboard);
    set_panel_recorder(&panels);
    help_contexts.clear();
    stdpanel_help = record_help;
    new_channel_list();
  }
  // The screen backend and the panel recorder are members of this fixture, so the global pointers
  // to them must be reset before it is destroyed.
  void TearDown() override {
    stdpanel_help = saved_help;
    set_panel_recorder(nullptr);
    set_screen_backend(&session.backend);
  }
  // Keys are added behind those already queued, so calls to press() and type() can be mixed and
  // play back in call order.
  void press(const std::vector<key_code>& codes) {
    for (key_code k : codes) keyboard.keys.push_back(k);
  }
  void type(const std::string& text) {
    for (char c : text) keyboard.keys.push_back(ascii_key(c));
  }
  // Starts a fresh edit of `number` holding `content`, with nothing seen yet.
  void prepare(int number, const std::string& content) {
    replace_channel(number, content.c_str());
    // Starts at 1 so that a 0 after the edit shows that the edit changed it.
    is_saved = 1;
    keyboard.focus.clear();
    keyboard.shots.clear();
    keyboard.keys.clear();
    panels.errors.clear();
    help_contexts.clear();
  }
};

// A script step: text to type or keys to press.
struct step {
  std::string text;
  std::vector<key_code> codes;
  // Both constructors are implicit on purpose of use: a script can mix strings and key lists in
  // braces, as in {"145.625", {keys::tab, keys::enter}}. Each step fills one member and leaves the
  // other empty.
  step(const char* t) : text(t) {}
  step(std::initializer_list<key_code> k) : codes(k) {}
};

void run_script(chanedit_screen& t, const std::vector<step>& script) {
  // The whole script is queued before edit_channel() is called, since that call returns only when
  // the panel has closed.
  for (const step& s : script) {
    t.type(s.text);
    t.press(s.codes);
  }
}

TEST_F(chanedit_screen, a_blank_channel_opens_on_the_defaults_and_enter_stores_them) {
  // A changing letter pattern instead of one fill character, so that cells put back in the wrong
  // column or row are likely to show up in the comparison.
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) put_char(r, c, uint8_t('A' + (r + c) % 26), 0x1E);
  const std::string under = [] {
    std::string s;
    for (int r = 0; r < 25; ++r) s += screen_row(r);
    return s;
  }();
  prepare(5, blank(5));
  press({keys::enter});

  edit_channel(5);

  // Enter in the first field closes the panel at once, so there is one key wait and shot 0 holds
  // the opening state. ASSERT stops here because the checks below read that shot.
  ASSERT_EQ(keyboard.shots.size(), 1u);
  const auto& k = keyboard;
  EXPECT_NE(k.text(0, 14, 14, 51).find("Channel Number: 005"), std::string::npos);
  EXPECT_EQ(k.text(0, 15, 15, 10), "Frequency:");
  EXPECT_EQ(k.text(0, 15, 26, 8), "130.0000");
  EXPECT_EQ(k.text(0, 16, 15, 7), "Offset:");
  EXPECT_EQ(k.text(0, 16, 26, 8), " 00.0000");
  EXPECT_EQ(k.text(0, 18, 15, 6), "CTCSS:");
  // \x07 between the parentheses marks the chosen option; the other two stay blank.
  EXPECT_EQ(k.text(0, 19, 17, 8), "(\x07) None");
  EXPECT_EQ(k.text(0, 20, 17, 8), "( ) Tone");
  EXPECT_EQ(k.text(0, 21, 17, 23), "( ) Tone / Tone Squelch");
  EXPECT_EQ(k.text(0, 18, 42, 6), "\x10 67.0");  // the pointer on the first tone
  EXPECT_EQ(k.text(0, 21, 43, 5), " 77.0");
  EXPECT_EQ(k.text(0, 16, 51, 9), "OK<ENTER>");
  EXPECT_EQ(k.text(0, 18, 51, 11), "Cancel<ESC>");
  EXPECT_EQ(k.text(0, 20, 51, 8), "Help<F1>");
  // The key line takes 50 columns and the remaining 30 must be blank, so nothing of the letter
  // pattern shows through.
  EXPECT_EQ(k.text(0, 24, 0, 80),
            std::string(" F1 Help  Tab Next Field  Shift-Tab Previous Field") +
                std::string(30, ' '));
  EXPECT_EQ(k.attr(0, 24, 0), color_data.menu_text_color);
  EXPECT_EQ(k.attr(0, 24, 1), color_data.menu_bold_color);   // F1
  EXPECT_EQ(k.attr(0, 24, 4), color_data.menu_text_color);
  EXPECT_EQ(k.attr(0, 24, 79), color_data.menu_text_color);
  EXPECT_EQ(k.focus, std::vector<std::string>{"frequency"});

  // Enter stores the defaults even though nothing was typed, and the row counts as changed.
  EXPECT_EQ(channel_list[5], row(5, "130.0000", " 00.0000", "None", "None "));
  EXPECT_EQ(is_saved, 0);
  std::string after;
  for (int r = 0; r < 25; ++r) after += screen_row(r);
  EXPECT_EQ(after, under) << "the panel and its key line give the screen back";
}

TEST_F(chanedit_screen, what_a_script_leaves_in_the_row) {
  // Shared by several cases: as the expected result of filling in every field, and as a filled row
  // to start from.
  const std::string tone_100 = row(7, "145.6250", "-00.6000", "Tone", "100.0");
  // The combination cases rest on the sum of both fields staying within 130.0000 to 173.9950. From
  // 173.9950, +1 gives 174.9950 and is refused, while -1 gives 172.9950 and is stored. With offset
  // +15, 165 gives 180 and is refused, while 158 gives 173 and passes.
  struct {
    const char* name;
    std::string before;
    std::vector<step> script;
    std::string after;  // empty: the row as it was, is_saved untouched
    // The messages in the order they appear. After a refusal the focus stays in the field and the
    // next text typed replaces the refused one: "14x.5" followed by "146.5" stores 146.5000.
    std::vector<std::string> errors;
  } cases[] = {
      {"typed frequency is completed", blank(7), {"145.625", {keys::tab, keys::enter}},
       row(7, "145.6250", " 00.0000", "None", "None "), {}},
      {"5 kHz raster", blank(7), {"145.005", {keys::enter}},
       row(7, "145.0050", " 00.0000", "None", "None "), {}},
      {"every field", blank(7),
       {"145.625", {keys::tab}, "-0.6", {keys::alt_t, keys::tab}, "1", {keys::enter}}, tone_100,
       {}},
      {"Tone Squelch typed on the set", blank(7),
       {{keys::tab, keys::tab}, "s", {keys::enter}},
       row(7, "130.0000", " 00.0000", "T/TSQ", " 67.0"), {}},
      {"Esc after changing every field", tone_100,
       {"150", {keys::tab}, "+1", {keys::alt_s, keys::tab, keys::end, keys::esc}}, "", {}},
      {"Cancel pressed with Space", tone_100,
       {"150", {keys::tab}, "+1", {keys::alt_n, keys::tab, keys::tab, keys::tab, keys::space}},
       "", {}},
      {"174 is refused and stays", blank(7), {"174", {keys::tab, keys::esc}}, "",
       {"Range: 130.0000-173.9950 in 5/12.5KHz Steps"}},
      {"not a number", blank(7), {"14x.5", {keys::enter}, "146.5", {keys::enter}},
       row(7, "146.5000", " 00.0000", "None", "None "),
       {"Expecting <digit><digit><digit>.<digit><digit><digit><digit>"}},
      {"an invalid text left with Alt-F is not stored", blank(7),
       {"174", {keys::alt_f, keys::esc}}, "", {}},
      {"offset out of range", blank(7), {{keys::alt_o}, "16", {keys::enter, keys::esc}}, "",
       {"Range: -15.9975 to +15.9975"}},
      {"the offset would leave the band", row(7, "173.9950", " 00.0000", "None", "None "),
       {{keys::tab}, "+1", {keys::enter}, "-1", {keys::enter}},
       row(7, "173.9950", "-01.0000", "None", "None "),
       {"Frequency/Offset Combination Invalid"}},
      {"the frequency is checked against the offset", row(7, "145.0000", "+15.0000", "None", "None "),
       {"165", {keys::tab}, "158", {keys::enter}},
       row(7, "158.0000", "+15.0000", "None", "None "),
       {"Frequency/Offset Combination Invalid"}},
      {"None clears the tone", tone_100, {{keys::alt_n, keys::enter}},
       row(7, "145.6250", "-00.6000", "None", "None "), {}},
      {"OK pressed from the arrows", tone_100,
       {{keys::shift_tab, keys::grey_down, keys::alt_s, keys::tab, keys::tab, keys::space}},
       row(7, "145.6250", "-00.6000", "T/TSQ", "100.0"), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prepare(7, c.before);
    run_script(*this, c.script);

    edit_channel(7);

    // A leftover key means that the panel closed earlier than the script intended.
    EXPECT_EQ(keyboard.keys.size(), 0u) << "keys left over";
    EXPECT_EQ(channel_list[7], c.after.empty() ? c.before : c.after);
    // An unchanged row must also leave the saved flag at 1, so a cancelled edit does not mark the
    // list as modified.
    EXPECT_EQ(is_saved, c.after.empty() ? 1 : 0);
    EXPECT_EQ(panels.errors, c.errors);
  }
}

TEST_F(chanedit_screen, where_the_focus_goes) {
  struct {
    const char* name;
    std::vector<key_code> keys;  // the last one closes the panel
    // The field that waits for each key, so both lists have the same length and the first entry is
    // the opening field. The buttons form a ring of OK, Cancel and Help: Right from Help wraps to
    // OK, and Left from OK wraps to Help.
    std::vector<std::string> focus;
  } cases[] = {
      {"Tab through every field and round",
       {keys::tab, keys::tab, keys::tab, keys::tab, keys::tab, keys::tab, keys::tab, keys::esc},
       {"frequency", "offset", "ctcss", "tone", "ok", "cancel", "help", "frequency"}},
      {"Shift-Tab backwards and round",
       {keys::shift_tab, keys::shift_tab, keys::shift_tab, keys::shift_tab, keys::esc},
       {"frequency", "help", "cancel", "ok", "tone"}},
      {"Down from Help to OK, Up from OK to Help",
       {keys::shift_tab, keys::down, keys::up, keys::esc},
       {"frequency", "help", "ok", "help"}},
      {"grey arrows and left/right among the buttons",
       {keys::shift_tab, keys::grey_right, keys::grey_left, keys::left, keys::grey_down,
        keys::right, keys::grey_up, keys::esc},
       {"frequency", "help", "ok", "help", "cancel", "help", "ok", "help"}},
      {"arrows stay inside the set and the list",
       {keys::alt_n, keys::down, keys::up, keys::tab, keys::down, keys::down, keys::esc},
       {"frequency", "ctcss", "ctcss", "ctcss", "tone", "tone", "tone"}},
      {"Alt keys jump", {keys::alt_o, keys::alt_t, keys::alt_f, keys::alt_s, keys::esc},
       {"frequency", "offset", "ctcss", "frequency", "ctcss"}},
      {"Alt-T from the list and a plain t on a button",
       {keys::tab, keys::tab, keys::tab, keys::alt_t, keys::shift_tab, keys::shift_tab,
        keys::shift_tab, ascii_key('t'), keys::esc},
       {"frequency", "offset", "ctcss", "tone", "ctcss", "offset", "frequency", "help", "ctcss"}},
      {"F1 and the Help button keep the focus",
       {keys::f1, keys::shift_tab, keys::space, keys::enter, keys::esc},
       {"frequency", "frequency", "help", "help", "help"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prepare(9, blank(9));
    press(c.keys);
    edit_channel(9);
    EXPECT_EQ(keyboard.keys.size(), 0u) << "keys left over";
    EXPECT_EQ(keyboard.focus, c.focus);
    // Each script ends with Esc, so even the ones that jump to another CTCSS choice with an Alt
    // key must leave the row blank.
    EXPECT_EQ(channel_list[9], blank(9));
  }
}

TEST_F(chanedit_screen, help_asks_for_the_panels_chapter) {
  prepare(9, blank(9));
  // Help is asked for twice, by F1 in the frequency field and by Space on the Help button, which
  // Shift-Tab reaches by wrapping backwards. Both must name the same context.
  press({keys::f1, keys::shift_tab, keys::space, keys::esc});
  edit_channel(9);
  EXPECT_EQ(help_contexts, (std::vector<std::string>{"CHANNEL_EDIT", "CHANNEL_EDIT"}));

  // No help viewer: F1 does nothing and the panel goes on.
  stdpanel_help = nullptr;
  prepare(9, blank(9));
  press({keys::f1, keys::enter});
  edit_channel(9);
  // The second "frequency" is the wait after F1: the key was consumed and the focus did not move.
  EXPECT_EQ(keyboard.focus, (std::vector<std::string>{"frequency", "frequency"}));
  EXPECT_EQ(channel_list[9], row(9, "130.0000", " 00.0000", "None", "None "));
}

TEST_F(chanedit_screen, the_selected_tone_is_the_fourth_visible_row_once_past_the_top) {
  // Four tones are visible, on rows 18 to 21. Up to tone 4 the list starts at the first one and
  // the pointer moves down; from tone 5 on the pointer stays on row 21 and the top is the selected
  // number minus 3, so tone 5 has tone 2, 71.9, on top.
  struct {
    const char* tone;
    const char* top;  // first visible row
    int pointer_row;  // screen row of the pointer
  } cases[] = {
      {" 67.0", " 67.0", 18},
      {" 77.0", " 67.0", 21},  // tone 4 still fits on the first page
      {" 79.7", " 71.9", 21},  // tone 5
      {"131.8", "118.8", 21},  // tone 20: tone 17 on top
      {"250.3", "225.7", 21},  // the last one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tone);
    prepare(3, row(3, "140.0000", " 00.0000", "Tone", c.tone));
    // Esc closes the panel at its first wait, so the single shot shows how the list opens.
    press({keys::esc});
    edit_channel(3);
    ASSERT_EQ(keyboard.shots.size(), 1u);
    EXPECT_EQ(keyboard.text(0, 18, 43, 5), c.top);
    // Six cells from column 42: the pointer and, right behind it, the five-character tone.
    EXPECT_EQ(keyboard.text(0, c.pointer_row, 42, 6), std::string("\x10") + c.tone);
    EXPECT_EQ(keyboard.text(0, 20, 17, 3), "(\x07)") << "Tone marked";
  }
}

TEST_F(chanedit_screen, after_none_the_next_edit_starts_on_the_first_tone) {
  prepare(4, row(4, "140.0000", " 00.0000", "Tone", "131.8"));
  // Storing None replaces the tone in the row, so 131.8 is no longer there for the next edit to
  // start from.
  press({keys::alt_n, keys::enter});
  edit_channel(4);
  ASSERT_EQ(channel_list[4], row(4, "140.0000", " 00.0000", "None", "None "));

  // Just the shots are cleared. Calling prepare() would replace the row, and this second edit has
  // to read what the first one stored.
  keyboard.shots.clear();
  press({keys::esc});
  edit_channel(4);
  ASSERT_EQ(keyboard.shots.size(), 1u);
  EXPECT_EQ(keyboard.text(0, 18, 42, 6), "\x10 67.0");
  EXPECT_EQ(keyboard.text(0, 19, 17, 3), "(\x07)") << "None marked";
}

TEST_F(chanedit_screen, a_completed_text_is_shown_before_the_next_field) {
  prepare(2, blank(2));
  type("145.625");
  press({keys::tab});
  type("-.6");
  press({keys::tab, keys::esc});
  edit_channel(2);
  // One shot per key: 7 typed characters and Tab, then 3 characters, Tab and Esc, 8 + 5 = 13.
  // Shots 0 to 7 wait in the frequency, 8 to 11 in the offset and 12 in the CTCSS set.
  ASSERT_EQ(keyboard.shots.size(), 13u);
  EXPECT_EQ(keyboard.focus[7], "frequency");
  // Shot 7 is taken before Tab acts: seven characters typed, and \xB0 filling the unused eighth
  // cell.
  EXPECT_EQ(keyboard.text(7, 15, 26, 8), "145.625\xB0");
  EXPECT_EQ(keyboard.focus[8], "offset");
  // Tab has now completed the text to four decimals, and this already shows while the offset waits
  // for its first key.
  EXPECT_EQ(keyboard.text(8, 15, 26, 8), "145.6250");
  EXPECT_EQ(keyboard.focus[12], "ctcss");
  // "-.6" gains its leading zeros as well as the trailing ones.
  EXPECT_EQ(keyboard.text(12, 16, 26, 8), "-00.6000");
  // The completed texts were shown in the panel, but Esc keeps them out of the row.
  EXPECT_EQ(channel_list[2], blank(2));
}

}  // namespace
