// What --verify compares: the table and the settings as the radio holds them against those of a
// file, one line per channel or setting that differs.
#pragma once
#include <string>
#include <utility>
#include <vector>

struct table_snapshot {
  std::vector<std::string> rows;  // every row of channel_list, channel 0 first
  // The settings as the channel file states them: label ("LCD Display") and value. Empty for a
  // list that carries no settings; they are then not compared.
  std::vector<std::pair<std::string, std::string>> settings;
};

// The live table, and the live settings when `with_settings`.
table_snapshot take_snapshot(bool with_settings);

// The table just read from the radio, and when `with_settings` the settings as the radio holds
// them: decoded anew from the information blocks, without the adjustments a Read makes so that
// a channel file can hold them. A timer past 450 s shows as its seconds ("480sec"), a code digit
// above 9 as a hex digit ("1A3"), a dial string counting more digits than it keeps with its
// count ("123 (30 digits)"), so each differs from any file. The live settings become the
// radio's own values.
// Pre: a Read has just filled the table and the information blocks.
table_snapshot take_radio_snapshot(bool with_settings);

// A row's channel in words: "145.6250 -00.6000 Tone 100.0", "145.6250 -00.6000 None", or
// "not in use" for a blank row.
std::string channel_words(const std::string& row);

// "channel 005: radio ..., file ..." for each row that differs, in channel order, then
// "setting LCD Display: radio ..., file ..." for each setting (when both carry settings).
std::vector<std::string> differences(const table_snapshot& radio, const table_snapshot& file);
