// What the radio benchmarks share: the program brought up on the headless backend with the
// virtual clock, and a state directory of its own for the backups every Write keeps, so that a
// benchmark never writes into the user's.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "model/channel.h"
#include "model/settings.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/video.h"
#include "ui/tcua.h"
#include "ui/window.h"

struct bench_program {
  std::filesystem::path state =
      std::filesystem::temp_directory_path() / ("rmp-bench-" + std::to_string(::getpid()));
  headless_backend screen_keys;

  bench_program() {
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    set_screen_backend(&screen_keys);
    set_virtual_clock(true);
    set_speaker_bell(false);
    std::memset(video_buffer, 0, sizeof video_buffer);
    init_tcua(0, 0);
    exploding_boxes = 0;
  }
  ~bench_program() {
    set_screen_backend(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(state, ec);
  }
  bench_program(const bench_program&) = delete;
  bench_program& operator=(const bench_program&) = delete;
};

// The table the benchmarks of the bus's interfaces write: all 200 channels in use, the settings
// as they start.
inline void fill_radio_table() {
  reset_radio_settings();
  new_channel_list();
  for (int n = 0; n < channel_count; ++n) {
    char row[channel_row_size];
    merge_channel(row, n, "145.62", 3, "-00.60", 1, 2, n % tone_count + 1);
    replace_channel(n, row);
  }
}
