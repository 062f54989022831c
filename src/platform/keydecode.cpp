#include "platform/keydecode.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "platform/cp437.h"
#include "platform/keys.h"
#include "platform/mousedecode.h"
#include "platform/paste.h"

/*
 * Key input from the terminal. Terminals report a key press as a byte or a short escape
 * sequence; the program expects the BIOS key word of the same key. The sequences are listed in
 * the tables below, one line per sequence, marked with the terminals that send it: xterm and its
 * relatives (xterm, xterm-256color, VTE, kitty in legacy mode), tmux (tmux-256color, screen)
 * and the Linux console (linux). Cursor and keypad keys are listed in both the normal and the
 * application forms, because the terminal is put in keypad-transmit mode (so keypad Enter can be
 * told from Enter) and not every terminal honours it.
 *
 * What is not in the tables is decoded by rule:
 *  - a printable ASCII byte is the key of that character on a US keyboard (ascii_key);
 *  - Esc followed by a printable character is the Alt key: the key's scan code with character
 *    0, except that the digit row, '-' and '=' have their own Alt scan codes (0x78-0x83), as the
 *    BIOS gives them;
 *  - a UTF-8 character that code page 437 has is that character with scan code 0, as if typed
 *    with Alt and the keypad; one it lacks is keys::foreign_character, so a field can refuse it
 *    audibly instead of losing it unnoticed;
 *  - an unknown control sequence is consumed whole and ignored, so a key this table does not know
 *    never turns into a burst of stray characters.
 *
 * The cursor-block keys arrive in their grey form (character 0xE0), Ins and Del as 0x5200 and
 * 0x5300. Shift with Up, Down, Home, End, PgUp or PgDn has a code of its own (keys::shift_up
 * ...), which the UI library turns back into the plain key for every widget but a list that
 * marks a range; Shift with Left and Right is the plain key. Backspace is sent as DEL (0x7F) by
 * every terminal listed; ^H is what terminals send for Ctrl-Backspace, so 0x08 is Ctrl-Backspace
 * (0x0E7F) rather than Ctrl-H.
 */

namespace {

struct key_sequence {
  std::string_view seq;  // the bytes, exactly
  uint16_t code;         // the BIOS key code
};

constexpr key_sequence key_sequences[] = {
    // Control characters.
    {"\r", keys::enter},                  // all; Enter
    {"\n", keys::enter},                  // all; Enter where the terminal sends LF (Ctrl-J)
    {"\t", keys::tab},                    // all
    {"\177", keys::backspace},            // all; Backspace
    {"\b", keys::ctrl_backspace},         // all; Ctrl-Backspace
    {"\033\177", 0x0E00},                 // all; Alt-Backspace
    {"\033\r", 0x1C00},                   // all; Alt-Enter
    {std::string_view("\0", 1), 0x0300},  // all; Ctrl-@, Ctrl-Space
    {"\001", 0x1E01},                     // Ctrl-A
    {"\002", 0x3002},                     // Ctrl-B
    {"\003", 0x2E03},                     // Ctrl-C (no signal: the terminal is in raw mode)
    {"\004", 0x2004},                     // Ctrl-D
    {"\005", 0x1205},                     // Ctrl-E
    {"\006", 0x2106},                     // Ctrl-F
    {"\007", 0x2207},                     // Ctrl-G
    {"\013", 0x250B},                     // Ctrl-K
    {"\014", 0x260C},                     // Ctrl-L
    {"\016", 0x310E},                     // Ctrl-N
    {"\017", 0x180F},                     // Ctrl-O
    {"\020", 0x1910},                     // Ctrl-P
    {"\021", 0x1011},                     // Ctrl-Q (no flow control in raw mode)
    {"\022", 0x1312},                     // Ctrl-R
    {"\023", 0x1F13},                     // Ctrl-S
    {"\024", 0x1414},                     // Ctrl-T
    {"\025", 0x1615},                     // Ctrl-U
    {"\026", 0x2F16},                     // Ctrl-V
    {"\027", 0x1117},                     // Ctrl-W
    {"\030", 0x2D18},                     // Ctrl-X
    {"\031", 0x1519},                     // Ctrl-Y
    {"\032", 0x2C1A},                     // Ctrl-Z (no suspend: the terminal is in raw mode)
    {"\034", 0x2B1C},                     // Ctrl-Backslash
    {"\035", 0x1B1D},                     // Ctrl-]
    {"\036", 0x071E},                     // Ctrl-^
    {"\037", 0x0C1F},                     // Ctrl-_

    // Shift-Tab.
    {"\033[Z", keys::shift_tab},   // xterm, tmux
    {"\033\t", keys::shift_tab},   // linux

    // Function keys.
    {"\033OP", keys::f1},          // xterm, tmux
    {"\033OQ", keys::f2},          // xterm, tmux
    {"\033OR", keys::f3},          // xterm, tmux
    {"\033OS", keys::f4},          // xterm, tmux
    {"\033[11~", keys::f1},        // VT220 style, rxvt
    {"\033[12~", keys::f2},        // VT220 style, rxvt
    {"\033[13~", keys::f3},        // VT220 style, rxvt
    {"\033[14~", keys::f4},        // VT220 style, rxvt
    {"\033[[A", keys::f1},         // linux
    {"\033[[B", keys::f2},         // linux
    {"\033[[C", keys::f3},         // linux
    {"\033[[D", keys::f4},         // linux
    {"\033[[E", keys::f5},         // linux
    {"\033[15~", keys::f5},        // xterm, tmux
    {"\033[17~", keys::f6},        // xterm, tmux, linux
    {"\033[18~", keys::f7},        // xterm, tmux, linux
    {"\033[19~", keys::f8},        // xterm, tmux, linux
    {"\033[20~", keys::f9},        // xterm, tmux, linux
    {"\033[21~", keys::f10},       // xterm, tmux, linux
    {"\033[23~", 0x8500},          // xterm, tmux, linux; F11
    {"\033[24~", 0x8600},          // xterm, tmux, linux; F12

    // Cursor block.
    {"\033[A", keys::grey_up},     // xterm, tmux, linux
    {"\033[B", keys::grey_down},   // xterm, tmux, linux
    {"\033[C", keys::grey_right},  // xterm, tmux, linux
    {"\033[D", keys::grey_left},   // xterm, tmux, linux
    {"\033[H", keys::grey_home},   // xterm
    {"\033[F", keys::grey_end},    // xterm
    {"\033OA", keys::grey_up},     // xterm, tmux (keypad transmit)
    {"\033OB", keys::grey_down},   // xterm, tmux (keypad transmit)
    {"\033OC", keys::grey_right},  // xterm, tmux (keypad transmit)
    {"\033OD", keys::grey_left},   // xterm, tmux (keypad transmit)
    {"\033OH", keys::grey_home},   // xterm (keypad transmit)
    {"\033OF", keys::grey_end},    // xterm (keypad transmit)
    {"\033[1~", keys::grey_home},  // tmux, linux
    {"\033[4~", keys::grey_end},   // tmux, linux
    {"\033[7~", keys::grey_home},  // rxvt
    {"\033[8~", keys::grey_end},   // rxvt
    {"\033[5~", keys::grey_pgup},  // all
    {"\033[6~", keys::grey_pgdn},  // all
    {"\033[2~", keys::ins},        // all
    {"\033[3~", keys::del},        // all
    {"\033[a", keys::shift_up},    // rxvt
    {"\033[b", keys::shift_down},  // rxvt
    {"\033[7$", keys::shift_home}, // rxvt
    {"\033[8$", keys::shift_end},  // rxvt
    {"\033[5$", keys::shift_pgup}, // rxvt
    {"\033[6$", keys::shift_pgdn}, // rxvt
    {"\033[3^", keys::ctrl_del},   // rxvt
    {"\033\033[A", keys::alt_up},   // rxvt, and terminals whose Meta sends Esc first
    {"\033\033[B", keys::alt_down}, // rxvt, and terminals whose Meta sends Esc first
    {"\033\033OA", keys::alt_up},   // rxvt (keypad transmit)
    {"\033\033OB", keys::alt_down}, // rxvt (keypad transmit)
    {"\033[E", 0x4C00},            // xterm; keypad 5 without Num Lock
    {"\033OE", 0x4C00},            // xterm (keypad transmit)
    {"\033[G", 0x4C00},            // linux

    // Numeric keypad in application mode.
    {"\033OM", keys::keypad_enter},  // xterm, tmux
    {"\033Oj", 0x372A},              // xterm, tmux; keypad *
    {"\033Ok", 0x4E2B},              // xterm, tmux; keypad +
    {"\033Om", 0x4A2D},              // xterm, tmux; keypad -
    {"\033On", keys::keypad_del},    // xterm, tmux; keypad .
    {"\033Oo", 0xE02F},              // xterm, tmux; keypad /
    {"\033Op", keys::keypad_ins},    // xterm, tmux; keypad 0
    {"\033Oq", 0x4F31},              // xterm, tmux; keypad 1
    {"\033Or", 0x5032},              // xterm, tmux; keypad 2
    {"\033Os", 0x5133},              // xterm, tmux; keypad 3
    {"\033Ot", 0x4B34},              // xterm, tmux; keypad 4
    {"\033Ou", 0x4C35},              // xterm, tmux; keypad 5
    {"\033Ov", 0x4D36},              // xterm, tmux; keypad 6
    {"\033Ow", 0x4737},              // xterm, tmux; keypad 7
    {"\033Ox", 0x4838},              // xterm, tmux; keypad 8
    {"\033Oy", 0x4939},              // xterm, tmux; keypad 9
};

// Keys with modifiers, in the xterm form that tmux sends as well: '_' stands for the modifier
// parameter, 1 + (1 for Shift, 2 for Alt, 4 for Ctrl). Where a key has several modifiers the
// BIOS knows only one code; Ctrl wins over Alt, Alt over Shift.
struct modified_key {
  std::string_view seq;
  uint16_t plain, shift, alt, ctrl;
};

constexpr modified_key modified_keys[] = {
    {"\033[1;_A", keys::grey_up, keys::shift_up, 0x9800, 0x8DE0},
    {"\033[1;_B", keys::grey_down, keys::shift_down, 0xA000, 0x91E0},
    {"\033[1;_C", keys::grey_right, keys::grey_right, 0x9D00, 0x74E0},
    {"\033[1;_D", keys::grey_left, keys::grey_left, 0x9B00, 0x73E0},
    {"\033[1;_H", keys::grey_home, keys::shift_home, 0x9700, 0x77E0},
    {"\033[1;_F", keys::grey_end, keys::shift_end, 0x9F00, 0x75E0},
    {"\033[1;_~", keys::grey_home, keys::shift_home, 0x9700, 0x77E0},
    {"\033[4;_~", keys::grey_end, keys::shift_end, 0x9F00, 0x75E0},
    {"\033[5;_~", keys::grey_pgup, keys::shift_pgup, 0x9900, 0x84E0},
    {"\033[6;_~", keys::grey_pgdn, keys::shift_pgdn, 0xA100, 0x76E0},
    {"\033[2;_~", keys::ins, keys::ins, 0xA200, 0x9200},
    {"\033[3;_~", keys::del, keys::del, 0xA300, 0x9300},
    {"\033[1;_P", keys::f1, 0x5400, 0x6800, 0x5E00},
    {"\033[1;_Q", keys::f2, 0x5500, 0x6900, 0x5F00},
    {"\033[1;_R", keys::f3, 0x5600, 0x6A00, 0x6000},
    {"\033[1;_S", keys::f4, 0x5700, 0x6B00, 0x6100},
    {"\033[15;_~", keys::f5, 0x5800, 0x6C00, 0x6200},
    {"\033[17;_~", keys::f6, 0x5900, 0x6D00, 0x6300},
    {"\033[18;_~", keys::f7, 0x5A00, 0x6E00, 0x6400},
    {"\033[19;_~", keys::f8, 0x5B00, 0x6F00, 0x6500},
    {"\033[20;_~", keys::f9, 0x5C00, 0x7000, 0x6600},
    {"\033[21;_~", keys::f10, 0x5D00, 0x7100, 0x6700},
    {"\033[23;_~", 0x8500, 0x8700, 0x8B00, 0x8900},
    {"\033[24;_~", 0x8600, 0x8800, 0x8C00, 0x8A00},
};

constexpr char esc = '\033';

decoded_key key(uint16_t code, size_t used) { return {decode_status::key, code, used, {}}; }
decoded_key ignored(size_t used) { return {decode_status::ignored, 0, used, {}}; }
const decoded_key need_more{decode_status::need_more, 0, 0, {}};

// How bytes relate to one table sequence.
enum class fit { none, prefix, whole };

// Pre: seq has no '_' (key_sequences).
fit match(std::string_view bytes, std::string_view seq) {
  if (bytes.size() < seq.size()) return seq.substr(0, bytes.size()) == bytes ? fit::prefix : fit::none;
  return bytes.substr(0, seq.size()) == seq ? fit::whole : fit::none;
}

// As match(), '_' taking one modifier digit '1'..'8', which is stored in mod.
fit match_modified(std::string_view bytes, std::string_view seq, int& mod) {
  size_t n = bytes.size() < seq.size() ? bytes.size() : seq.size();
  for (size_t i = 0; i < n; ++i) {
    if (seq[i] == '_') {
      if (bytes[i] < '1' || bytes[i] > '8') return fit::none;
      mod = bytes[i] - '0';
    } else if (bytes[i] != seq[i]) {
      return fit::none;
    }
  }
  return n < seq.size() ? fit::prefix : fit::whole;
}

uint16_t with_modifier(const modified_key& k, int mod) {
  int bits = mod - 1;  // 1 Shift, 2 Alt, 4 Ctrl
  if (bits & 4) return k.ctrl;
  if (bits & 2) return k.alt;
  if (bits & 1) return k.shift;
  return k.plain;
}

// The Alt key of a printable character, or 0 when it has none.
uint16_t alt_key(char c) {
  uint16_t k = ascii_key(c);
  if (!k) return 0;
  uint8_t scan = uint8_t(k >> 8);
  if (scan == 0x39) return k;                             // Alt-Space keeps its character
  if (scan >= 0x02 && scan <= 0x0D) return uint16_t((scan + 0x76) << 8);  // digit row, '-', '='
  return uint16_t(scan << 8);
}

// Pre: bytes[0] is a byte above 0x7F.
decoded_key decode_utf8(std::string_view bytes, bool more_may_follow) {
  uint8_t lead = uint8_t(bytes[0]);
  size_t n;
  char32_t u;
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2, u = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3, u = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4, u = lead & 0x07;
  } else {
    return ignored(1);
  }
  for (size_t i = 1; i < n; ++i) {
    if (i == bytes.size()) return more_may_follow ? need_more : ignored(i);
    uint8_t b = uint8_t(bytes[i]);
    if ((b & 0xC0) != 0x80) return ignored(i);
    u = u << 6 | (b & 0x3F);
  }
  uint8_t ch = unicode_to_cp437(u);
  return key(ch ? ch : keys::foreign_character, n);
}

// Pre: bytes[0] is Esc and no table sequence matched.
decoded_key decode_escape(std::string_view bytes, bool more_may_follow) {
  if (bytes.size() == 1) return more_may_follow ? need_more : key(keys::esc, 1);
  char second = bytes[1];
  if (second == '[') {
    // A control sequence: parameter bytes, intermediate bytes, one final byte.
    size_t i = 2;
    while (i < bytes.size() && bytes[i] >= 0x30 && bytes[i] <= 0x3F) ++i;
    while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x2F) ++i;
    if (i == bytes.size()) {
      if (more_may_follow) return need_more;
      return i == 2 ? key(alt_key('['), 2) : ignored(i);
    }
    if (bytes[i] >= 0x40 && bytes[i] <= 0x7E) return ignored(i + 1);
    return i == 2 ? key(alt_key('['), 2) : ignored(i);
  }
  if (second == 'O') {
    if (bytes.size() == 2) return more_may_follow ? need_more : key(alt_key('O'), 2);
    if (bytes[2] >= 0x40 && bytes[2] <= 0x7E) return ignored(3);
    return key(alt_key('O'), 2);
  }
  if (second >= 0x20 && second <= 0x7E) return key(alt_key(second), 2);
  // Esc then another control byte (another Esc, say): the Esc stands alone.
  return key(keys::esc, 1);
}

}  // namespace

namespace {
// Sequences the terminal's own description gives and the tables above lack.
std::vector<std::pair<std::string, uint16_t>> described_keys;
}  // namespace

void add_described_key(std::string_view seq, uint16_t code) {
  if (seq.size() < 2 || seq[0] != esc) return;
  const decoded_key known = decode_key(seq, false);
  if (known.status == decode_status::key && known.used == seq.size()) return;
  described_keys.emplace_back(std::string(seq), code);
}

decoded_key decode_key(std::string_view bytes, bool more_may_follow) {
  if (bytes.empty()) return need_more;
  if (bytes.starts_with(sgr_mouse_prefix)) return decode_mouse_report(bytes, more_may_follow);
  // The paste markers are no keys; an end marker without a begin falls to the unknown-sequence
  // rule below and is dropped.
  if (bytes.substr(0, paste_begin_marker.size()) == paste_begin_marker)
    return {decode_status::paste_begin, 0, paste_begin_marker.size()};

  // The longest whole sequence wins; a buffer that could still become a longer one waits.
  bool could_grow = false;
  decoded_key best = ignored(0);
  for (const key_sequence& k : key_sequences) {
    fit f = match(bytes, k.seq);
    if (f == fit::prefix) could_grow = true;
    if (f == fit::whole && k.seq.size() > best.used) best = key(k.code, k.seq.size());
  }
  for (const modified_key& k : modified_keys) {
    int mod = 1;
    fit f = match_modified(bytes, k.seq, mod);
    if (f == fit::prefix) could_grow = true;
    if (f == fit::whole && k.seq.size() > best.used) best = key(with_modifier(k, mod), k.seq.size());
  }
  for (const auto& [seq, code] : described_keys) {
    fit f = match(bytes, seq);
    if (f == fit::prefix) could_grow = true;
    if (f == fit::whole && seq.size() > best.used) best = key(code, seq.size());
  }
  if (could_grow && more_may_follow) return need_more;
  if (best.used) return best;

  uint8_t first = uint8_t(bytes[0]);
  if (first == uint8_t(esc)) return decode_escape(bytes, more_may_follow);
  if (first >= 0x20 && first <= 0x7E) {
    uint16_t k = ascii_key(char(first));
    return k ? key(k, 1) : ignored(1);
  }
  if (first >= 0x80) return decode_utf8(bytes, more_may_follow);
  return ignored(1);
}
