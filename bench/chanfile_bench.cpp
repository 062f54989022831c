// Time per load and per save of a full channel file (35 header lines and 200 channel rows). A
// load reads, checks and rebuilds every row and stages every setting; a save formats the file and
// replaces it safely. Both should stay well under a millisecond apart from the flush to disk,
// which save_it pays once per save and which is shown on its own.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "files/chanfile.h"
#include "model/channel.h"
#include "stdpanel/panels.h"

namespace {

double microseconds_per(int count, const std::function<void()>& op) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) op();
  const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
  return took.count() / count;
}

void fill_table() {
  new_channel_list();
  for (int n = 0; n < channel_count; ++n) {
    char frequency[9], row[channel_row_size];
    std::snprintf(frequency, sizeof frequency, "14%d.%02d00", 4 + n % 2, n % 100);
    merge_channel(row, n, frequency, 1, "-00.6000", 1, 1 + n % 3, 1 + n % tone_count);
    replace_channel(n, row);
  }
}

}  // namespace

int main() {
  panel_recorder recorder;  // any message is recorded, never drawn
  set_panel_recorder(&recorder);
  fill_table();
  const std::string file = channel_file_text();

  char dir_template[] = "/tmp/rmp-bench-XXXXXX";
  if (!mkdtemp(dir_template)) return 1;
  const std::string dir = dir_template;
  const std::string path = dir + "/FULL.RMP";
  if (!save_it(path.c_str())) return 1;

  bool ok = true;
  const int loads = 2000, saves = 200;
  const double parse = microseconds_per(loads, [&] {
    ok = ok && load_channel_bytes(file) == load_result::ok;
    commit_channel_settings();
  });
  const double load = microseconds_per(loads, [&] {
    ok = ok && load_channel_file(path.c_str()) == load_result::ok;
    commit_channel_settings();
  });
  const double format = microseconds_per(loads, [&] { ok = ok && channel_file_text().size() > 0; });
  const double save = microseconds_per(saves, [&] { ok = ok && save_it(path.c_str()); });

  std::printf("channel file: %zu bytes, %d rows\n", file.size(), channel_count);
  std::printf("load from memory   %8.1f us per load\n", parse);
  std::printf("load from disk     %8.1f us per load\n", load);
  std::printf("format for saving  %8.1f us per save\n", format);
  std::printf("save_it (flushed)  %8.1f us per save\n", save);
  std::filesystem::remove_all(dir);
  if (!ok || !recorder.errors.empty()) {
    std::printf("FAILED: a load or save did not succeed\n");
    return 1;
  }
  return 0;
}
