// What --verify reports: a channel in words, and one line per channel or setting that differs
// between the radio and the file.
#include "app/verify.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/channel.h"

namespace {

// A row as the table holds it, from its columns.
std::string row(int n, const char* frequency, const char* offset, const char* mode,
                const char* tone) {
  char text[64];
  // The mode is padded to five characters, so "None" becomes "None " and the tone starts at offset
  // 41 whatever the mode. Frequency and offset are not padded: callers pass eight characters each,
  // with a leading space where an offset has no sign.
  std::snprintf(text, sizeof text, "  %03d   \xB3 %s  \xB3 %s \xB3 %-5s \xB3 %s", n, frequency,
                offset, mode, tone);
  return text;
}
std::string blank(int n) {
  char r[channel_row_size];
  make_blank_channel(r, n);
  return r;
}

// Padding inside a column is dropped, so " 67.0" reads "67.0", and a mode of None leaves the tone
// out. An empty row reads the same as a blank channel.
TEST(ChannelWords, Rows) {
  struct {
    // Owns its text, since row() and blank() return temporaries that a pointer would outlive.
    std::string row;
    const char* words;
  } const cases[] = {
      {row(5, "145.6250", "-00.6000", "Tone", "100.0"), "145.6250 -00.6000 Tone 100.0"},
      {row(5, "145.6250", "-00.6000", "None", "None "), "145.6250 -00.6000 None"},
      {row(7, "130.0000", "+15.9900", "T/TSQ", " 67.0"), "130.0000 +15.9900 T/TSQ 67.0"},
      {row(0, "145.5000", " 00.0000", "None", "None "), "145.5000 00.0000 None"},
      {blank(12), "not in use"},
      {"", "not in use"},
  };
  for (const auto& c : cases) EXPECT_EQ(channel_words(c.row), c.words) << c.row;
}

// Builds a full snapshot from the few rows a case cares about. Each number must lie in 0 to
// channel_count - 1, as it indexes the vector unchecked; a repeated number keeps the last row.
table_snapshot table(std::vector<std::pair<int, std::string>> rows,
                     std::vector<std::pair<std::string, std::string>> settings) {
  table_snapshot s;
  // Channels not listed are blank on both sides, so they add no lines to the result.
  for (int i = 0; i < channel_count; ++i) s.rows.push_back(blank(i));
  for (auto& [n, r] : rows) s.rows[size_t(n)] = r;
  s.settings = std::move(settings);
  return s;
}

TEST(Differences, OneLinePerChannelOrSetting) {
  const std::string tone = row(5, "145.6250", "-00.6000", "Tone", "100.0");
  // Same frequency and offset as the row above, so only the mode and tone can cause a difference.
  const std::string none = row(5, "145.6250", "-00.6000", "None", "None ");
  const std::string c199 = row(199, "173.9950", "-00.0100", "None", "None ");
  const std::vector<std::pair<std::string, std::string>> settings = {
      {"LCD Display", "Frequency"}, {"Protect", "No"}, {"Beep sound", "off"}};
  // Differs from the list above in its last value alone, so exactly one setting line is expected.
  const std::vector<std::pair<std::string, std::string>> beep_on = {
      {"LCD Display", "Frequency"}, {"Protect", "No"}, {"Beep sound", "on"}};
  struct {
    const char* name;
    // The radio comes first, as in the call below; swapping the two would swap the sides named in
    // each line.
    table_snapshot radio, file;
    std::vector<std::string> lines;
  } const cases[] = {
      {"equal", table({{5, tone}}, settings), table({{5, tone}}, settings), {}},
      {"a tone differs",
       table({{5, tone}}, settings),
       table({{5, none}}, settings),
       {"channel 005: radio 145.6250 -00.6000 Tone 100.0, file 145.6250 -00.6000 None"}},
      {"a channel only in the file, a setting differs",
       table({}, settings),
       table({{5, tone}, {199, c199}}, beep_on),
       {"channel 005: radio not in use, file 145.6250 -00.6000 Tone 100.0",
        "channel 199: radio not in use, file 173.9950 -00.0100 None",
        "setting Beep sound: radio off, file on"}},
      {"a channel only on the radio", table({{5, none}}, settings), table({}, settings),
       {"channel 005: radio 145.6250 -00.6000 None, file not in use"}},
      // A list without settings (CSV) is compared by its channels only.
      {"no settings in the file", table({{5, tone}}, settings), table({{5, tone}}, {}), {}},
  };
  // Compares whole vectors, so an extra line or another order fails too: channels ascending, then
  // settings.
  for (const auto& c : cases) EXPECT_EQ(differences(c.radio, c.file), c.lines) << c.name;
}

}  // namespace
