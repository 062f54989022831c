// The import report: after a list was brought in from another format, the lines of the file
// that were left out or changed, in a panel the user scrolls through and closes.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// Shows `lines` under a summary of how many lines were imported; Enter or Esc (or the OK
// button) closes it, F1 shows its help.
// The panel is 78 columns wide at 80 x 25 and grows on a wider screen to the longest line; a line
// still wider than the list wraps onto rows of its own, indented.
void import_report_panel(int imported, const std::vector<std::string>& lines);

// The report's lines as the list's rows of `width` columns: each line broken at its last blank
// that fits (within a word longer than a row, at the edge), its continuation rows indented by
// two columns.
std::vector<std::string> wrapped_report(const std::vector<std::string>& lines, size_t width);
