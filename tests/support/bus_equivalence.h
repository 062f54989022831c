// The radio commands through another interface of the bus (a kernel adapter, a USB programmer)
// against the same commands through the simulated writer on the printer port: what each command
// leaves behind, taken the same way for both, so that a test compares the two outcomes whole.
// Also what the Write's fault tests share: a table that fills the radio, the words a Write that
// did not get through may end with, and the check that its backup gives the radio back.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "harness.h"

#include "radio/backup.h"
#include "radio/bus.h"
#include "radio/commands.h"
#include "random_radio.h"
#include "stdpanel/panels.h"
#include "temp_dir.h"

enum class radio_command { read, write_fast, write_compatible, info, backup, restore };
constexpr radio_command all_radio_commands[] = {
    radio_command::read, radio_command::write_fast, radio_command::write_compatible,
    radio_command::info, radio_command::backup,     radio_command::restore};

// What a command left behind.
struct command_outcome {
  radio_result result = radio_result::done;
  eeprom_image memory{};
  std::vector<std::string> messages;
  std::vector<std::string> rows;
  std::string settings;
  eeprom_image taken{};  // what a backup read
  bool operator==(const command_outcome&) const = default;
};

// The messages only an interface that cannot switch the radio gives.
bool hand_power_message(const std::string& m);

// The table and settings a Read of `source` leaves, through the writer.
void take_table_from(const eeprom_image& source);

// Runs `c` on the interface in use; fills in all but the memory. The messages shown (panels
// recorded in `panels`, which is emptied) and sent, without the hand-power ones.
void run_radio_command(radio_command c, const eeprom_image& restore_image, panel_recorder& panels,
                       command_outcome& o);

// `c` through the simulated writer, on a radio holding `radio` and a table read from
// `table_from`.
command_outcome through_writer(radio_command c, const eeprom_image& radio,
                               const eeprom_image& table_from, const eeprom_image& restore_image,
                               panel_recorder& panels);

// A radio image holding 200 valid channels, so that a Write of its table into an empty radio
// has every block to write.
eeprom_image full_table_image(image_maker& maker);

// A Write of the table on the interface in use, keeping a backup first.
struct kept_write {
  radio_result result = radio_result::done;
  std::vector<std::string> said;  // the panels shown (emptied from `panels`), then the lines sent
  std::string backup;             // the backup's name; empty when none was kept
};
kept_write write_keeping_backup(bool compatible, panel_recorder& panels);

// Whether a message is one a Write that did not get through ends with.
bool write_failure_message(const std::string& m);

// After a Write that kept the backup `backup` (a name in the state directory, or a path) of a
// radio that held `radio` and now holds `now`: the backup holds `radio`, and restoring it through
// the writer gives the radio back byte for byte.
void expect_backup_restores(const temp_state_home& state, const std::string& backup,
                            const eeprom_image& radio, const eeprom_image& now);

// A fault armed on the double of an interface's device at a point chosen between first and last
// (a transfer, or a byte the chip receives), and what the interface says first when it strikes
// (empty: nothing of its own).
template <class device>
struct write_fault {
  const char* name;
  void (*arm)(device& d, long at);
  long first, last;
  const char* says;
};

// A test of another interface against the writer: the headless screen, the virtual clock, the
// panels recorded, a state directory of its own, and a fresh table and settings; each side's
// backend taken away again after.
struct bus_against_writer : ::testing::Test {
  headless_session session;
  panel_recorder panels;
  temp_state_home state;

  void SetUp() override;
  void TearDown() override;

  // `c` on `bus`, chosen for this command only, with a table read from `table_from`; the
  // caller puts the radio behind the bus first and fills in the memory after.
  command_outcome through(eeprom_bus& bus, radio_command c, const eeprom_image& table_from,
                          const eeprom_image& restore_image);

  // For 15 random radios from `seed`, each with a table read from another random radio and a
  // third image for a restore, every command through `other` (given the radio's index, for
  // varying a setting) leaves what it leaves through the writer. Both outcomes of a command, a
  // radio changed and a command refused, must be common.
  using other_side = std::function<command_outcome(radio_command c, int index,
                                                   const eeprom_image& radio,
                                                   const eeprom_image& table_from,
                                                   const eeprom_image& restore_image)>;
  void expect_same_as_writer(unsigned seed, const other_side& other);

  // A Write of the table on the interface in use, struck by a fault, into a radio that held
  // `radio`: it does not get through, `says` (unless empty) is said first and the words a failed
  // Write ends with after it; with no backup kept the radio holds what it held, else the backup
  // restores it through the writer byte for byte. `now` gives what the radio holds once the Write
  // is over; `done` runs then, before the checks (to take the interface's device away). true
  // when the Write had changed the radio.
  bool expect_struck_write(bool compatible, const char* says, const eeprom_image& radio,
                           const std::function<eeprom_image()>& now,
                           const std::function<void()>& done);
};
