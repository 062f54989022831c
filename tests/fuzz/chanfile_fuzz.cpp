// Fuzz target for the channel file reader. Whatever the bytes, the reader must not crash, must
// show at most one fault (after a validator's own message where one refused a value), must leave
// the live settings untouched and the table empty when it fails, and when it succeeds must give
// a table and settings that the writer writes and the reader reads back unchanged.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "files/chanfile.h"
#include "model/channel.h"
#include "stdpanel/panels.h"

namespace {

void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "chanfile_fuzz: %s\n", what);
    std::abort();
  }
}

bool table_is_blank() {
  for (int i = 0; i < channel_count; ++i) {
    char blank[channel_row_size];
    make_blank_channel(blank, i);
    if (std::memcmp(channel_list[i], blank, channel_row_size) != 0) return false;
  }
  return true;
}

// Live settings that differ from the values at load, so a stray commit shows.
void known_settings() {
  reset_radio_settings();
  lcd_display = 2;
  ani_timing = 2;
  std::strcpy(ani_memory, "C0");
  tot = 9;
  std::strcpy(auto_dialer_memory[4], "#*#");
  std::strcpy(env_code, "314");
  power = 2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static panel_recorder recorder;
  set_panel_recorder(&recorder);
  recorder.errors.clear();

  known_settings();
  new_channel_list();
  const std::string before = channel_file_text();  // settings only: the table is empty

  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const load_result result = load_channel_bytes(bytes);

  if (result != load_result::ok) {
    check(result == load_result::bad_file, "a load from memory cannot fail to read");
    check(recorder.errors.size() == 1 || recorder.errors.size() == 2, "one fault shown");
    check(table_is_blank(), "a failed load leaves rows behind");
    check(channel_file_text() == before, "a failed load changed the settings");
    return 0;
  }

  check(recorder.errors.empty(), "a good file showed a message");
  for (const char* row : channel_list) check(std::strlen(row) == channel_row_length, "row length");
  commit_channel_settings();

  // What was read must survive the writer and the reader once more, unchanged.
  char* rows[channel_count];
  for (int i = 0; i < channel_count; ++i) rows[i] = strdup(channel_list[i]);
  const std::string written = channel_file_text();
  check(load_channel_bytes(written) == load_result::ok, "the writer's file does not load");
  commit_channel_settings();
  check(channel_file_text() == written, "the writer's file loads differently");
  for (int i = 0; i < channel_count; ++i) {
    // A blank row keeps its canonical text; others are rebuilt the same.
    check(std::strcmp(rows[i], channel_list[i]) == 0, "a row changed on the round trip");
    std::free(rows[i]);
  }
  return 0;
}
