// The help page renderer: draws the lines of a chapter into rows 2 to 22 (at 80 x 25; the page
// grows with the screen's height), columns 1-78, acting on the text markup (attributes,
// characters by code, globals, links, tabs), and rebuilds the chain of links drawn.
#pragma once
#include <cstdint>
#include <string>

#include "platform/video.h"

// The viewer fills the screen above the key line: the frame, the chapter's title on row 1, the
// page, the buttons on the frame's last inside row, the scroll bar on its right side.
constexpr int help_first_row = 2;
constexpr int help_first_column = 1, help_last_column = 78;
inline int help_last_row() { return screen_rows - 3; }
inline int help_page_rows() { return help_last_row() - help_first_row + 1; }
inline int help_scroll_column() { return screen_cols - 1; }
// The two buttons under the page, which Esc and Backspace stand for.
constexpr int help_done_column = 24, help_back_column = 36;
inline int help_button_row() { return screen_rows - 2; }
constexpr const char* help_done_label = "Done|<ESC>|";
constexpr const char* help_back_label = "Back-track|<BackSpace>|";

// Draws the chapter's lines top, top + 1, ... from the help file at `path`, whose chapter text
// starts at `offset` and is `line_count` lines long.
void put_help(const char* path, int32_t offset, int line_count, int top);

// ---- the drawing steps, on the page being drawn -----------------------------------------------

int get_help_char();
void unget_help_char(int ch);
// Reads up to `terminator`, the line end or the end of the file into `buffer` (at most 255
// characters kept). 1 when the terminator was met and consumed; otherwise the line end stays
// to be read again and the result is 0.
int get_help_char_until(int terminator, std::string& buffer);
void put_help_char(int ch, uint8_t attribute);
void put_help_newline();
void put_help_tab();
void put_help_justified(const std::string& text, uint8_t attribute, int width, int pad_after,
                        int fill, uint8_t fill_attribute);
void put_help_global();
int hexval(int ch);
void put_help_attribute();
void put_help_link();
