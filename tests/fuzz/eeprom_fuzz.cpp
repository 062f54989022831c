// Fuzz target: an EEPROM image, read the way the Read command reads a radio, into the settings
// and the channel table. Besides not crashing, what was read must write back to the same thing:
// a channel row encodes to a block that decodes to the same row, and the decoded settings encode
// and decode to themselves. And the whole trip must hold: unless the Read refused the image, the
// channel file saved from what it read opens to the same rows and settings and saves to the same
// bytes, and what a Write makes of them gives the radio back every field that carries meaning,
// with the values a file cannot hold fitted and named as the Read named them.
//
// The input is the image from address 0; a shorter input leaves the rest erased (0xFF).
//
// The bus runs untimed (no pauses, port accesses that take no time, no timing check): only the
// bytes matter here, the bus timing has tests of its own, and an image's Read is tens of thousands
// of port accesses.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "eeprom_meaning.h"
#include "files/chanfile.h"
#include "model/channel.h"
#include "model/settings.h"
#include "platform/clock.h"
#include "radio/dtmfcode.h"
#include "radio/eeprom.h"
#include "radio/link.h"
#include "radio/seqread.h"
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

std::string table_text() {
  std::string s;
  for (const char* row : channel_list) s += std::string(row) + "\n";
  return s;
}

// Save, Open and Write after a Read that took the image: `original` is what the radio held.
void check_round_trip(const eeprom_image& original, const read_adjustments& adjusted) {
  const std::string rows = table_text(), settings = settings_text();
  const std::string file = channel_file_text();
  reset_radio_settings();
  check(load_channel_bytes(file) == load_result::ok);
  commit_channel_settings();
  check(table_text() == rows);
  check(settings_text() == settings);
  check(channel_file_text() == file);

  // The Write's blocks, laid over the radio's image as the Write lays them.
  eeprom_image written = original;
  encode_info_settings();
  std::memcpy(&written[0], &info_block, sizeof info_block);
  encode_dtmf_settings();
  std::memcpy(&written[48], &dtmf_info_block, sizeof dtmf_info_block);
  for (int n = 0; n < max_channel; ++n) {
    uint8_t block[channel_block_size];
    check(encode_channel(channel_list[n], block) == 1);
    std::memcpy(&written[size_t(calc_addr(n))], block, sizeof block);
  }
  eeprom_image fitted = original;
  check(fit_image(fitted) == adjusted.names);
  check(meaning_differences(fitted, written).empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static panel_recorder panels;
  set_panel_recorder(&panels);
  panels.errors.clear();
  set_virtual_clock(true);
  set_bus_timing(no_pauses);

  sim_radio sim;
  sim.timed = false;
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
      bool refused = false;
      for (int n = 0; n < max_channel; ++n) {
        if (!read_channel_sequential(n)) {
          new_channel_list();
          refused = true;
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
      const read_adjustments adjusted = decode_read_settings();
      check(std::strlen(ani_memory) <= size_t(dial_string_length));
      const std::string first = settings_text();
      if (!refused) {
        eeprom_image original;
        std::memcpy(original.data(), sim.chip.memory.data(), original.size());
        check_round_trip(original, adjusted);
      }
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
