// Mouse reports from the terminal, in the SGR form the terminal is asked for:
//   Esc [ < Cb ; Cx ; Cy M    a press (or a wheel step, or a drag)
//   Esc [ < Cb ; Cx ; Cy m    a release
// Cb holds the button (0 left, 1 middle, 2 right; 64 and 65 the wheel, 32 added for motion) and the
// modifiers (4 Shift, 8 Alt, 16 Ctrl); Cx and Cy are the 1-based column and row, with no limit.
#pragma once
#include <string_view>

#include "platform/keydecode.h"

// The prefix every report starts with.
constexpr std::string_view sgr_mouse_prefix = "\033[<";

// Decodes the report at the start of bytes into a key keys::mouse with its event. A report that
// has not fully arrived answers need_more while more_may_follow, else it is dropped; a malformed
// report, or one for a button the program has no use for, is dropped whole (ignored).
// Pre: bytes starts with sgr_mouse_prefix.
decoded_key decode_mouse_report(std::string_view bytes, bool more_may_follow);
