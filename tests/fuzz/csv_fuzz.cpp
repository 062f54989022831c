// Fuzz target for the CSV channel list reader. Whatever the bytes, the reader must not crash;
// a refused file must leave no rows and no report behind; an accepted one must give 200 rows of
// the row format, each blank or a row a channel file holds, with one report line per line left
// out or changed; and what it gives must survive the writer and the reader once more, unchanged
// and with nothing to report.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "files/chanfile.h"
#include "files/csv.h"
#include "model/channel.h"
#include "stdpanel/panels.h"

namespace {

void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "csv_fuzz: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static panel_recorder recorder;
  set_panel_recorder(&recorder);
  recorder.errors.clear();

  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  is_csv_header(bytes);
  const csv_import first = read_csv(bytes);
  if (!first.error.empty()) {
    check(first.rows.empty() && first.report.empty(), "a refused file left rows or a report");
    return 0;
  }
  check(first.rows.size() == size_t(channel_count), "not a whole table");
  for (const std::string& line : first.report) {
    check(!line.empty() && line.size() < 200, "a report line is empty or runs on");
    for (char c : line) check(c >= 0x20 && c < 0x7F, "a report line holds a control or non-ASCII byte");
  }

  // Every row is one the channel file holds: written and read as one, it comes back the same.
  new_channel_list();
  for (int i = 0; i < channel_count; ++i) {
    check(first.rows[size_t(i)].size() == channel_row_length, "row length");
    replace_channel(i, first.rows[size_t(i)].c_str());
  }
  const std::string file = channel_file_text();
  check(load_channel_bytes(file) == load_result::ok, "an imported row does not load from a channel file");
  for (int i = 0; i < channel_count; ++i)
    check(first.rows[size_t(i)] == channel_list[i], "a row changed through a channel file");
  check(recorder.errors.empty(), "a message was shown");

  // And through the CSV writer. An empty table is written as the header alone, which the reader
  // reports as a list without channels; anything else it reports is a fault.
  bool all_blank = true;
  for (const std::string& row : first.rows) all_blank = all_blank && is_blank_channel(row.c_str());
  const csv_import second = read_csv(csv_text(channel_list));
  const std::vector<std::string> expected_report =
      all_blank ? std::vector<std::string>{"no channels in the list"} : std::vector<std::string>{};
  check(second.error.empty() && second.report == expected_report,
        "the writer's CSV is not read cleanly");
  check(second.rows == first.rows, "a row changed through the CSV writer");
  return 0;
}
