// BIOS key codes the program acts on: scan code in the high byte, character in the low byte.
// Grey cursor-block keys may carry 0xE0 in the low byte; every widget accepts both forms.
#pragma once
#include <cstdint>

namespace keys {
constexpr uint16_t enter = 0x1C0D, keypad_enter = 0xE00D, esc = 0x011B, tab = 0x0F09,
                   shift_tab = 0x0F00, space = 0x3920, backspace = 0x0E08, ctrl_backspace = 0x0E7F;
constexpr uint16_t f1 = 0x3B00, f2 = 0x3C00, f3 = 0x3D00, f4 = 0x3E00, f5 = 0x3F00, f6 = 0x4000,
                   f7 = 0x4100, f8 = 0x4200, f9 = 0x4300, f10 = 0x4400;
constexpr uint16_t up = 0x4800, down = 0x5000, left = 0x4B00, right = 0x4D00, home = 0x4700,
                   end = 0x4F00, pgup = 0x4900, pgdn = 0x5100;
constexpr uint16_t grey_up = 0x48E0, grey_down = 0x50E0, grey_left = 0x4BE0, grey_right = 0x4DE0,
                   grey_home = 0x47E0, grey_end = 0x4FE0, grey_pgup = 0x49E0, grey_pgdn = 0x51E0;
constexpr uint16_t ins = 0x5200, keypad_ins = 0x5230, del = 0x5300, keypad_del = 0x532E,
                   grey_ins = 0x52E0, grey_del = 0x53E0;
// Shift with a cursor-block key. The BIOS gives such a key as the plain key and reports Shift
// only in its shift flags; these carry the key's scan code with character 0x01, and the UI
// library's key reader hands them on as the plain grey key with Shift noted (unshifted_key).
constexpr uint16_t shift_up = 0x4801, shift_down = 0x5001, shift_home = 0x4701,
                   shift_end = 0x4F01, shift_pgup = 0x4901, shift_pgdn = 0x5101;
// Ctrl and Alt keys the main window edits with.
constexpr uint16_t ctrl_c = 0x2E03, ctrl_v = 0x2F16, ctrl_x = 0x2D18, ctrl_y = 0x1519,
                   ctrl_z = 0x2C1A, ctrl_del = 0x9300, alt_up = 0x9800, alt_down = 0xA000;
// Not a key: a mouse event is waiting, read it with platform_mouse_event() (platform/mouse.h).
// No keyboard sends scan code 0xFD, so code that knows only keys ignores it; the UI library uses
// the other codes with that scan code for what a mouse event stands for inside one widget.
constexpr uint16_t mouse = 0xFD00;
// Alt-letters: the letter key's scan code with character 0.
constexpr uint16_t alt_a = 0x1E00, alt_b = 0x3000, alt_c = 0x2E00, alt_d = 0x2000, alt_e = 0x1200,
                   alt_f = 0x2100, alt_g = 0x2200, alt_h = 0x2300, alt_i = 0x1700, alt_j = 0x2400,
                   alt_k = 0x2500, alt_l = 0x2600, alt_m = 0x3200, alt_n = 0x3100, alt_o = 0x1800,
                   alt_p = 0x1900, alt_q = 0x1000, alt_r = 0x1300, alt_s = 0x1F00, alt_t = 0x1400,
                   alt_u = 0x1600, alt_v = 0x2F00, alt_w = 0x1100, alt_x = 0x2D00, alt_y = 0x1500,
                   alt_z = 0x2C00;
// Alt-digits 1..9, 0 (BIOS codes 0x78..0x81 in the high byte).
constexpr uint16_t alt_1 = 0x7800, alt_2 = 0x7900, alt_3 = 0x7A00, alt_4 = 0x7B00, alt_5 = 0x7C00,
                   alt_6 = 0x7D00, alt_7 = 0x7E00, alt_8 = 0x7F00, alt_9 = 0x8000, alt_0 = 0x8100;
// A character typed that code page 437 has no glyph for (no BIOS key gives this code).
constexpr uint16_t foreign_character = 0xFF00;
// Not a key: text was pasted (the terminal's bracketed paste); platform_take_paste() has it. No
// BIOS key uses scan code 0xFE.
constexpr uint16_t paste = 0xFE00;
// Not a key: the terminal's size changed; the screen may be laid out anew (platform/video.h).
constexpr uint16_t resize = 0xFC00;
// The codes that are no keys stand for different things, so none may be another.
static_assert(mouse != foreign_character && mouse != paste && paste != foreign_character);
static_assert(resize != mouse && resize != paste && resize != foreign_character);
}  // namespace keys

// The BIOS code of a plain ASCII character typed on a US keyboard (letter, digit, punctuation,
// space); 0 for a character no key produces.
uint16_t ascii_key(char c);
// The plain grey key of a shifted cursor-block key (shift_up gives grey_up); 0 for any other key.
uint16_t unshifted_key(uint16_t code);
