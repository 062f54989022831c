// The key decoder: byte strings as xterm, tmux and the Linux console send them, and the BIOS codes
// they must become.
#include "platform/keydecode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/keys.h"

namespace {

std::string hex(std::string_view s) {
  std::string out;
  char b[8];
  for (unsigned char c : s) {
    std::snprintf(b, sizeof b, "%02X ", c);
    out += b;
  }
  return out;
}

struct key_case {
  const char* what;
  std::string bytes;
  uint16_t code;
};

// Decodes a whole buffer holding one key, as the backend does once the bytes are all there.
void expect_one_key(const key_case& c) {
  SCOPED_TRACE(std::string(c.what) + ": " + hex(c.bytes));
  decoded_key d = decode_key(c.bytes, true);
  if (d.status == decode_status::need_more) d = decode_key(c.bytes, false);
  ASSERT_EQ(d.status, decode_status::key);
  EXPECT_EQ(d.used, c.bytes.size());
  EXPECT_EQ(d.code, c.code) << std::hex << "got 0x" << d.code << ", want 0x" << c.code;
}

TEST(KeyDecode, SequencesOfXtermTmuxAndTheLinuxConsole) {
  const key_case cases[] = {
      // Function keys.
      {"xterm F1", "\033OP", keys::f1},
      {"xterm F4", "\033OS", keys::f4},
      {"xterm F5", "\033[15~", keys::f5},
      {"xterm F10", "\033[21~", keys::f10},
      {"xterm F11", "\033[23~", 0x8500},
      {"xterm F12", "\033[24~", 0x8600},
      {"linux F1", "\033[[A", keys::f1},
      {"linux F5", "\033[[E", keys::f5},
      {"linux F6", "\033[17~", keys::f6},
      {"rxvt F2", "\033[12~", keys::f2},
      {"xterm Shift-F1", "\033[1;2P", 0x5400},
      {"xterm Ctrl-F3", "\033[1;5R", 0x6000},
      {"xterm Alt-F4", "\033[1;3S", 0x6B00},
      {"xterm Shift-F10", "\033[21;2~", 0x5D00},
      {"xterm Ctrl-F12", "\033[24;5~", 0x8A00},
      {"xterm Alt-F11", "\033[23;3~", 0x8B00},
      // Tab, Enter, Esc, Backspace.
      {"Tab", "\t", keys::tab},
      {"xterm Shift-Tab", "\033[Z", keys::shift_tab},
      {"linux Shift-Tab", "\033\t", keys::shift_tab},
      {"Enter as CR", "\r", keys::enter},
      {"Enter as LF", "\n", keys::enter},
      {"keypad Enter", "\033OM", keys::keypad_enter},
      {"Backspace", "\177", keys::backspace},
      {"Ctrl-Backspace", "\b", keys::ctrl_backspace},
      {"Alt-Backspace", "\033\177", 0x0E00},
      // The cursor block in both cursor-key modes.
      {"xterm Up", "\033[A", keys::grey_up},
      {"xterm Down", "\033[B", keys::grey_down},
      {"xterm Right", "\033[C", keys::grey_right},
      {"xterm Left", "\033[D", keys::grey_left},
      {"xterm Home", "\033[H", keys::grey_home},
      {"xterm End", "\033[F", keys::grey_end},
      {"application Up", "\033OA", keys::grey_up},
      {"application Left", "\033OD", keys::grey_left},
      {"application Home", "\033OH", keys::grey_home},
      {"application End", "\033OF", keys::grey_end},
      {"tmux Home", "\033[1~", keys::grey_home},
      {"tmux End", "\033[4~", keys::grey_end},
      {"PgUp", "\033[5~", keys::grey_pgup},
      {"PgDn", "\033[6~", keys::grey_pgdn},
      {"Ins", "\033[2~", keys::ins},
      {"Del", "\033[3~", keys::del},
      {"linux keypad 5", "\033[G", 0x4C00},
      // Modified cursor keys: Ctrl and Alt have their own codes; Shift has its own with the keys
      // that mark a range in a list, and leaves Left, Right, Ins and Del alone.
      {"Ctrl-Up", "\033[1;5A", 0x8DE0},
      {"Ctrl-Left", "\033[1;5D", 0x73E0},
      {"Ctrl-Right", "\033[1;5C", 0x74E0},
      {"Alt-Down", "\033[1;3B", 0xA000},
      {"xterm Shift-Up", "\033[1;2A", keys::shift_up},
      {"xterm Shift-Down", "\033[1;2B", keys::shift_down},
      {"xterm Shift-Home", "\033[1;2H", keys::shift_home},
      {"xterm Shift-End", "\033[1;2F", keys::shift_end},
      {"tmux Shift-Home", "\033[1;2~", keys::shift_home},
      {"tmux Shift-End", "\033[4;2~", keys::shift_end},
      {"xterm Shift-PgUp", "\033[5;2~", keys::shift_pgup},
      {"xterm Shift-PgDn", "\033[6;2~", keys::shift_pgdn},
      {"xterm Shift-Left", "\033[1;2D", keys::grey_left},
      {"xterm Shift-Right", "\033[1;2C", keys::grey_right},
      {"xterm Alt-Up", "\033[1;3A", keys::alt_up},
      {"xterm Alt-Down", "\033[1;3B", keys::alt_down},
      {"xterm Ctrl-Del", "\033[3;5~", keys::ctrl_del},
      {"rxvt Shift-Up", "\033[a", keys::shift_up},
      {"rxvt Shift-Down", "\033[b", keys::shift_down},
      {"rxvt Shift-Home", "\033[7$", keys::shift_home},
      {"rxvt Shift-End", "\033[8$", keys::shift_end},
      {"rxvt Shift-PgUp", "\033[5$", keys::shift_pgup},
      {"rxvt Shift-PgDn", "\033[6$", keys::shift_pgdn},
      {"rxvt Ctrl-Del", "\033[3^", keys::ctrl_del},
      {"rxvt Alt-Up (Esc first)", "\033\033[A", keys::alt_up},
      {"rxvt Alt-Down (Esc first)", "\033\033[B", keys::alt_down},
      {"rxvt Alt-Up, keypad transmit", "\033\033OA", keys::alt_up},
      {"rxvt Alt-Down, keypad transmit", "\033\033OB", keys::alt_down},
      {"Ctrl-Shift-Up counts as Ctrl", "\033[1;6A", 0x8DE0},
      {"Ctrl-Alt-Left counts as Ctrl", "\033[1;7D", 0x73E0},
      {"Ctrl-Home", "\033[1;5H", 0x77E0},
      {"Ctrl-End", "\033[1;5F", 0x75E0},
      {"Ctrl-PgUp", "\033[5;5~", 0x84E0},
      {"Ctrl-PgDn", "\033[6;5~", 0x76E0},
      {"Shift-Del", "\033[3;2~", keys::del},
      {"Ctrl-Ins", "\033[2;5~", 0x9200},
      // Keypad in application mode.
      {"keypad 0", "\033Op", keys::keypad_ins},
      {"keypad .", "\033On", keys::keypad_del},
      {"keypad 7", "\033Ow", 0x4737},
      {"keypad +", "\033Ok", 0x4E2B},
      // Printable characters.
      {"a", "a", 0x1E61},
      {"A", "A", 0x1E41},
      {"z", "z", 0x2C7A},
      {"1", "1", 0x0231},
      {"0", "0", 0x0B30},
      {"!", "!", 0x0221},
      {"space", " ", keys::space},
      {"/", "/", 0x352F},
      {"~", "~", 0x297E},
      // Ctrl-letters.
      {"Ctrl-A", "\001", 0x1E01},
      {"Ctrl-C", "\003", keys::ctrl_c},
      {"Ctrl-S", "\023", 0x1F13},
      {"Ctrl-Z", "\032", keys::ctrl_z},
      {"Ctrl-Y", "\031", keys::ctrl_y},
      {"Ctrl-X", "\030", keys::ctrl_x},
      {"Ctrl-V", "\026", keys::ctrl_v},
      {"Ctrl-@", std::string(1, '\0'), 0x0300},
      // Alt-letters and Alt-digits.
      {"Alt-x", "\033x", keys::alt_x},
      {"Alt-X (shifted)", "\033X", keys::alt_x},
      {"Alt-f", "\033f", keys::alt_f},
      {"Alt-h", "\033h", keys::alt_h},
      {"Alt-1", "\0331", keys::alt_1},
      {"Alt-9", "\0339", keys::alt_9},
      {"Alt-0", "\0330", keys::alt_0},
      {"Alt-!", "\033!", keys::alt_1},
      {"Alt--", "\033-", 0x8200},
      {"Alt-=", "\033=", 0x8300},
      {"Alt-,", "\033,", 0x3300},
      // Characters beyond ASCII that code page 437 has.
      {"UTF-8 e acute", "\xC3\xA9", 0x0082},
      {"UTF-8 u umlaut", "\xC3\xBC", 0x0081},
      {"UTF-8 pound", "\xC2\xA3", 0x009C},
      {"UTF-8 box corner", "\xE2\x94\x8C", 0x00DA},
  };
  for (const key_case& c : cases) expect_one_key(c);
}

// The terminal descriptions on this machine are the record of what each terminal sends: every
// key they list that the program uses must decode to its BIOS code.
struct capability_key {
  const char* cap;
  uint16_t code;
};

const capability_key base_caps[] = {
    {"kf1", keys::f1},         {"kf2", keys::f2},          {"kf3", keys::f3},
    {"kf4", keys::f4},         {"kf5", keys::f5},          {"kf6", keys::f6},
    {"kf7", keys::f7},         {"kf8", keys::f8},          {"kf9", keys::f9},
    {"kf10", keys::f10},       {"kf11", 0x8500},           {"kf12", 0x8600},
    {"kcbt", keys::shift_tab}, {"kent", keys::keypad_enter}, {"kbs", keys::backspace},
    {"kcuu1", keys::grey_up},  {"kcud1", keys::grey_down}, {"kcub1", keys::grey_left},
    {"kcuf1", keys::grey_right}, {"khome", keys::grey_home}, {"kend", keys::grey_end},
    {"kpp", keys::grey_pgup},  {"knp", keys::grey_pgdn},   {"kich1", keys::ins},
    {"kdch1", keys::del},
};

// Modified keys as the xterm family describes them (Shift-F1 is kf13 there, Ctrl-F1 kf25).
const capability_key xterm_modified_caps[] = {
    {"kf13", 0x5400},  {"kf22", 0x5D00},  {"kf24", 0x8800},  {"kf25", 0x5E00},  {"kf36", 0x8A00},
    {"kf49", 0x6800},  {"kf58", 0x7100},  {"kUP5", 0x8DE0},  {"kDN5", 0x91E0},  {"kLFT5", 0x73E0},
    {"kRIT5", 0x74E0}, {"kHOM5", 0x77E0}, {"kEND5", 0x75E0}, {"kPRV5", 0x84E0}, {"kNXT5", 0x76E0},
    {"kUP3", 0x9800},  {"kDN3", 0xA000},  {"kLFT3", 0x9B00}, {"kRIT3", 0x9D00}, {"kDC5", 0x9300},
};

// The key strings of one terminal type, read from its terminfo entry (defined at the end of the
// file, because the terminfo header defines macros that clash with the key names).
std::vector<key_case> terminfo_keys(const char* term, const capability_key* caps, size_t n);

TEST(KeyDecode, EveryKeyTheTerminalDescriptionsList) {
  struct terminal {
    const char* term;
    bool xterm_modifiers;
    size_t at_least;  // keys the entry is known to list, so a missing entry cannot pass silently
  };
  const terminal terminals[] = {
      {"xterm-256color", true, 20}, {"xterm", true, 20}, {"tmux-256color", true, 20},
      {"screen", false, 20}, {"linux", false, 20},
  };
  for (const terminal& t : terminals) {
    SCOPED_TRACE(t.term);
    std::vector<key_case> found = terminfo_keys(t.term, base_caps, std::size(base_caps));
    EXPECT_GE(found.size(), t.at_least);
    if (t.xterm_modifiers) {
      std::vector<key_case> more =
          terminfo_keys(t.term, xterm_modified_caps, std::size(xterm_modified_caps));
      EXPECT_GE(more.size(), 15u);
      found.insert(found.end(), more.begin(), more.end());
    }
    for (const key_case& c : found) expect_one_key(c);
  }
}

// The keys that mark, delete and move ranges in the channel list, as the terminals with such
// capabilities describe them: Shift with the cursor block, Ctrl-Del, Alt-Up and Alt-Down.
const capability_key editing_caps[] = {
    {"kUP", keys::shift_up},     {"kDN", keys::shift_down}, {"kHOM", keys::shift_home},
    {"kEND", keys::shift_end},   {"kPRV", keys::shift_pgup}, {"kNXT", keys::shift_pgdn},
    {"kri", keys::shift_up},     {"kind", keys::shift_down}, {"kDC5", keys::ctrl_del},
    {"kUP3", keys::alt_up},      {"kDN3", keys::alt_down},
};

TEST(KeyDecode, EditingKeysTheTerminalDescriptionsList) {
  struct terminal {
    const char* term;
    size_t at_least;
  };
  const terminal terminals[] = {{"xterm-256color", 11}, {"xterm", 11}, {"tmux-256color", 11},
                                {"rxvt", 6},            {"rxvt-unicode", 7}};
  for (const terminal& t : terminals) {
    SCOPED_TRACE(t.term);
    std::vector<key_case> found = terminfo_keys(t.term, editing_caps, std::size(editing_caps));
    EXPECT_GE(found.size(), t.at_least);
    for (const key_case& c : found) expect_one_key(c);
  }
}

// A terminal whose description spells a key unlike the tables: the decoder learns the spelling,
// and a sequence the tables know keeps its meaning.
TEST(KeyDecode, SpellingsLearntFromATerminalDescription) {
  add_described_key("\033[99;2A", keys::shift_up);
  add_described_key("\033[A", keys::shift_up);    // the tables' Up
  add_described_key("\033", keys::shift_down);    // a lone Esc is never a key sequence
  add_described_key("q", keys::shift_down);        // nor is a character
  const key_case cases[] = {
      {"the learnt spelling", "\033[99;2A", keys::shift_up},
      {"Up stays Up", "\033[A", keys::grey_up},
      {"Esc stays Esc", "\033", keys::esc},
      {"q stays q", "q", 0x1071},
  };
  for (const key_case& c : cases) expect_one_key(c);
  EXPECT_EQ(decode_key("\033[99;2", true).status, decode_status::need_more);
}

TEST(KeyDecode, UnfinishedSequencesWaitForMoreBytes) {
  const std::string prefixes[] = {
      "\033", "\033[", "\033O", "\033[1", "\033[1;", "\033[1;5", "\033[2", "\033[21",
      "\033[[", "\033[200", "\xC3", "\xE2\x94",
  };
  for (const std::string& p : prefixes) {
    SCOPED_TRACE(hex(p));
    EXPECT_EQ(decode_key(p, true).status, decode_status::need_more);
  }
}

// The editing keys as they may arrive, torn between two reads: every beginning of one waits for
// the rest, and the whole of it is the key.
TEST(KeyDecode, EditingKeysSplitAcrossReadsWaitForTheirRest) {
  const key_case cases[] = {
      {"xterm Shift-Down", "\033[1;2B", keys::shift_down},
      {"xterm Shift-PgDn", "\033[6;2~", keys::shift_pgdn},
      {"xterm Ctrl-Del", "\033[3;5~", keys::ctrl_del},
      {"xterm Alt-Up", "\033[1;3A", keys::alt_up},
      {"rxvt Shift-End", "\033[8$", keys::shift_end},
      {"rxvt Ctrl-Del", "\033[3^", keys::ctrl_del},
      {"rxvt Alt-Down", "\033\033[B", keys::alt_down},
      {"rxvt Alt-Up, keypad transmit", "\033\033OA", keys::alt_up},
  };
  for (const key_case& c : cases) {
    for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
      SCOPED_TRACE(std::string(c.what) + " cut after " + std::to_string(cut));
      EXPECT_EQ(decode_key(std::string_view(c.bytes).substr(0, cut), true).status,
                decode_status::need_more);
    }
    expect_one_key(c);
  }
  // Two Esc presses still come out as two Esc once the delay has passed.
  decoded_key d = decode_key("\033\033", false);
  EXPECT_EQ(d.status, decode_status::key);
  EXPECT_EQ(d.code, keys::esc);
  EXPECT_EQ(d.used, 1u);
}

TEST(KeyDecode, AfterTheEscapeDelayBytesAreTakenAsTheyStand) {
  struct final_case {
    std::string bytes;
    decode_status status;
    uint16_t code;
    size_t used;
  };
  const final_case cases[] = {
      {"\033", decode_status::key, keys::esc, 1},
      {"\033[", decode_status::key, 0x1A00, 2},  // Alt-[
      {"\033O", decode_status::key, keys::alt_o, 2},
      {"\033[1;5", decode_status::ignored, 0, 5},  // a torn sequence is dropped, not typed
      {"\xE2\x94", decode_status::ignored, 0, 2},
  };
  for (const final_case& c : cases) {
    SCOPED_TRACE(hex(c.bytes));
    decoded_key d = decode_key(c.bytes, false);
    EXPECT_EQ(d.status, c.status);
    EXPECT_EQ(d.code, c.code);
    EXPECT_EQ(d.used, c.used);
  }
}

TEST(KeyDecode, UnknownAndStrayInputIsConsumedAndIgnored) {
  struct stray_case {
    const char* what;
    std::string bytes;
    size_t used;
  };
  const stray_case cases[] = {
      {"paste end without a start", "\033[201~abc", 6},
      {"unknown function key", "\033[99~x", 5},
      {"focus report", "\033[I", 3},
      {"Meta modifier beyond the BIOS", "\033[1;9A", 6},
      {"unknown SS3 key", "\033OX", 3},
      {"lone continuation byte", "\x80x", 1},
      {"invalid UTF-8 lead", "\xFFx", 1},
      {"UTF-8 cut by a new character", "\xC3x", 1},
  };
  for (const stray_case& c : cases) {
    SCOPED_TRACE(c.what);
    decoded_key d = decode_key(c.bytes, true);
    EXPECT_EQ(d.status, decode_status::ignored);
    EXPECT_EQ(d.used, c.used);
  }
}

// A character the code page lacks is one key of its own, so a field can refuse it audibly.
TEST(KeyDecode, ACharacterCodePage437LacksIsTheForeignCharacterKey) {
  const std::string cases[] = {"\xE2\x82\xAC", "\xE6\x97\xA5", "\xF0\x9F\x93\xBB"};
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(hex(bytes));
    const decoded_key d = decode_key(bytes + "x", true);
    EXPECT_EQ(d.status, decode_status::key);
    EXPECT_EQ(d.code, keys::foreign_character);
    EXPECT_EQ(d.used, bytes.size());
  }
}

// Keys typed faster than they are read arrive together; each must come out in turn.
TEST(KeyDecode, ABurstOfKeysDecodesOneAfterAnother) {
  std::string burst = "ab\033OP\033[1;5A\r\033x\033\033[3~\177\xC3\xA9Z";
  const uint16_t want[] = {0x1E61,   0x3062,     keys::f1, 0x8DE0,  keys::enter, keys::alt_x,
                           keys::esc, keys::del, keys::backspace, 0x0082,  0x2C5A};
  std::vector<uint16_t> got;
  std::string_view rest = burst;
  while (!rest.empty()) {
    decoded_key d = decode_key(rest, true);
    if (d.status == decode_status::need_more) d = decode_key(rest, false);
    ASSERT_NE(d.used, 0u) << hex(rest);
    if (d.status == decode_status::key) got.push_back(d.code);
    rest.remove_prefix(d.used);
  }
  EXPECT_EQ(got, std::vector<uint16_t>(std::begin(want), std::end(want)));
}

}  // namespace

// Last, so its macros cannot reach the code above.
#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace {

std::vector<key_case> terminfo_keys(const char* term, const capability_key* caps, size_t n) {
  std::vector<key_case> out;
  int err = 0;
  TERMINAL* saved = cur_term;
  if (setupterm(term, STDOUT_FILENO, &err) != OK) return out;
  for (size_t i = 0; i < n; ++i) {
    char* s = tigetstr(caps[i].cap);
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) continue;
    out.push_back({caps[i].cap, s, caps[i].code});
  }
  del_curterm(cur_term);
  set_curterm(saved);
  return out;
}

}  // namespace
