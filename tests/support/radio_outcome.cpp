#include "radio_outcome.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "harness.h"
#include "model/channel.h"
#include "model/settings.h"
#include "platform/port.h"
#include "radio/bus.h"
#include "radio/fastwrite.h"
#include "sim/sim.h"

bool hand_power_only(const std::string& m) {
  return m.find("Switch") != std::string::npos || m.find("switch") != std::string::npos;
}

bool write_failure(const std::string& m) {
  for (const char* text : {"Information Block Write Failed", "DTMF Information Block Write Failed",
                           "Write Operation Failed; Channel ", "Backup Read Failed; Radio Not Changed",
                           "The Unit is Not Responding"})
    if (m.rfind(text, 0) == 0) return true;
  return false;
}

void take_table_from(const eeprom_image& source) {
  reset_radio_settings();
  new_channel_list();
  sim_radio r;
  r.chip.memory = source;
  set_port_backend(&r);
  quiet_progress p;
  kept_messages m;
  read_radio(p, m);
  set_port_backend(nullptr);
}

radio_result run_command(command c, const eeprom_image& restore_image, panel_recorder& panels,
                         outcome& o, bool set_aside) {
  quiet_progress p;
  kept_messages m;
  radio_result r = radio_result::done;
  compatible_write = c == command::write_compatible;
  switch (c) {
    case command::read: r = read_radio(p, m); break;
    case command::write_fast:
    case command::write_compatible: r = write_radio(p, m, "random.rmp"); break;
    case command::info: r = radio_information(p, m, [] {}); break;
    case command::backup: r = backup_radio(o.taken, p, m); break;
    case command::restore: r = restore_radio(restore_image, p, m, "random.img"); break;
  }
  compatible_write = false;
  for (const std::string& line : m.lines)
    if (!set_aside || !hand_power_only(line)) o.messages.push_back(line);
  for (const std::string& e : panels.errors)
    if (!set_aside || !hand_power_only(e)) o.messages.push_back(e);
  panels.errors.clear();
  o.result = r;
  o.rows = channel_rows();
  o.settings = settings_text();
  return r;
}

outcome through_writer(command c, const eeprom_image& radio, const eeprom_image& table_from,
                       const eeprom_image& restore_image, panel_recorder& panels) {
  take_table_from(table_from);
  sim_radio r;
  r.chip.memory = radio;
  set_port_backend(&r);
  use_radio_bus(nullptr);
  outcome o;
  run_command(c, restore_image, panels, o);
  set_port_backend(nullptr);
  o.memory = r.chip.memory;
  return o;
}

bool failed_write_restores(const std::string& backup, const std::filesystem::path& backups,
                           const eeprom_image& radio, const eeprom_image& now,
                           panel_recorder& panels, const kept_messages& m) {
  std::vector<std::string> said = panels.errors;
  said.insert(said.end(), m.lines.begin(), m.lines.end());
  EXPECT_TRUE(std::any_of(said.begin(), said.end(), write_failure))
      << (said.empty() ? "nothing said" : said.back());
  panels.errors.clear();
  if (backup.empty()) {
    // No backup kept: the Write never began, and the radio holds what it held.
    EXPECT_EQ(now, radio);
    return false;
  }
  eeprom_image kept{};
  std::string error;
  const bool loaded = load_image_file((backups / backup).string(), kept, error) ||
                      load_image_file(backup, kept, error);
  EXPECT_TRUE(loaded) << error;
  if (!loaded) return false;
  EXPECT_EQ(kept, radio);
  sim_radio after;
  after.chip.memory = now;
  set_port_backend(&after);
  quiet_progress p;
  kept_messages rm;
  EXPECT_EQ(restore_radio(kept, p, rm, "back.img"), radio_result::done);
  set_port_backend(nullptr);
  EXPECT_EQ(after.chip.memory, radio);
  return now != radio;
}
