// Text from outside (file names, a file's content, arguments) shown on a terminal or written to a
// log without its control characters acting: a name holding ESC ] 0 ; ... BEL must not retitle
// the terminal, nor a newline forge a line of the history.
#pragma once
#include <string>
#include <string_view>

// `text` with every control character written as a backslash and three octal digits ("\033"):
// the C0 controls and DEL, the C1 controls (as UTF-8, C2 80 to C2 9F, and as bare bytes 0x80 to
// 0x9F outside a UTF-8 character, which an 8-bit terminal takes as controls), and the backslash
// itself ("\134"), so that what is shown stands for one text only. Printable UTF-8 and other
// bytes stay as they are.
std::string visible(std::string_view text);
