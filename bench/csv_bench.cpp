// Time to read and to write CSV channel lists: a 200-row list, as the writer makes it, and lists
// of 1, 2 and 5 MB as repeater directories come (the same channels again and again, names
// quoted, every line mapped and reported). Reading should grow linearly with the file: the
// figure per megabyte stays flat. Writing only ever writes the table, 200 rows at most.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "files/chanfile.h"
#include "files/csv.h"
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

// A directory-style list of at least `bytes` bytes.
std::string big_list(size_t bytes) {
  std::string out =
      "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,DtcsPolarity,"
      "RxDtcsCode,CrossMode,Mode,TStep,Skip,Power,Comment\r\n";
  for (int line = 0; out.size() < bytes; ++line) {
    const int n = line % 230;  // 200-229 are out of range
    out += std::to_string(n) + ",\"Repeater, " + std::to_string(line) + "\",14" +
           std::to_string(4 + n % 2) + "." + std::to_string(100 + n % 100) +
           "000,-,0.600000,TSQL,88.5,100.0,023,NN,023,Tone->Tone,FM,5.00,,,\"a \"\"quoted\"\" note\"\r\n";
  }
  return out;
}

}  // namespace

int main() {
  panel_recorder recorder;  // any message is recorded, never drawn
  set_panel_recorder(&recorder);
  fill_table();
  bool ok = true;

  const std::string small = csv_text(channel_list);
  const double write = microseconds_per(2000, [&] { ok = ok && csv_text(channel_list).size() == small.size(); });
  const double read = microseconds_per(2000, [&] { ok = ok && read_csv(small).imported == channel_count; });

  char dir_template[] = "/tmp/rmp-bench-XXXXXX";
  if (!mkdtemp(dir_template)) return 1;
  const std::string dir = dir_template;
  const std::string path = dir + "/LIST.csv";
  const double save = microseconds_per(200, [&] { ok = ok && save_bytes(path.c_str(), csv_text(channel_list)); });
  std::string back;
  const double load = microseconds_per(2000, [&] {
    ok = ok && fio_read_file(path.c_str(), back) && read_csv(back).imported == channel_count;
  });

  std::printf("200-row list: %zu bytes\n", small.size());
  std::printf("write (format)       %9.1f us\n", write);
  std::printf("write to disk        %9.1f us (flushed)\n", save);
  std::printf("read from memory     %9.1f us\n", read);
  std::printf("read from disk       %9.1f us\n", load);
  std::printf("large lists, read from memory:\n");
  std::string five;
  for (size_t mb : {1, 2, 5}) {
    const std::string list = big_list(mb << 20);
    const double us = microseconds_per(5, [&] { ok = ok && read_csv(list).error.empty(); });
    std::printf("  %zu MB (%7zu bytes)  %9.1f us   %7.1f us per MB\n", mb, list.size(), us,
                us / (double(list.size()) / double(1 << 20)));
    if (mb == 5) five = list;
  }
  // The writer never makes more than 200 lines; a list of 5 MB is written only as bytes taken
  // over, the way Save writes any file.
  const std::string big_path = dir + "/BIG.csv";
  const double big_save = microseconds_per(5, [&] { ok = ok && save_bytes(big_path.c_str(), five); });
  std::printf("5 MB list written to disk (flushed)  %9.1f us\n", big_save);
  std::filesystem::remove_all(dir);
  if (!ok || !recorder.errors.empty()) {
    std::printf("FAILED: a read or write did not succeed\n");
    return 1;
  }
  return 0;
}
