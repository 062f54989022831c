// The import report: after a list was brought in from another format, the lines of the file
// that were left out or changed, in a panel the user scrolls through and closes.
#pragma once
#include <string>
#include <vector>

// Shows `lines` under a summary of how many lines were imported; Enter or Esc (or the OK
// button) closes it, F1 shows its help.
void import_report_panel(int imported, const std::vector<std::string>& lines);
