// Text fields: the first-key rule, every edit key, insert and overwrite in full and short fields,
// views narrower than the buffer, the looks, the cursor shape, the hook markers and the Down hook.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "shots.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "ui/string.h"

namespace {

// A field at dialog (2, 3) of a dialog at (5, 10): its first cell is screen (7, 13).
constexpr int field_row = 7, field_col = 13;

struct field_fixture {
  headless_session session;
  recording_backend rec;
  std::vector<key_code> critical{keys::enter, keys::esc, keys::tab};
  char buffer[128];
  dialog_handle* d = nullptr;
  string_handle* s = nullptr;

  field_fixture() {
    set_screen_backend(&rec);
    std::memset(buffer, '#', sizeof buffer);  // canary past the field's end
  }
  ~field_fixture() {
    remove_string(s);
    if (d) remove_dialog(d);
  }
  void open(const char* text, int size, int view, _history_data* h = nullptr,
            down_key_hook hook = nullptr) {
    std::strcpy(buffer, text);
    d = create_dialog(5, 10, 8, 60, "FIELD", critical.data(), int(critical.size()));
    s = create_string(d, 2, 3, view, buffer, size, h, hook);
  }
  void keys(const std::vector<uint16_t>& codes) {
    for (uint16_t k : codes) rec.keys.push_back(k);
  }
  std::string shown(size_t shot, int n) const {
    std::string t;
    for (int c = 0; c < n; ++c) t += char(rec.shots[shot][size_t(field_row * 80 + field_col + c)].ch);
    return t;
  }
};

uint16_t k(char c) { return ascii_key(c); }

TEST(FieldEditing, Cases) {
  struct {
    const char* name;
    const char* text;
    int size, view;
    int16_t insert;
    std::vector<uint16_t> keys;  // Enter (critical) is appended
    const char* want;
    int cursor;  // cursor column in the view when Enter was read
  } const cases[] = {
      // Size 3 holding "abc": the cursor never stands past the last character of a full field.
      {"abc End", "abc", 3, 10, 1, {keys::end}, "abc", 2},
      {"abc End x", "abc", 3, 10, 1, {keys::end, k('x')}, "abx", 2},
      {"abc End x y", "abc", 3, 10, 1, {keys::end, k('x'), k('y')}, "aby", 2},
      {"abc End x Del", "abc", 3, 10, 1, {keys::end, k('x'), keys::del}, "ab", 2},
      {"abc End x Del BS", "abc", 3, 10, 1, {keys::end, k('x'), keys::del, keys::backspace}, "a",
       1},
      // The first key decides.
      {"hello w", "hello", 10, 20, 1, {k('w')}, "w", 1},
      {"hello Right", "hello", 10, 20, 1, {keys::right}, "hello", 1},
      {"hello grey Right", "hello", 10, 20, 1, {keys::grey_right}, "hello", 1},
      {"hello F5 empties", "hello", 10, 20, 1, {keys::f5}, "", 0},
      {"hello Up keeps", "hello", 10, 20, 1, {keys::up}, "hello", 0},
      {"hello Backspace at 0 keeps", "hello", 10, 20, 1, {keys::backspace}, "hello", 0},
      {"hello Del", "hello", 10, 20, 1, {keys::del}, "ello", 0},
      // Insert and overwrite in a full field of size 5.
      {"abcde insert", "abcde", 5, 10, 1, {keys::right, k('x')}, "axbcd", 2},
      {"abcde overwrite", "abcde", 5, 10, 0, {keys::right, k('x')}, "axcde", 2},
      {"abcde insert then End", "abcde", 5, 10, 1, {keys::right, k('x'), keys::end, keys::right},
       "axbcd", 4},
      {"short field insert", "ac", 5, 10, 1, {keys::right, k('b')}, "abc", 2},
      {"short field append", "ab", 5, 10, 1, {keys::end, k('c'), k('d')}, "abcd", 4},
      {"typing past the size replaces the last", "", 3, 10, 1, {k('a'), k('b'), k('c'), k('d'), k('e')},
       "abe", 2},
      // Moves.
      {"Right stops at the end", "ab", 5, 10, 1, {keys::right, keys::right, keys::right}, "ab", 2},
      {"Left stops at 0", "ab", 5, 10, 1, {keys::left, keys::grey_left}, "ab", 0},
      {"Home", "abcd", 5, 10, 1, {keys::end, keys::grey_home, k('z')}, "zabcd", 1},
      {"Backspace in the middle", "abcd", 5, 10, 1, {keys::right, keys::right, keys::backspace},
       "acd", 1},
      {"Del in the middle", "abcd", 5, 10, 1, {keys::right, keys::grey_del}, "acd", 1},
      {"Del at the end", "abcd", 5, 10, 1, {keys::end, keys::del}, "abcd", 4},
      // The keypad '0' and '.' with Num Lock on are Ins and Del.
      {"keypad 0 toggles insert", "abc", 5, 10, 1, {keys::right, keys::keypad_ins, k('x')}, "axc",
       2},
      {"keypad . deletes", "abc", 5, 10, 1, {keys::keypad_del}, "bc", 0},
      {"Ins twice", "abc", 5, 10, 1, {keys::ins, keys::ins, k('x')}, "xabc", 1},
      // Down without a hook does nothing.
      {"Down without hook", "abc", 5, 10, 1, {keys::down, keys::grey_down}, "abc", 0},
      // Characters 0x7F and above cannot be typed (and as a first key they empty the field).
      {"high character", "abc", 5, 10, 1, {keys::right, 0x1E84}, "abc", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    field_fixture f;
    f.open(c.text, c.size, c.view);
    insert_status = c.insert;
    f.keys(c.keys);
    f.keys({keys::enter});
    EXPECT_EQ(dialog_string(f.s), keys::enter);
    EXPECT_STREQ(f.buffer, c.want);
    EXPECT_EQ(f.buffer[c.size + 1], '#');
    EXPECT_EQ(f.rec.shots.back().cursor.row, field_row);
    EXPECT_EQ(f.rec.shots.back().cursor.col, field_col + c.cursor);
  }
}

// A field that names files also takes the code page's letters above ASCII; a character the code
// page lacks is refused with the error beep and changes nothing. Other fields take neither.
TEST(FieldEditing, CodePageCharactersInAFieldThatTakesThem) {
  const key_code e_acute = 0x0082, box = 0x00C9;
  struct {
    const char* name;
    bool takes;
    std::vector<uint16_t> keys;  // Enter is appended
    const char* want;
    int beeps;
  } const cases[] = {
      {"letters above ASCII are typed", true, {k('n'), e_acute, k('.')}, "n\x82.", 0},
      {"any cell of the code page", true, {box, e_acute}, "\xC9\x82", 0},
      {"a character it lacks is refused", true, {k('n'), keys::foreign_character, k('x')}, "nx", 1},
      {"as a first key it keeps the text", true, {keys::foreign_character}, "old", 1},
      // Refused, it is no first key: the next typed one still replaces the text, an edit key
      // still keeps it.
      {"then a typed key replaces the text", true, {keys::foreign_character, k('x'), k('.')}, "x.", 1},
      {"after two refusals too", true,
       {keys::foreign_character, keys::foreign_character, e_acute}, "\x82", 2},
      {"then an edit key keeps the text", true, {keys::foreign_character, keys::end, k('x')}, "oldx", 1},
      {"then Backspace edits the old text", true, {keys::foreign_character, keys::end, keys::backspace}, "ol", 1},
      {"a refusal after the first key changes nothing", true, {k('a'), keys::foreign_character, k('b')}, "ab", 1},
      {"another field takes no letter above ASCII", false, {keys::end, e_acute, k('x')}, "oldx",
       0},
      {"nor beeps for one it cannot show", false, {keys::end, keys::foreign_character, k('x')},
       "oldx", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    field_fixture f;
    f.open("old", 20, 20);
    f.s->takes_cp437 = c.takes;
    insert_status = 1;
    speaker_log().clear();
    f.keys(c.keys);
    f.keys({keys::enter});
    EXPECT_EQ(dialog_string(f.s), keys::enter);
    EXPECT_STREQ(f.buffer, c.want);
    int beeps = 0;
    for (const speaker_event& e : speaker_log()) beeps += e.hz == 100;
    EXPECT_EQ(beeps, c.beeps);
  }
}

TEST(FieldEditing, CriticalFirstKeyLeavesTheTextAlone) {
  field_fixture f;
  f.open("hello", 10, 20);
  f.keys({keys::esc});
  EXPECT_EQ(dialog_string(f.s), keys::esc);
  EXPECT_STREQ(f.buffer, "hello");
}

TEST(FieldEditing, CriticalPrintableKeyIsNotTyped) {
  field_fixture f;
  f.critical.push_back(ascii_key('q'));
  f.open("hello", 10, 20);
  f.keys({keys::end, k('q')});
  EXPECT_EQ(dialog_string(f.s), ascii_key('q'));
  EXPECT_STREQ(f.buffer, "hello");
}

TEST(FieldView, EightOfEighty) {
  field_fixture f;
  const std::string text = "0123456789abcdefghij";  // 20 characters
  f.open(text.c_str(), 80, 8);
  f.keys({keys::end, keys::home, keys::enter});
  dialog_string(f.s);
  ASSERT_EQ(f.rec.shots.size(), 3u);
  // After End: positions 13..20, the cursor in the last view column just after the text.
  EXPECT_EQ(f.shown(1, 8), "defghij\xB0");
  EXPECT_EQ(f.rec.shots[1].cursor.col, field_col + 7);
  // After Home: the start again.
  EXPECT_EQ(f.shown(2, 8), "01234567");
  EXPECT_EQ(f.rec.shots[2].cursor.col, field_col);
  EXPECT_EQ(f.buffer, text);
}

TEST(FieldView, TypingScrollsOneColumnAtATime) {
  struct {
    const char* typed;
    const char* shown;
    int cursor;
  } const cases[] = {
      {"ab", "ab\xB0", 2},
      {"abc", "bc\xB0", 2},
      {"abcde", "de\xB0", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    field_fixture f;
    f.open("", 10, 3);
    for (const char* p = c.typed; *p; ++p) f.rec.keys.push_back(k(*p));
    f.keys({keys::enter});
    dialog_string(f.s);
    EXPECT_EQ(f.shown(f.rec.shots.size() - 1, 3), c.shown);
    EXPECT_EQ(f.rec.shots.back().cursor.col, field_col + c.cursor);
    EXPECT_STREQ(f.buffer, c.typed);
  }
}

TEST(FieldView, LeftScrollsBackAtTheFirstColumn) {
  field_fixture f;
  f.open("abcdefgh", 10, 3);
  f.keys({keys::end, keys::left, keys::left, keys::left, keys::enter});
  dialog_string(f.s);
  // End shows "gh" with the cursor after them; three Lefts walk to column 0, then scroll.
  EXPECT_EQ(f.shown(1, 3), "gh\xB0");
  EXPECT_EQ(f.shown(4, 3), "fgh");
  EXPECT_EQ(f.rec.shots[4].cursor.col, field_col);
}

TEST(FieldLooks, RestFocusedEditing) {
  field_fixture f;
  f.open("abc", 10, 6);
  const auto& cd = color_data;
  // At rest: bullets after the text.
  EXPECT_EQ(screen_text(field_row, field_col, 6), "abc\xF9\xF9\xF9");
  EXPECT_EQ(attr_at(field_row, field_col), cd.menu_bold_color);
  EXPECT_EQ(attr_at(field_row, field_col + 5), cd.menu_bold_color);
  f.keys({keys::right, keys::enter});
  dialog_string(f.s);
  // Before the first key: blanks; while editing: light shade.
  EXPECT_EQ(f.shown(0, 6), "abc   ");
  EXPECT_EQ(f.rec.shots[0][field_row * 80 + field_col + 5].attr, cd.menu_highlight_color);
  EXPECT_EQ(f.rec.shots[0].cursor.col, field_col);
  EXPECT_EQ(f.shown(1, 6), "abc\xB0\xB0\xB0");
  EXPECT_EQ(f.rec.shots[1][field_row * 80 + field_col].attr, cd.menu_highlight_color);
  EXPECT_EQ(screen_text(field_row, field_col, 6), "abc\xF9\xF9\xF9");
  EXPECT_EQ(attr_at(field_row, field_col + 1), cd.menu_bold_color);
}

TEST(FieldCursor, ShapeFollowsTheMode) {
  field_fixture f;
  f.open("abc", 10, 6);
  const video_record& v = video_data[video_adapter];
  insert_status = 1;
  f.keys({keys::right, keys::ins, keys::right, keys::grey_ins, keys::enter});
  dialog_string(f.s);
  EXPECT_EQ(f.rec.shots[0].cursor.shape, v.insert_cursor);
  EXPECT_EQ(f.rec.shots[2].cursor.shape, v.overwrite_cursor);
  EXPECT_EQ(f.rec.shots[4].cursor.shape, v.insert_cursor);
  // The mode is global and survives the visit.
  f.keys({keys::ins, keys::enter});
  dialog_string(f.s);
  EXPECT_EQ(insert_status, 0);
  f.keys({keys::enter});
  dialog_string(f.s);
  EXPECT_EQ(f.rec.shots.back().cursor.shape, v.overwrite_cursor);
}

int other_hook_calls = 0;
_history_data* other_hook_history = nullptr;
int other_hook_size = 0;
int refill_hook(char* buffer, int size, _history_data* history) {
  ++other_hook_calls;
  other_hook_history = history;
  other_hook_size = size;
  std::strcpy(buffer, "zz");
  return 1;
}
int idle_hook(char*, int, _history_data*) {
  ++other_hook_calls;
  return 0;
}

TEST(FieldHook, MarkersRightOfTheField) {
  {
    field_fixture f;
    _history_data h{};
    f.open("abc", 10, 6, &h, history_panel);
    const uint8_t edge = uint8_t((color_data.menu_text_color & 0xF0) |
                                 (color_data.button_key_color >> 4));
    EXPECT_EQ(screen_text(field_row, field_col + 6, 3), "\xDE\x19\xDD");
    EXPECT_EQ(attr_at(field_row, field_col + 6), edge);
    EXPECT_EQ(attr_at(field_row, field_col + 7), color_data.button_key_color);
    EXPECT_EQ(attr_at(field_row, field_col + 8), edge);
  }
  {
    field_fixture f;
    f.open("abc", 10, 6, nullptr, refill_hook);
    EXPECT_EQ(screen_text(field_row, field_col + 7, 1), "\x19");
    EXPECT_EQ(attr_at(field_row, field_col + 7), color_data.button_key_color);
    EXPECT_EQ(screen_text(field_row, field_col + 6, 1), " ");
  }
}

TEST(FieldHook, ChangedBufferRestartsTheVisit) {
  struct {
    const char* name;
    std::vector<uint16_t> after;  // keys after Down
    const char* want;
  } const cases[] = {
      {"critical key keeps the new text", {}, "zz"},
      {"edit key keeps it for editing", {keys::right, k('q')}, "zqz"},
      {"a character replaces it", {k('q')}, "q"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    field_fixture f;
    _history_data h{};
    other_hook_calls = 0;
    f.open("abcdef", 10, 6, &h, refill_hook);
    f.keys({keys::end, keys::down});
    f.keys(c.after);
    f.keys({keys::enter});
    dialog_string(f.s);
    EXPECT_STREQ(f.buffer, c.want);
    EXPECT_EQ(other_hook_calls, 1);
    EXPECT_EQ(other_hook_history, &h);
    EXPECT_EQ(other_hook_size, 10);
    // The restart shows the new text from its start, before the first-key rule applies.
    EXPECT_EQ(f.shown(2, 6), "zz    ");
    EXPECT_EQ(f.rec.shots[2].cursor.col, field_col);
  }
}

TEST(FieldHook, UnchangedBufferGoesOnEditing) {
  field_fixture f;
  other_hook_calls = 0;
  f.open("abc", 10, 6, nullptr, idle_hook);
  f.keys({keys::end, keys::down, k('d'), keys::enter});
  dialog_string(f.s);
  EXPECT_EQ(other_hook_calls, 1);
  EXPECT_STREQ(f.buffer, "abcd");
}

TEST(FieldHook, HookWithoutHistoryGetsNone) {
  field_fixture f;
  other_hook_history = reinterpret_cast<_history_data*>(&f);
  f.open("abc", 10, 6, nullptr, refill_hook);
  f.keys({keys::down, keys::enter});
  dialog_string(f.s);
  EXPECT_EQ(other_hook_history, nullptr);
}

TEST(FieldHelpLine, HintNamesTheHook) {
  struct {
    bool history;
    down_key_hook hook;
    std::string tail;  // from column 48
  } const cases[] = {
      {false, nullptr, ""},
      {true, history_panel, ", History list<\x19>"},
      {false, refill_hook, ", Support<\x19>"},
      {true, refill_hook, ", Support<\x19>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    _history_data h{};
    field_fixture f;  // starts the library with help lines off
    is_help_line = 1;
    f.open("abc", 10, 6, c.history ? &h : nullptr, c.hook);
    f.keys({keys::enter});
    dialog_string(f.s);
    std::string row;
    for (int col = 0; col < 80; ++col) row += char(f.rec.shots[0][size_t(24 * 80 + col)].ch);
    const std::string head = "STRING INPUT: Next field<TAB>, Previous<ShftTAB>";
    std::string want = head + std::string(48 - head.size(), ' ') + c.tail;
    want += std::string(80 - want.size(), ' ');
    EXPECT_EQ(row, want);
    EXPECT_EQ(f.rec.shots[0][24 * 80].attr, color_data.fkey_numbers_color);
    EXPECT_EQ(f.rec.shots[0][24 * 80 + 14].attr, color_data.fkey_labels_color);
  }
  is_help_line = 0;
}

}  // namespace
