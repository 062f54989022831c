// The radio commands run against one interface of the bus and what they left behind, so that
// two interfaces can be compared command by command: the EEPROM bytes, the table, the settings,
// the messages and the result.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "radio/backup.h"
#include "radio/commands.h"
#include "radio/progress.h"
#include "stdpanel/panels.h"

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

enum class command { read, write_fast, write_compatible, info, backup, restore };
constexpr command all_commands[] = {command::read,   command::write_fast, command::write_compatible,
                                    command::info,   command::backup,     command::restore};

struct outcome {
  radio_result result = radio_result::done;
  eeprom_image memory{};
  std::vector<std::string> messages;
  std::vector<std::string> rows;
  std::string settings;
  eeprom_image taken{};  // what a backup read
  bool operator==(const outcome&) const = default;
};

// The messages only an interface that cannot switch the radio gives.
bool hand_power_only(const std::string& m);
// What a Write that did not get through may end with.
bool write_failure(const std::string& m);

// The table and settings a Read of `source` through the simulated writer leaves.
void take_table_from(const eeprom_image& source);
// Runs `c` on the interface radio_bus() gives; the messages (without the hand-power ones unless
// `set_aside` is false, and with the panels' errors, which are then cleared), the result, the
// table and the settings go into `o`.
radio_result run_command(command c, const eeprom_image& restore_image, panel_recorder& panels,
                         outcome& o, bool set_aside = true);
// `c` through the simulated writer on a radio holding `radio`, with the table of `table_from`.
outcome through_writer(command c, const eeprom_image& radio, const eeprom_image& table_from,
                       const eeprom_image& restore_image, panel_recorder& panels);

// After a Write that failed on a radio that held `radio` and now holds `now`: what was said
// (the panels' errors, then the command's lines) ends the Write as a failure; the backup it kept
// (a name in `backups`, or a path; none when it never began, and then the radio must be
// unchanged) holds `radio` and, restored through the writer, gives it back byte for byte. The
// panels' errors are cleared. true when the Write had changed the radio.
bool failed_write_restores(const std::string& backup, const std::filesystem::path& backups,
                           const eeprom_image& radio, const eeprom_image& now,
                           panel_recorder& panels, const kept_messages& m);
