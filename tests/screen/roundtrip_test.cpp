// Every route a table takes out of the program and back: the edit panel, a channel file and the
// simulated radio, through the real commands on the headless screen. Whatever one of them puts
// into the table, Save writes, Open reads back and Write gives the radio unchanged; what cannot
// make the trip is refused, or fitted and named, before anything is lost.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "eeprom_meaning.h"
#include "files/chanfile.h"
#include "files/filecmd.h"
#include "harness.h"
#include "random_radio.h"
#include "model/chanedit.h"
#include "model/channel.h"
#include "model/settings.h"
#include "platform/keys.h"
#include "radio/commands.h"
#include "shots.h"
#include "sim/sim.h"
#include "sim_link.h"
#include "temp_dir.h"
#include "ui/window.h"

namespace {

std::string channel_row(int number, const char* frequency, const char* offset, const char* mode,
                        const char* tone) {
  char r[80];
  std::snprintf(r, sizeof r, "  %3.3d   \xB3 %s  \xB3 %s \xB3 %-5s \xB3 %5s", number, frequency,
                offset, mode, tone);
  return r;
}

// The rows of a channel file: everything after the 35 header lines, split at CR LF.
std::vector<std::string> file_rows(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  if (lines.size() <= 35) return {};
  return {lines.begin() + 35, lines.end()};
}

struct roundtrip : ::testing::Test {
  headless_session session;
  recording_backend keyboard;
  panel_recorder panels;
  temp_dir dir{"rmp-roundtrip"};
  std::string file = (dir.path / "trip.rmp").string();

  void SetUp() override {
    set_screen_backend(&keyboard);
    set_panel_recorder(&panels);
    reset_radio_settings();
    new_channel_list();
  }
  void TearDown() override {
    set_port_backend(nullptr);
    set_panel_recorder(nullptr);
    set_screen_backend(&session.backend);
    reset_radio_settings();
    new_channel_list();
  }
  // Runs a radio command against `radio` with nothing else installed.
  void on_radio(sim_radio& radio, void (*command)()) {
    set_port_backend(&radio);
    command();
    set_port_backend(nullptr);
  }
  // Save to `path`, then start afresh and Open it again.
  void save_and_open(const std::string& path) {
    ASSERT_EQ(save_it(path.c_str()), 1);
    reset_radio_settings();
    new_channel_list();
    open_file(path.c_str());
  }
};

void put_block(sim_radio& radio, int channel, const block& b) {
  std::memcpy(&radio.chip.memory[size_t(176 + 8 * channel)], b.data(), 8);
}

block block_of(const sim_radio& radio, int channel) {
  block b;
  std::memcpy(b.data(), &radio.chip.memory[size_t(176 + 8 * channel)], 8);
  return b;
}

// ---- the three routes over the edge values ---------------------------------------------------

struct edge {
  const char* name;
  std::string row;  // the row of channel 7, as the file holds it
  block radio;      // the block the radio holds for it
  // Keys typed into the edit panel of a blank channel that make the row; empty: the panel
  // cannot make it.
  std::string frequency_keys, offset_keys;
};

// Channel 7: 145.5000 / 145.0125 and friends, with the offsets the routes disagreed on.
std::vector<edge> edges() {
  return {
      {"no offset", channel_row(7, "145.5000", " 00.0000", "None", "None "),
       {0x81, 0x45, 0x50, 0, 0x00, 0x00, 0x00, 0x4A}, "145.5", " 0"},
      // A blank sign with a value: the panel makes it, the radio holds it as no direction; it
      // counts as added.
      {"blank sign with 5 MHz", channel_row(7, "145.5000", " 05.0000", "None", "None "),
       {0x81, 0x45, 0x50, 0, 0x00, 0x05, 0x00, 0x4A}, "145.5", " 5"},
      {"blank sign with 13.71 MHz", channel_row(7, "130.0000", " 13.7100", "Tone", "100.0"),
       {0x81, 0x30, 0x00, 0, 0x71, 0x0D, 0x04, 0x34}, "", ""},
      {"largest offset, plus", channel_row(7, "145.0125", "+15.9975", "T/TSQ", "250.3"),
       {0x91, 0x45, 0x01, 0, 0x99, 0x3F, 0x0E, 0x00}, "145.0125", "+15.9975"},
      {"largest offset, minus", channel_row(7, "173.9950", "-15.9950", "Tone", " 67.0"),
       {0xA1, 0x73, 0x99, 0, 0x99, 0x2F, 0x05, 0x4A}, "173.995", "-15.995"},
      {"top of the band, 10 kHz down", channel_row(7, "173.9950", "-00.0100", "None", "None "),
       {0xA1, 0x73, 0x99, 0, 0x01, 0x00, 0x01, 0x4A}, "173.995", "-0.01"},
      {"bottom of the band, 10 MHz up", channel_row(7, "130.0000", "+10.0000", "Tone", "100.0"),
       {0x81, 0x30, 0x00, 0, 0x00, 0x0A, 0x06, 0x34}, "130", "+10"},
  };
}

// Panel -> file -> panel: what the panel stores is saved as it stands, opens as it was, and the
// panel shows it again.
TEST_F(roundtrip, panel_file_panel) {
  for (const edge& e : edges()) {
    if (e.frequency_keys.empty()) continue;
    SCOPED_TRACE(e.name);
    new_channel_list();
    panels.errors.clear();
    keyboard.shots.clear();
    for (char c : e.frequency_keys) keyboard.keys.push_back(ascii_key(c));
    keyboard.keys.push_back(keys::tab);
    for (char c : e.offset_keys) keyboard.keys.push_back(ascii_key(c));
    // Tone / Tone squelch and a tone, when the row has one: first the mode, then the list.
    const std::string mode = e.row.substr(33, 5), tone = e.row.substr(41, 5);
    if (mode != "None ") {
      keyboard.keys.push_back(mode == "Tone " ? keys::alt_t : keys::alt_s);
      keyboard.keys.push_back(keys::tab);
      for (int i = 0; i < tone_count && tone != tone_list[i]; ++i) keyboard.keys.push_back(keys::grey_down);
    }
    keyboard.keys.push_back(keys::enter);
    edit_channel(7);
    ASSERT_TRUE(panels.errors.empty()) << panels.errors.front();
    ASSERT_EQ(channel_list[7], e.row);

    ASSERT_NO_FATAL_FAILURE(save_and_open(file));
    EXPECT_EQ(file_rows(read_file(file)), std::vector<std::string>{e.row}) << "the file's bytes";
    ASSERT_TRUE(panels.errors.empty()) << panels.errors.front();
    EXPECT_EQ(channel_list[7], e.row);

    keyboard.shots.clear();
    keyboard.keys.push_back(keys::enter);
    edit_channel(7);
    ASSERT_FALSE(keyboard.shots.empty());
    EXPECT_EQ(keyboard.text(0, 15, 26, 8), e.row.substr(10, 8)) << "the panel's frequency";
    EXPECT_EQ(keyboard.text(0, 16, 26, 8), e.row.substr(22, 8)) << "the panel's offset";
    EXPECT_EQ(channel_list[7], e.row);
  }
}

// File -> radio -> file: the row writes the block the radio means by it, and reads back as the
// same bytes of the file.
TEST_F(roundtrip, file_radio_file) {
  const std::string header = channel_file_text();  // a blank table, the values at load
  for (const edge& e : edges()) {
    SCOPED_TRACE(e.name);
    write_file(file, header + e.row + "\r\n");
    new_channel_list();
    panels.errors.clear();
    open_file(file.c_str());
    ASSERT_TRUE(panels.errors.empty()) << panels.errors.front();
    ASSERT_EQ(channel_list[7], e.row);

    sim_radio radio;
    on_radio(radio, write_all);
    ASSERT_TRUE(panels.errors.empty()) << panels.errors.front();
    block written = block_of(radio, 7);
    written[3] = 0;  // carries nothing
    EXPECT_EQ(written, e.radio) << "the radio's bytes";

    new_channel_list();
    on_radio(radio, read_all);
    ASSERT_TRUE(panels.errors.empty()) << panels.errors.front();
    const std::string again = (dir.path / "again.rmp").string();
    ASSERT_EQ(save_it(again.c_str()), 1);
    EXPECT_EQ(file_rows(read_file(again)), std::vector<std::string>{e.row}) << "the file's bytes";
  }
}

// Radio -> file -> radio: the block reads as the row a file holds, that file opens, and Write
// gives the radio the block it had.
TEST_F(roundtrip, radio_file_radio) {
  for (const edge& e : edges()) {
    SCOPED_TRACE(e.name);
    sim_radio radio;
    block held = e.radio;
    held[3] = 0x5C;  // whatever the radio keeps in the bits that carry nothing
    held[5] |= 0xC0;
    held[6] |= 0x30;
    put_block(radio, 7, held);
    new_channel_list();
    panels.errors.clear();
    on_radio(radio, read_all);
    ASSERT_TRUE(panels.errors.empty()) << panels.errors.front();

    ASSERT_NO_FATAL_FAILURE(save_and_open(file));
    EXPECT_EQ(file_rows(read_file(file)), std::vector<std::string>{e.row}) << "the file's bytes";
    ASSERT_TRUE(panels.errors.empty()) << panels.errors.front();

    sim_radio fresh;
    on_radio(fresh, write_all);
    ASSERT_TRUE(panels.errors.empty()) << panels.errors.front();
    block written = block_of(fresh, 7);
    written[3] = 0;
    EXPECT_EQ(written, e.radio) << "the radio's bytes";
  }
}

// Radio -> file -> radio for the settings a file cannot hold as the radio has them: the Read
// names what it fitted, the file holds the fitted value, and Write stores that.
TEST_F(roundtrip, settings_radio_file_radio) {
  struct setting_case {
    const char* name;
    size_t at;            // EEPROM address
    uint8_t held;         // what the radio holds there
    std::string message;  // the Read's message
    std::string line;     // the file's line for it
    uint8_t written;      // what Write stores there
  };
  const setting_case cases[] = {
      {"time-out timer 0xFF", 48 + 21, 0xFF, "Values Adjusted: Timer", "PTT time out timer: 450sec",
       15},
      {"time-out timer 15", 48 + 21, 15, "", "PTT time out timer: 450sec", 15},
      {"self code 0, 12, 3", 48 + 1, 0xC3, "Values Adjusted: Self Code", "Self code: 093", 0x93},
      {"environmental code 4, 5, 15", 48 + 3, 0x5F, "Values Adjusted: Env Code",
       "Environmental code: 059", 0x59},
      // An empty radio's digit areas hold zeros.
      {"ANI count 0xFF", 48 + 15, 0xFF, "Values Adjusted: ANI",
       "ANI memory: " + std::string(24, '0'), 24},
      {"memory 1 count 25", 48 + 14, 25, "Values Adjusted: Dial 1",
       "Auto dialer memory 1: " + std::string(24, '0'), 24},
  };
  for (const setting_case& c : cases) {
    SCOPED_TRACE(c.name);
    sim_radio radio;
    radio.chip.memory[c.at] = c.held;
    reset_radio_settings();
    new_channel_list();
    panels.errors.clear();
    on_radio(radio, read_all);
    EXPECT_EQ(panels.errors,
              c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});

    panels.errors.clear();
    ASSERT_NO_FATAL_FAILURE(save_and_open(file));
    ASSERT_TRUE(panels.errors.empty()) << panels.errors.front();
    EXPECT_NE(read_file(file).find("\r\n" + c.line + "\r\n"), std::string::npos) << c.line;

    sim_radio fresh;
    fresh.chip.memory = radio.chip.memory;
    on_radio(fresh, write_all);
    ASSERT_TRUE(panels.errors.empty()) << panels.errors.front();
    EXPECT_EQ(fresh.chip.memory[c.at], c.written);
  }
}

// What a route cannot carry is refused where it enters, with the table kept or the radio left
// as it was.
TEST_F(roundtrip, an_offset_of_16_mhz_or_more_never_reaches_the_radio) {
  // The panel refuses it while the user types.
  for (const char* offset : {"16", "+20", " 16"}) {
    SCOPED_TRACE(offset);
    new_channel_list();
    panels.errors.clear();
    keyboard.keys.clear();
    for (char c : std::string("145.0125")) keyboard.keys.push_back(ascii_key(c));
    keyboard.keys.push_back(keys::tab);
    for (char c : std::string(offset)) keyboard.keys.push_back(ascii_key(c));
    keyboard.keys.push_back(keys::enter);
    keyboard.keys.push_back(keys::esc);
    edit_channel(7);
    EXPECT_EQ(panels.errors, std::vector<std::string>{"Range: -15.9975 to +15.9975"});
    EXPECT_TRUE(is_blank_channel(channel_list[7]));
  }
  // A file that holds it does not open.
  new_channel_list();
  std::string text = channel_file_text() + channel_row(2, "145.0125", "+20.0000", "None", "None ") + "\r\n";
  write_file(file, text);
  panels.errors.clear();
  open_file(file.c_str());
  EXPECT_EQ(panels.errors, std::vector<std::string>{"Bad Offset; Line 36"});
  EXPECT_TRUE(is_blank_channel_list());
  // A row that holds it anyway is refused by Write before the radio is touched.
  replace_channel(2, channel_row(2, "145.0125", "+20.0000", "None", "None ").c_str());
  sim_radio radio;
  const eeprom_image before = radio.chip.memory;
  panels.errors.clear();
  on_radio(radio, write_all);
  EXPECT_EQ(panels.errors, std::vector<std::string>{"Invalid Data; Channel 2"});
  EXPECT_EQ(radio.chip.memory, before);
  EXPECT_EQ(radio.chip.writes, 0u);
}

// ---- random radios ------------------------------------------------------------------------

std::string adjusted_message(const std::vector<std::string>& names) {
  if (names.empty()) return "";
  std::string text = "Values Adjusted: ";
  for (size_t i = 0; i < names.size(); ++i) text += (i ? ", " : "") + names[i];
  return text;
}

struct random_radios : roundtrip, ::testing::WithParamInterface<unsigned> {};

// For every image: either Read refuses it with its message, or Read, Save, Open and Write give
// back the same rows and settings, the same file bytes, and the radio every field that carries
// meaning, with what a file cannot hold fitted and named once.
TEST_P(random_radios, read_save_open_write_gives_the_radio_back) {
  constexpr int images = 750;
  // What the radios hold is compared, never how the bus was timed: they run untimed.
  scoped_bus_timing unpaced(no_pauses);
  image_maker maker(GetParam());
  const std::string again = (dir.path / "again.rmp").string();
  int taken = 0, refused = 0;
  for (int i = 0; i < images; ++i) {
    const eeprom_image original = maker.make();
    SCOPED_TRACE("seed " + std::to_string(GetParam()) + ", image " + std::to_string(i));
    reset_radio_settings();
    new_channel_list();
    panels.errors.clear();
    const std::string at_load = settings_text();

    sim_radio radio;
    radio.timed = false;
    radio.chip.memory = original;
    on_radio(radio, read_all);

    if (original[0] != 0xA5) {
      ASSERT_EQ(panels.errors, std::vector<std::string>{"The Unit is Not Responding"});
      ASSERT_EQ(settings_text(), at_load);
      ASSERT_TRUE(is_blank_channel_list());
      continue;
    }
    eeprom_image fitted = original;
    const std::string message = adjusted_message(fit_image(fitted));
    std::vector<std::string> expected_errors;
    if (!message.empty()) expected_errors.push_back(message);
    if (!panels.errors.empty() && panels.errors[0].rfind("Invalid Data; Channel ", 0) == 0) {
      // Refused: the table is given up, the settings are still taken, and said to be fitted.
      const int n = std::atoi(panels.errors[0].c_str() + 22);
      ASSERT_LT(n, image_channels(original));
      ASSERT_TRUE(original[size_t(176 + 8 * n)] & 0x80) << "a channel not in use is blank";
      expected_errors.insert(expected_errors.begin(), panels.errors[0]);
      ASSERT_EQ(panels.errors, expected_errors);
      ASSERT_TRUE(is_blank_channel_list());
      ++refused;
      continue;
    }
    ASSERT_EQ(panels.errors, expected_errors);
    ++taken;
    const std::vector<std::string> rows = channel_rows();
    const std::string settings = settings_text();

    panels.errors.clear();
    if (i % 8 == 0) {
      // Through the file commands and the disk.
      ASSERT_NO_FATAL_FAILURE(save_and_open(file));
      ASSERT_TRUE(panels.errors.empty()) << panels.errors.front();
      ASSERT_EQ(channel_rows(), rows);
      ASSERT_EQ(settings_text(), settings);
      ASSERT_EQ(save_it(again.c_str()), 1);
      ASSERT_EQ(read_file(again), read_file(file)) << "saved again, byte for byte";
    } else {
      // The same writer and reader on the file's bytes, without waiting for the disk.
      const std::string saved = channel_file_text();
      reset_radio_settings();
      ASSERT_EQ(load_channel_bytes(saved), load_result::ok);
      commit_channel_settings();
      ASSERT_TRUE(panels.errors.empty()) << panels.errors.front();
      ASSERT_EQ(channel_rows(), rows);
      ASSERT_EQ(settings_text(), settings);
      ASSERT_EQ(channel_file_text(), saved) << "saved again, byte for byte";
    }

    sim_radio target;
    target.timed = false;
    target.chip.memory = original;
    on_radio(target, write_all);
    ASSERT_TRUE(panels.errors.empty()) << panels.errors.front();
    const std::vector<std::string> differences = meaning_differences(fitted, target.chip.memory);
    ASSERT_TRUE(differences.empty()) << differences.front();

    new_channel_list();
    on_radio(target, read_all);
    ASSERT_TRUE(panels.errors.empty()) << "nothing left to fit: " << panels.errors.front();
    ASSERT_EQ(channel_rows(), rows);
    ASSERT_EQ(settings_text(), settings);
  }
  // The images are made so that both outcomes are common; a maker that stopped making either
  // would leave half of the property untested.
  EXPECT_GT(taken, images / 4);
  EXPECT_GT(refused, images / 20);
}

INSTANTIATE_TEST_SUITE_P(seeds, random_radios, ::testing::Values(1u, 2u, 3u, 4u));

}  // namespace
