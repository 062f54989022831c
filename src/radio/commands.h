// The radio commands: Read, Write and Information of the Radio menu, and the cores under them
// that the command line runs too. A core reports through a progress sink and a message sink and
// never draws; the menu commands give it their dialog and the error panels.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "radio/backup.h"
#include "radio/dtmfcode.h"
#include "radio/sinks.h"

void read_all();
void write_all();
// The same, with `file` naming what is written, for the history.
void write_all_named(const char* file);
void information();
// The messages of the menu commands that were not shown because the program was told to end
// while the command ran, oldest first; taken, so a second call gives none. The program says
// them once the terminal is given back.
std::vector<std::string> take_unshown_messages();
// 1 after showing the capacity warning when the table uses a channel past max_channel, else 0.
int range_error();
// The first non-blank row past max_channel, or -1 when the table fits the radio.
int first_channel_past_capacity();
// What the command line says of a table that uses `channel` on a radio of `capacity` channels.
std::string capacity_exceeded_text(int channel, int capacity);
// The full-screen capacity warning; returns after any key.
void capacity_warning();

// How a core ended.
enum class radio_result {
  done,         // everything it had to do is done
  no_radio,     // the port could not be used or the radio did not answer, or a Read or
                // Information was stopped before it read the radio; nothing changed
  failed,       // the radio answered, then the command stopped at a fault (after its message)
  interrupted,  // stopped because the progress sink asked it to (after its message)
};

// Reads the radio into channel_list and the settings. The table is emptied first, and again when
// a channel cannot be read or the read is stopped; the settings are taken from the radio whenever
// it answered. is_saved and the screen are the caller's.
// Settings a channel file could not hold are brought into its range; `adjusted`, when given,
// says which.
radio_result read_radio(progress_sink& progress, message_sink& messages,
                        read_adjustments* adjusted = nullptr);
// Writes channel_list and the settings into the radio: the information block read, the capacity
// checked, the whole EEPROM kept as a backup, the blocks and channels written and verified, the
// radio restarted. The fast way reads the whole EEPROM first and takes the information block
// from it, so that the radio is read once. The history gets a line once the backup is kept
// ("started") and one at the end. Stopped, the radio is left switched off. `backup`, when given,
// gets the backup's file name (empty when none was kept); `said` what the history says of the
// result: "done", or the first cause the write ended on.
radio_result write_radio(progress_sink& progress, message_sink& messages, const char* file,
                         std::string* backup = nullptr, std::string* said = nullptr);
// Brings the radio up and reads its information block; while the radio is up `show` is called
// (max_channel, info_block and dtmf_info_block hold the radio's).
radio_result radio_information(progress_sink& progress, message_sink& messages,
                               const std::function<void()>& show);
// Reads the whole EEPROM into `image`.
radio_result backup_radio(eeprom_image& image, progress_sink& progress, message_sink& messages);
// Writes back the bytes of `image` that differ from the radio's, each verified, after keeping the
// radio's own as a backup; then restarts the radio. The fast way writes each page holding such a
// byte whole and reads it back, as the Fast Write does; with compatible_write each byte is
// written on its own. The image is the caller's to check. `file`
// names it for the history; `backup` and `said` as for write_radio.
radio_result restore_radio(const eeprom_image& image, progress_sink& progress,
                           message_sink& messages, const char* file,
                           std::string* backup = nullptr, std::string* said = nullptr);
