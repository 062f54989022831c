// The radio commands over the bus seam: every command reaches the EEPROM through the interface
// radio_bus() gives, and nowhere else; through an interface other than the writer link it leaves
// the radio holding what it leaves through the simulated writer; it uses that interface's power
// and claim as a command's life asks; and a read the interface could not complete (a short one)
// is never taken for what the radio holds.
#include "radio/bus.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "harness.h"
#include "model/channel.h"
#include "model/settings.h"
#include "platform/port.h"
#include "radio/commands.h"
#include "radio/eeprom.h"
#include "radio/fastwrite.h"
#include "radio/link.h"
#include "sim/sim.h"
#include "temp_dir.h"

namespace {

// A 24C16 reached by whole transfers, with no port and no timing: what an adapter that carries
// transfers itself looks like to the commands. It notes the calls a command's life makes.
struct memory_bus : eeprom_bus {
  eeprom_image memory = sim_radio::empty_image();
  std::vector<std::string> calls;  // claim, bring_up, wind_down, power_off, power_on, release
  int short_reads = 0;             // the next reads of many bytes that bring only half of them
  unsigned long writes = 0, reads = 0, polls = 0;

  int claim() override { return calls.emplace_back("claim"), 1; }
  void bring_up() override { calls.emplace_back("bring_up"); }
  void wind_down() override { calls.emplace_back("wind_down"); }
  int release() override { return calls.emplace_back("release"), 1; }
  bool switches_power() const override { return true; }
  void power_on() override { calls.emplace_back("power_on"); }
  void power_off() override { calls.emplace_back("power_off"); }

  bus_status write(unsigned addr, const uint8_t* data, unsigned len) override {
    ++writes;
    for (unsigned i = 0; i < len; ++i)  // the counter wraps round inside the page
      memory[(addr & ~15u) | ((addr + i) & 15u)] = data[i];
    return bus_status::ok;
  }
  bus_status read(unsigned addr, uint8_t* data, unsigned len) override {
    ++reads;
    if (len > 1 && short_reads > 0) {
      --short_reads;
      for (unsigned i = 0; i < len / 2; ++i) data[i] = memory[(addr + i) % 2048];
      std::memset(data + len / 2, 0, len - len / 2);  // what the adapter's buffer held
      return bus_status::failed;
    }
    for (unsigned i = 0; i < len; ++i) data[i] = memory[(addr + i) % 2048];
    return bus_status::ok;
  }
  bus_status poll(unsigned) override { return ++polls, bus_status::ok; }
  std::string error() const override { return "short read"; }
};

struct quiet_progress : progress_sink {
  bool stop_in_writing = false;
  radio_phase current = radio_phase::power_up;
  void phase(radio_phase p) override { current = p; }
  void done(int, int) override {}
  bool stop_requested() override {
    return stop_in_writing && current == radio_phase::writing;
  }
};
struct recorded_messages : message_sink {
  std::vector<std::string> lines;
  void message(const char* text) override { lines.emplace_back(text); }
  void capacity_exceeded(int, int) override { lines.emplace_back("capacity"); }
};

struct radio_bus_test : ::testing::Test {
  temp_state_home state;
  headless_session session;
  panel_recorder panels;
  // The writer's port, with no radio behind it: a command that went past the bus would show
  // here.
  sim_radio port_watch;
  memory_bus bus;

  void SetUp() override {
    set_panel_recorder(&panels);
    port_watch.radio_present = false;
    set_port_backend(&port_watch);
    port = 0;
    printer_port = 1;
    reset_radio_settings();
    new_channel_list();
  }
  void TearDown() override {
    use_radio_bus(nullptr);
    set_port_backend(nullptr);
    set_panel_recorder(nullptr);
    compatible_write = false;
    reset_radio_settings();
    new_channel_list();
  }
  unsigned long port_accesses() const {
    return port_watch.data_writes + port_watch.data_reads + port_watch.status_reads;
  }
};

// A radio drawn at random: one of the capacities, the reserved bytes and the unused area random.
eeprom_image random_radio(std::mt19937& r) {
  eeprom_image m = sim_radio::empty_image();
  const uint8_t codes[][2] = {{0x01, 0x99}, {0x00, 0x49}, {0x00, 0x39}, {0x02, 0x00}};
  const auto& code = codes[r() % 4];
  m[6] = code[0];
  m[7] = code[1];
  for (unsigned a : {3u, 4u, 5u, 8u, 9u, 10u, 11u, 13u, 14u, 15u}) m[a] = uint8_t(r());
  for (unsigned a = 16; a < 48; ++a) m[a] = uint8_t(r());
  for (unsigned a = 48 + 22; a < 48 + 32; ++a) m[a] = uint8_t(r());
  for (unsigned a = 176 + 8 * 200; a < 2048; ++a) m[a] = uint8_t(r());
  return m;
}

// A table that fits the radio, each channel blank or one the radio can hold and give back.
void random_table(std::mt19937& r, const eeprom_image& radio) {
  const char* frequencies[] = {"145.62", "130.00", "151.37", "173.99", "144.80"};
  const char* offsets[] = {"-00.60", "+01.00", " 00.00"};
  new_channel_list();
  const int channels = capacity(radio[6], radio[7]);
  for (int n = 0; n < channels; ++n) {
    if (r() % 3 == 0) continue;
    char row[channel_row_size], back[channel_row_size];
    uint8_t block[channel_block_size];
    do
      merge_channel(row, n, frequencies[r() % 5], int(1 + r() % 4), offsets[r() % 3], 1,
                    int(1 + r() % 3), int(1 + r() % unsigned(tone_count)));
    while (!encode_channel(row, block) || decode_channel(block, n, back) != 1);
    replace_channel(n, row);
  }
  lcd_display = int(1 + r() % 2);
  beep = int(1 + r() % 2);
}

TEST_F(radio_bus_test, every_command_leaves_the_bytes_the_simulated_writer_leaves) {
  for (unsigned seed = 0; seed < 120; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 r(seed);
    const eeprom_image start = random_radio(r);
    random_table(r, start);
    compatible_write = seed % 2 == 1;

    sim_radio sim;
    sim.chip.memory = start;
    set_port_backend(&sim);
    quiet_progress progress;
    recorded_messages messages;
    ASSERT_EQ(write_radio(progress, messages, "t.rmp"), radio_result::done);
    set_port_backend(&port_watch);

    bus.memory = start;
    use_radio_bus(&bus);
    ASSERT_EQ(write_radio(progress, messages, "t.rmp"), radio_result::done);
    EXPECT_TRUE(messages.lines.empty()) << messages.lines.front();
    ASSERT_EQ(bus.memory, sim.chip.memory);

    // Read back through the bus: the table written.
    const std::vector<std::string> written = [] {
      std::vector<std::string> rows;
      for (int n = 0; n < channel_count; ++n) rows.emplace_back(channel_list[n]);
      return rows;
    }();
    new_channel_list();
    ASSERT_EQ(read_radio(progress, messages), radio_result::done)
        << (panels.errors.empty() ? std::string() : panels.errors.front());
    for (int n = 0; n < channel_count; ++n) EXPECT_EQ(channel_list[n], written[size_t(n)]) << n;

    // The backup and a restore of the radio as it was.
    eeprom_image image{};
    ASSERT_EQ(backup_radio(image, progress, messages), radio_result::done);
    EXPECT_EQ(image, bus.memory);
    ASSERT_EQ(restore_radio(start, progress, messages, "start.img"), radio_result::done);
    EXPECT_EQ(bus.memory, start);
    use_radio_bus(nullptr);
  }
  EXPECT_EQ(port_accesses(), 0u) << "a command drove the printer port past the bus";
}

// What a command asks of the interface around its transfers, by how it ends.
TEST_F(radio_bus_test, a_command_claims_brings_up_and_gives_back_the_interface) {
  use_radio_bus(&bus);
  using calls = std::vector<std::string>;
  const calls up = {"claim", "bring_up"};
  auto then = [&](calls tail) {
    calls c = up;
    c.insert(c.end(), tail.begin(), tail.end());
    return c;
  };
  struct row {
    const char* name;
    bool compatible;
    bool stop;
    radio_result result;
    calls expected;
  };
  const row rows[] = {
      {"a complete Write restarts the radio", false, false, radio_result::done,
       then({"wind_down", "power_off", "power_on", "release"})},
      {"a complete compatible Write too", true, false, radio_result::done,
       then({"wind_down", "power_off", "power_on", "release"})},
      {"a Write stopped half-way leaves it off", true, true, radio_result::interrupted,
       then({"wind_down", "power_off", "release"})},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    compatible_write = r.compatible;
    bus.memory = sim_radio::empty_image();
    bus.calls.clear();
    replace_channel(5, "  005   \xB3 145.6250  \xB3 -00.6000 \xB3 Tone  \xB3 100.0");
    quiet_progress progress;
    progress.stop_in_writing = r.stop;
    recorded_messages messages;
    EXPECT_EQ(write_radio(progress, messages, "t.rmp"), r.result);
    EXPECT_EQ(bus.calls, r.expected);
  }
  bus.calls.clear();
  quiet_progress progress;
  recorded_messages messages;
  EXPECT_EQ(read_radio(progress, messages), radio_result::done);
  EXPECT_EQ(bus.calls, then({"wind_down", "release"}));
}

// The backup read that brings only part of the image: read once more, and never written from.
TEST_F(radio_bus_test, a_short_backup_read_is_never_taken_for_what_the_radio_holds) {
  use_radio_bus(&bus);
  for (int i = 0; i < channel_count; ++i)
    replace_channel(i, "  000   \xB3 145.6250  \xB3 -00.6000 \xB3 Tone  \xB3 100.0");
  struct row {
    const char* name;
    bool compatible;
    int short_reads;
    radio_result result;
    const char* message;  // empty: none
  };
  const row rows[] = {
      {"short once, then whole", false, 1, radio_result::done, ""},
      {"short once, the compatible way", true, 1, radio_result::done, ""},
      {"short every time", false, 1000, radio_result::no_radio, "The Unit is Not Responding"},
      {"short every time, the compatible way", true, 1000, radio_result::failed,
       "Backup Read Failed; Radio Not Changed"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    compatible_write = r.compatible;
    const eeprom_image start = sim_radio::empty_image();
    bus.memory = start;
    bus.short_reads = r.short_reads;
    bus.writes = 0;
    quiet_progress progress;
    recorded_messages messages;
    std::string backup;
    EXPECT_EQ(write_radio(progress, messages, "t.rmp", &backup), r.result);
    if (*r.message) {
      EXPECT_EQ(messages.lines, std::vector<std::string>{r.message});
      EXPECT_EQ(bus.writes, 0u);
      EXPECT_EQ(bus.memory, start);
      EXPECT_TRUE(backup.empty());
    } else {
      EXPECT_TRUE(messages.lines.empty()) << messages.lines.front();
      ASSERT_FALSE(backup.empty());
      EXPECT_EQ(read_file(state.backups() / backup), std::string(start.begin(), start.end()));
      EXPECT_EQ(bus.memory[calc_addr(199)], 0xA1);  // the table went in
    }
  }
}

}  // namespace
