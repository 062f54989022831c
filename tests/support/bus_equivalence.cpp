#include "bus_equivalence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "model/channel.h"
#include "model/settings.h"
#include "platform/clock.h"
#include "platform/port.h"
#include "radio/bus.h"
#include "radio/fastwrite.h"
#include "sim/sim.h"

namespace {
struct quiet_progress : progress_sink {
  void phase(radio_phase) override {}
  void done(int, int) override {}
};
struct kept_messages : message_sink {
  std::vector<std::string> lines;
  void message(const char* text) override { lines.emplace_back(text); }
  void capacity_exceeded(int channel, int capacity) override {
    lines.push_back("capacity " + std::to_string(channel) + " " + std::to_string(capacity));
  }
};
}  // namespace

bool hand_power_message(const std::string& m) {
  return m.find("Switch") != std::string::npos || m.find("switch") != std::string::npos;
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

void run_radio_command(radio_command c, const eeprom_image& restore_image, panel_recorder& panels,
                       command_outcome& o) {
  quiet_progress p;
  kept_messages m;
  radio_result r = radio_result::done;
  compatible_write = c == radio_command::write_compatible;
  switch (c) {
    case radio_command::read: r = read_radio(p, m); break;
    case radio_command::write_fast:
    case radio_command::write_compatible: r = write_radio(p, m, "random.rmp"); break;
    case radio_command::info: r = radio_information(p, m, [] {}); break;
    case radio_command::backup: r = backup_radio(o.taken, p, m); break;
    case radio_command::restore: r = restore_radio(restore_image, p, m, "random.img"); break;
  }
  compatible_write = false;
  for (const std::string& line : m.lines)
    if (!hand_power_message(line)) o.messages.push_back(line);
  for (const std::string& e : panels.errors)
    if (!hand_power_message(e)) o.messages.push_back(e);
  panels.errors.clear();
  o.result = r;
  o.rows = channel_rows();
  o.settings = settings_text();
}

command_outcome through_writer(radio_command c, const eeprom_image& radio,
                               const eeprom_image& table_from, const eeprom_image& restore_image,
                               panel_recorder& panels) {
  take_table_from(table_from);
  sim_radio r;
  r.chip.memory = radio;
  set_port_backend(&r);
  use_radio_bus(nullptr);
  command_outcome o;
  run_radio_command(c, restore_image, panels, o);
  set_port_backend(nullptr);
  o.memory = r.chip.memory;
  return o;
}

kept_write write_keeping_backup(bool compatible, panel_recorder& panels) {
  quiet_progress p;
  kept_messages m;
  kept_write w;
  compatible_write = compatible;
  w.result = write_radio(p, m, "fault.rmp", &w.backup);
  compatible_write = false;
  w.said = panels.errors;
  w.said.insert(w.said.end(), m.lines.begin(), m.lines.end());
  panels.errors.clear();
  return w;
}

eeprom_image full_table_image(image_maker& maker) {
  eeprom_image full = sim_radio::empty_image();
  for (int n = 0; n < 200; ++n) {
    const block b = maker.valid_channel();
    std::memcpy(&full[size_t(176 + 8 * n)], b.data(), 8);
  }
  return full;
}

bool write_failure_message(const std::string& m) {
  for (const char* text : {"Information Block Write Failed", "DTMF Information Block Write Failed",
                           "Write Operation Failed; Channel ", "Backup Read Failed; Radio Not Changed",
                           "The Unit is Not Responding"})
    if (m.rfind(text, 0) == 0) return true;
  return false;
}

void expect_backup_restores(const temp_state_home& state, const std::string& backup,
                            const eeprom_image& radio, const eeprom_image& now) {
  eeprom_image kept{};
  std::string error;
  ASSERT_TRUE(load_image_file((state.backups() / backup).string(), kept, error) ||
              load_image_file(backup, kept, error))
      << error;
  EXPECT_EQ(kept, radio);
  sim_radio after;
  after.chip.memory = now;
  set_port_backend(&after);
  quiet_progress p;
  kept_messages m;
  EXPECT_EQ(restore_radio(kept, p, m, "back.img"), radio_result::done);
  set_port_backend(nullptr);
  EXPECT_EQ(after.chip.memory, radio);
}

void bus_against_writer::SetUp() {
  set_panel_recorder(&panels);
  set_virtual_clock(true);
  reset_radio_settings();
  new_channel_list();
}

void bus_against_writer::TearDown() {
  use_radio_bus(nullptr);
  set_port_backend(nullptr);
  set_virtual_clock(false);
  set_panel_recorder(nullptr);
  compatible_write = false;
  reset_radio_settings();
  new_channel_list();
}

command_outcome bus_against_writer::through(eeprom_bus& bus, radio_command c,
                                            const eeprom_image& table_from,
                                            const eeprom_image& restore_image) {
  take_table_from(table_from);
  use_radio_bus(&bus);
  command_outcome o;
  run_radio_command(c, restore_image, panels, o);
  use_radio_bus(nullptr);
  return o;
}

void bus_against_writer::expect_same_as_writer(unsigned seed, const other_side& other) {
  image_maker maker(seed);
  int changed = 0, refused = 0;
  for (int i = 0; i < 15; ++i) {
    const eeprom_image radio = maker.make();
    const eeprom_image table_from = maker.make();
    const eeprom_image restore_image = maker.make();
    for (radio_command c : all_radio_commands) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", radio " + std::to_string(i) +
                   ", command " + std::to_string(int(c)));
      const command_outcome writer = through_writer(c, radio, table_from, restore_image, panels);
      const command_outcome o = other(c, i, radio, table_from, restore_image);
      ASSERT_EQ(o.memory, writer.memory);
      ASSERT_EQ(o.messages, writer.messages);
      ASSERT_EQ(o.result, writer.result);
      ASSERT_EQ(o.rows, writer.rows);
      ASSERT_EQ(o.settings, writer.settings);
      ASSERT_EQ(o.taken, writer.taken);
      if (writer.memory != radio) ++changed;
      if (writer.result != radio_result::done) ++refused;
    }
  }
  EXPECT_GT(changed, 5);
  EXPECT_GT(refused, 0);
}

bool bus_against_writer::expect_struck_write(bool compatible, const char* says,
                                             const eeprom_image& radio,
                                             const std::function<eeprom_image()>& now,
                                             const std::function<void()>& done) {
  const kept_write w = write_keeping_backup(compatible, panels);
  use_radio_bus(nullptr);
  done();
  const eeprom_image after = now();
  EXPECT_NE(w.result, radio_result::done);
  if (w.said.empty()) {
    ADD_FAILURE() << "nothing was said";
    return false;
  }
  // The interface's own word comes first, then the command's.
  if (*says) {
    EXPECT_EQ(w.said.front(), says);
  }
  EXPECT_TRUE(std::any_of(w.said.begin(), w.said.end(), write_failure_message)) << w.said.back();
  if (w.backup.empty()) {
    EXPECT_EQ(after, radio);  // the Write never began
    return false;
  }
  expect_backup_restores(state, w.backup, radio, after);
  return after != radio;
}
