// Fuzz target: an EEPROM image, read the way the Read command reads a radio, into the settings
// and the channel table. Besides not crashing, what was read must write back to the same thing:
// a channel row encodes to a block that decodes to the same row, and the decoded settings encode
// and decode to themselves.
//
// The input is the image from address 0; a shorter input leaves the rest erased (0xFF).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/channel.h"
#include "model/settings.h"
#include "platform/clock.h"
#include "radio/dtmfcode.h"
#include "radio/eeprom.h"
#include "radio/link.h"
#include "sim/sim.h"
#include "stdpanel/panels.h"

namespace {

std::string settings_text() {
  std::string s;
  for (int v : {lcd_display, write_protect, ani_timing, c1wait, bptime, c1tran, dtmfcall, groupcall,
                aof, answer, bcl, bs, tot, transfer, monitor, ctcss, scan, beep, power})
    s += std::to_string(v) + ",";
  s += std::string(ani_memory) + "," + self_code + "," + middle_code + "," + env_code;
  for (const auto& m : auto_dialer_memory) s += std::string(",") + m;
  return s;
}

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static panel_recorder panels;
  set_panel_recorder(&panels);
  panels.errors.clear();
  set_virtual_clock(true);

  sim_radio sim;
  sim.chip.memory.fill(0xFF);
  std::memcpy(sim.chip.memory.data(), data, size < sim.chip.memory.size() ? size : sim.chip.memory.size());
  set_port_backend(&sim);
  printer_port = 1;
  reset_radio_settings();
  new_channel_list();

  if (set_port()) {
    init();
    xwr_on();
    if (parse_info_block()) {
      check(max_channel == 10 || max_channel == 40 || max_channel == 50 || max_channel == 200);
      for (int n = 0; n < max_channel; ++n) {
        if (!read_channel(n)) {
          new_channel_list();
          break;
        }
        check(std::strlen(channel_list[n]) == size_t(channel_row_length));
        if (is_blank_channel(channel_list[n])) continue;
        uint8_t block[channel_block_size];
        char again[channel_row_size];
        encode_channel(channel_list[n], block);
        check(decode_channel(block, n, again) == 1);
        check(std::strcmp(again, channel_list[n]) == 0);
      }
      decode_settings();
      check(std::strlen(ani_memory) <= size_t(dial_string_length));
      const std::string first = settings_text();
      encode_info_settings();
      encode_dtmf_settings();
      decode_settings();
      check(settings_text() == first);
    }
    xwr_off();
  }
  release_port();
  set_port_backend(nullptr);
  return 0;
}
