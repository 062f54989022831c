// The keyboard loop of one help page, the search prompt and the search highlight.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "ui/tcua.h"

// Where a page leads: a link target, or the path of a help file chosen by name, whose table of
// contents is shown. A chosen path is never read as link syntax, so "^" and "%" in it are
// ordinary characters of the name.
struct help_step {
  std::string link;
  bool chosen_file = false;
};

// Draws the page and runs its keys. `top`, `link_y`, `link_x` are the scroll position and the
// selected link, kept across visits; `key` receives the key that ended the page. Returns the
// target to follow, or none for Esc and Backspace.
std::optional<help_step> dialog_help(const char* path, int32_t offset, int line_count, int& top,
                                       int& link_y, int& link_x, int found_line,
                                       const char* search, key_code& key);

// The search prompt; `text` holds the starting text and receives the confirmed one.
key_code hsearch_panel(std::string& text);

// Marks the first occurrence of `text` on help page row `row`, letter case ignored.
void highlight_search_text(int row, const char* text);
