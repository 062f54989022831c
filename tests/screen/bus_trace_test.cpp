// The bus trace of a whole radio command, read back from the VCD file: the writer's waits and
// the EEPROM's write cycles at their length on the program's clock, xwr and the radio's power as
// signals, the bus phases on the time axis, and an independent I2C decoder that still finds
// every transaction.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "temp_dir.h"
#include "model/channel.h"
#include "model/settings.h"
#include "platform/keys.h"
#include "platform/port.h"
#include "radio/commands.h"
#include "radio/eeprom.h"
#include "radio/fastwrite.h"
#include "radio/link.h"
#include "sim/sim.h"

namespace {

// One value change of the trace.
struct change {
  uint64_t ns;
  std::string line;  // SCL, SDA, POWER or XWR
  int value;
};

struct trace_file {
  std::string timescale;
  std::vector<std::string> lines;  // the signals, in the order declared
  std::vector<change> changes;     // the initial values first, at the first time stamp
  uint64_t end_ns = 0;             // the last time stamp: where a viewer ends the trace
};

// Reads the VCD as a viewer would: the $var declarations, then "#time" and "<value><code>".
trace_file read_trace(const std::string& path) {
  trace_file t;
  std::ifstream in(path);
  std::map<std::string, std::string> names;  // code -> signal
  std::string word;
  uint64_t unit = 0, now = 0;
  while (in >> word) {
    if (word == "$timescale") {
      std::string n, u;
      in >> n >> u;
      t.timescale = n + " " + u;
      unit = u == "ns" ? std::stoull(n) : u == "us" ? std::stoull(n) * 1000 : 0;
    } else if (word == "$var") {
      std::string type, width, code, name;
      in >> type >> width >> code >> name;
      names[code] = name;
      t.lines.push_back(name);
    } else if (word[0] == '#') {
      now = std::stoull(word.substr(1)) * unit;
      t.end_ns = now;
    } else if ((word[0] == '0' || word[0] == '1') && names.count(word.substr(1))) {
      t.changes.push_back({now, names[word.substr(1)], word[0] - '0'});
    }
  }
  return t;
}

std::string run(const std::string& command) {
  std::string out;
  if (std::FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

std::vector<std::string> lines_with(const std::string& text, const std::string& part) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.find(part) != std::string::npos) v.push_back(line);
  return v;
}

constexpr uint64_t ms = 1000000, us = 1000;

struct bus_trace : ::testing::Test {
  temp_state_home state;  // the backups of its Writes
  headless_session session;
  panel_recorder panels;
  sim_radio radio;
  temp_dir dir{"rmp-trace"};

  void SetUp() override {
    set_panel_recorder(&panels);
    set_port_backend(&radio);
    port = 0;
    reset_radio_settings();
    new_channel_list();
    is_saved = 1;
    max_channel = 0;
    // A 10-channel radio, written byte by byte: the whole Write is a few hundred byte writes,
    // each with its write cycle.
    radio.chip.memory[6] = 0x02;
    radio.chip.memory[7] = 0x00;
    compatible_write = true;
  }
  void TearDown() override {
    compatible_write = false;
    set_port_backend(nullptr);
    set_panel_recorder(nullptr);
  }
};

TEST_F(bus_trace, a_traced_compatible_write_shows_the_waits_the_write_cycles_and_every_transfer) {
  const std::string path = (dir.path / "bus.vcd").string();
  std::string error;
  ASSERT_TRUE(radio.trace.open(path, error)) << error;
  replace_channel(3, "  003   \xB3 145.6250  \xB3 -00.6000 \xB3 Tone  \xB3 100.0");
  const auto before = radio.chip.memory;
  const unsigned long writes_before = radio.chip.writes;
  write_all();
  ASSERT_TRUE(panels.errors.empty()) << panels.errors.front();
  ASSERT_TRUE(radio.trace.close(error)) << error;
  const auto after = radio.chip.memory;
  const unsigned long byte_writes = radio.chip.writes - writes_before;

  const trace_file t = read_trace(path);
  EXPECT_EQ(t.timescale, "100 ns");
  EXPECT_EQ(t.lines, (std::vector<std::string>{"SCL", "SDA", "POWER", "XWR"}));
  ASSERT_FALSE(t.changes.empty());

  // The moments each signal changed, in order.
  std::map<std::string, std::vector<change>> of;
  std::vector<change> bus;  // SCL and SDA after the initial values
  std::map<std::string, int> level;
  for (size_t i = 0; i < t.changes.size(); ++i) {
    const change& c = t.changes[i];
    const bool initial = i < t.lines.size();
    if (!initial && level[c.line] == c.value) ADD_FAILURE() << c.line << " 'changes' to its level";
    level[c.line] = c.value;
    if (initial) continue;
    of[c.line].push_back(c);
    if (c.line == "SCL" || c.line == "SDA") bus.push_back(c);
  }
  auto first_bus_change_after = [&](uint64_t at) {
    for (const change& c : bus)
      if (c.ns > at) return c.ns;
    return uint64_t(0);
  };

  // Power on, 3 s for the radio to start, then the bus is stopped and xwr switched on; the first
  // transfer follows xwr by 100 ms. At the end: xwr off, 100 ms, power off for 1 s, power on.
  ASSERT_EQ(of["POWER"].size(), 3u);
  ASSERT_EQ(of["XWR"].size(), 2u);
  const uint64_t power_up = of["POWER"][0].ns, xwr_on = of["XWR"][0].ns;
  EXPECT_EQ(of["POWER"][0].value, 1);
  const uint64_t power_up_gap = first_bus_change_after(power_up) - power_up;
  EXPECT_GE(power_up_gap, 3000 * ms);
  EXPECT_LE(power_up_gap, 3000 * ms + 20 * us);
  EXPECT_EQ(of["XWR"][0].value, 1);
  EXPECT_GE(xwr_on - power_up, 3000 * ms);
  EXPECT_GE(first_bus_change_after(xwr_on) - xwr_on, 100 * ms);
  EXPECT_LE(first_bus_change_after(xwr_on) - xwr_on, 100 * ms + 20 * us);
  EXPECT_EQ(of["XWR"][1].value, 0);
  EXPECT_EQ(of["POWER"][1].value, 0);
  EXPECT_GE(of["POWER"][1].ns - of["XWR"][1].ns, 100 * ms);
  EXPECT_GE(of["POWER"][2].ns - of["POWER"][1].ns, 1000 * ms);
  EXPECT_LE(of["POWER"][2].ns - of["POWER"][1].ns, 1000 * ms + 20 * us);
  // The trace ends where the command did: after the restart's power-up wait.
  EXPECT_GE(t.end_ns - of["POWER"][2].ns, 3000 * ms);
  EXPECT_LE(t.end_ns - of["POWER"][2].ns, 3000 * ms + 20 * us);

  // Starts and stops, and the phases of SCL, from the levels on the time axis.
  // stop .. next start, where that is longer than 1 ms, while xwr is on
  std::vector<uint64_t> write_cycles;
  uint64_t shortest_high = ~0ull, shortest_low = ~0ull, last_stop = 0, scl_at = 0;
  int scl = 1;
  bool stopped = false;  // the last SDA edge while SCL was high was a stop
  for (const change& c : bus) {
    if (c.line == "SCL") {
      if (scl_at) {
        uint64_t& shortest = scl ? shortest_high : shortest_low;
        shortest = std::min(shortest, c.ns - scl_at);
      }
      scl = c.value;
      scl_at = c.ns;
    } else if (scl) {
      if (c.value == 0 && stopped && last_stop > xwr_on && c.ns - last_stop > 1 * ms)
        write_cycles.push_back(c.ns - last_stop);
      stopped = c.value == 1;
      if (stopped) last_stop = c.ns;
    }
  }
  // One write cycle after every byte written, each of 10 ms.
  EXPECT_EQ(write_cycles.size(), byte_writes);
  for (uint64_t gap : write_cycles) {
    EXPECT_GE(gap, 10 * ms);
    EXPECT_LE(gap, 10 * ms + 20 * us);
  }
  // 100 kHz: low at least 4.7 us, high 4.0 us (give or take the trace's unit).
  EXPECT_GE(shortest_low, 4700 - 100u);
  EXPECT_GE(shortest_high, 4000 - 100u);

  // An independent decoder finds every transfer: the two information blocks read, then every
  // byte of them and of the 10 channel blocks written and read back.
  if (run("command -v sigrok-cli").empty()) GTEST_SKIP() << "sigrok-cli is not installed";
  auto op = [](const char* what, unsigned address, uint8_t value) {
    char s[96];
    std::snprintf(s, sizeof s, "eeprom24xx-1: %s (addr=%02X, 1 byte): %02X", what, address & 0xFF,
                  value);
    return std::string(s);
  };
  std::vector<std::string> expected;
  std::vector<unsigned> written;
  for (unsigned a = 0; a < 16; ++a) written.push_back(a);
  for (unsigned a = 48; a < 176 + 8 * 10; ++a) written.push_back(a);
  for (unsigned a : written)
    if (a < 176) expected.push_back(op("Random access read", a, before[a]));
  // The backup: the whole EEPROM in one sequential read, before anything is written.
  std::string whole;
  for (unsigned a = 0; a < 2048; ++a) {
    char b[4];
    std::snprintf(b, sizeof b, a ? " %02X" : "%02X", before[a]);
    whole += b;
  }
  expected.push_back("eeprom24xx-1: Sequential random read (addr=00, 2048 bytes): " + whole);
  for (unsigned a : written) {
    expected.push_back(op("Byte write", a, after[a]));
    expected.push_back(op("Random access read", a, after[a]));
  }
  const std::string ops = run("sigrok-cli -I vcd -i " + path +
                              " -P i2c:scl=SCL:sda=SDA:address_format=unshifted,"
                              "eeprom24xx:chip=generic -A eeprom24xx=ops 2>&1");
  EXPECT_EQ(lines_with(ops, "eeprom24xx-1: "), expected) << ops.substr(0, 2000);
}

TEST_F(bus_trace, a_traced_fast_write_decodes_as_its_reads_page_writes_and_read_backs) {
  if (run("command -v sigrok-cli").empty()) GTEST_SKIP() << "sigrok-cli is not installed";
  compatible_write = false;
  radio.chip.memory = sim_radio::empty_image();  // 200 channels
  const std::string path = (dir.path / "bus.vcd").string();
  std::string error;
  ASSERT_TRUE(radio.trace.open(path, error)) << error;
  replace_channel(3, "  003   \xB3 145.6250  \xB3 -00.6000 \xB3 Tone  \xB3 100.0");
  replace_channel(150, "  150   \xB3 130.0000  \xB3  00.0000 \xB3 T/TSQ \xB3  67.0");
  const auto before = radio.chip.memory;
  write_all();
  ASSERT_TRUE(panels.errors.empty()) << panels.errors.front();
  ASSERT_TRUE(radio.trace.close(error)) << error;
  const auto after = radio.chip.memory;

  auto bytes = [](const std::array<uint8_t, 2048>& m, unsigned from, unsigned n) {
    std::string s;
    char b[4];
    for (unsigned a = from; a < from + n; ++a) {
      std::snprintf(b, sizeof b, "%s%02X", s.empty() ? "" : " ", m[a]);
      s += b;
    }
    return s;
  };
  auto op = [](const char* what, unsigned address, unsigned n, const std::string& data) {
    char s[96];
    std::snprintf(s, sizeof s, "eeprom24xx-1: %s (addr=%02X, %u byte%s): ", what, address & 0xFF,
                  n, n == 1 ? "" : "s");
    return s + data;
  };
  // The radio read once: the whole EEPROM in one sequential read, which is the backup and what
  // the Write starts from; then every page that changes: one page write and its read-back.
  std::vector<std::string> expected;
  expected.push_back(op("Sequential random read", 0, 2048, bytes(before, 0, 2048)));
  unsigned changed = 0;
  for (unsigned page = 0; page < 176 + 1600; page += 16) {
    if (bytes(before, page, 16) == bytes(after, page, 16)) continue;
    ++changed;
    expected.push_back(op("Page write", page, 16, bytes(after, page, 16)));
    expected.push_back(op("Sequential random read", page, 16, bytes(after, page, 16)));
  }
  EXPECT_GE(changed, 2u);  // at least the two channels' pages
  const std::string ops = run("sigrok-cli -I vcd -i " + path +
                              " -P i2c:scl=SCL:sda=SDA:address_format=unshifted,"
                              "eeprom24xx:chip=generic -A eeprom24xx=ops 2>&1");
  EXPECT_EQ(lines_with(ops, "eeprom24xx-1: "), expected) << ops.substr(0, 2000);
}

// ---- one read of the radio, and the shape of every transfer -----------------------------------

// The decoder's EEPROM operations, one line each ("Sequential random read (addr=30, 128 bytes):
// ...", without the bytes), and its bus events grouped into transfers from a start to a stop
// ("Start", "Address read: A1", "NACK", "Stop"; the bit lines and the Read / Write labels left
// out).
struct decoded_bus {
  std::vector<std::string> ops;
  std::vector<std::vector<std::string>> transfers;
  // The clock pulses of each transfer, counted on the trace itself: the times SCL rose between
  // its start and its stop. The decoder lists no clock that carries less than a whole bit.
  std::vector<int> clocks;
};

// Transfers from a start to a stop, as the lines of the trace show them.
std::vector<int> clocks_per_transfer(const trace_file& t) {
  std::vector<int> clocks;
  int scl = 1, sda = 1, rises = 0;
  bool inside = false;
  for (size_t i = 0; i < t.changes.size(); ++i) {
    const change& c = t.changes[i];
    if (c.line == "SCL") {
      if (c.value && !scl) ++rises;
      scl = c.value;
    } else if (c.line == "SDA") {
      if (i >= t.lines.size() && scl && sda && !c.value && !inside) inside = true, rises = 0;
      if (i >= t.lines.size() && scl && !sda && c.value && inside) {
        clocks.push_back(rises);
        inside = false;
      }
      sda = c.value;
    }
  }
  return clocks;
}

decoded_bus decode(const std::string& vcd) {
  decoded_bus d;
  const std::string pds = " -P i2c:scl=SCL:sda=SDA:address_format=unshifted";
  for (const std::string& line :
       lines_with(run("sigrok-cli -I vcd -i " + vcd + pds + ",eeprom24xx:chip=generic" +
                      " -A eeprom24xx=ops 2>&1"),
                  "eeprom24xx-1: "))
    d.ops.push_back(line.substr(14, line.find("):") + 1 - 14));
  std::vector<std::string> transfer;
  for (const std::string& line : lines_with(run("sigrok-cli -I vcd -i " + vcd + pds + " 2>&1"),
                                            "i2c-1: ")) {
    const std::string e = line.substr(7);
    if (e == "0" || e == "1" || e == "Read" || e == "Write") continue;
    if (e == "Start") transfer.clear();
    transfer.push_back(e);
    if (e == "Stop") d.transfers.push_back(transfer);
  }
  d.clocks = clocks_per_transfer(read_trace(vcd));
  return d;
}

std::string read_op(unsigned addr, unsigned n) {
  char s[80];
  std::snprintf(s, sizeof s, "Sequential random read (addr=%02X, %u bytes)", addr & 0xFF, n);
  return s;
}

TEST_F(bus_trace, a_fast_read_is_sequential_reads_only_and_retries_a_missing_acknowledge_so) {
  if (run("command -v sigrok-cli").empty()) GTEST_SKIP() << "sigrok-cli is not installed";
  compatible_write = false;
  // The chip hears, for each block the Read asks for: device address, word address, device
  // address with the read bit; the two information blocks are each followed by the poll asking
  // whether the radio still answers. Received byte 8 + 3 * 4 + 2 is the read form of channel 4's.
  struct row {
    const char* name;
    long nack_at;
  };
  for (const row& r : {row{"answering", -1}, row{"channel 4's read unanswered once", 22},
                       row{"the information block's read unanswered once", 2}}) {
    SCOPED_TRACE(r.name);
    sim_radio radio;
    radio.chip.memory[6] = 0x02;  // 10 channels
    radio.chip.memory[7] = 0x00;
    radio.chip.nack_at_byte = r.nack_at;
    set_port_backend(&radio);
    const std::string path = (dir.path / "read.vcd").string();
    std::string error;
    ASSERT_TRUE(radio.trace.open(path, error)) << error;
    panels.errors.clear();
    read_all();
    ASSERT_TRUE(panels.errors.empty()) << panels.errors.front();
    ASSERT_TRUE(radio.trace.close(error)) << error;

    std::vector<std::string> expected = {read_op(0, 16), read_op(48, 128)};
    for (unsigned n = 0; n < 10; ++n) expected.push_back(read_op(176 + 8 * n, 8));
    const decoded_bus bus = decode(path);
    std::vector<std::string> complete;  // the reads that got their bytes
    for (const std::string& op : bus.ops) {
      EXPECT_EQ(op.find("Random access read"), std::string::npos) << op;
      if (op.find("Sequential random read") == 0) complete.push_back(op);
    }
    EXPECT_EQ(complete, expected);
    // The unanswered read is abandoned at its read address, and the same read made again.
    int unanswered = 0;
    for (const auto& t : bus.transfers)
      for (size_t i = 1; i < t.size(); ++i)
        unanswered += t[i - 1].rfind("Address read", 0) == 0 && t[i] == "NACK";
    EXPECT_EQ(unanswered, r.nack_at < 0 ? 0 : 1);
    set_port_backend(&this->radio);
  }
}

TEST_F(bus_trace, every_acknowledge_poll_is_start_address_and_stop_or_one_byte_read) {
  if (run("command -v sigrok-cli").empty()) GTEST_SKIP() << "sigrok-cli is not installed";
  compatible_write = false;
  radio.chip.write_cycle_us = 5000;  // 1 ms between polls: several find the chip busy
  const std::string path = (dir.path / "bus.vcd").string();
  std::string error;
  ASSERT_TRUE(radio.trace.open(path, error)) << error;
  replace_channel(0, "  000   \xB3 145.6250  \xB3 -00.6000 \xB3 Tone  \xB3 100.0");
  replace_channel(9, "  009   \xB3 130.0000  \xB3  00.0000 \xB3 T/TSQ \xB3  67.0");
  write_all();
  ASSERT_TRUE(panels.errors.empty()) << panels.errors.front();
  ASSERT_TRUE(radio.trace.close(error)) << error;

  // A poll is a transfer that begins with the read form of the device address: the chip, busy,
  // does not acknowledge it and the transfer ends there (8 address bits, the acknowledge clock,
  // and the clock rising for the stop); once it answers, the one byte it puts out is clocked in
  // and the transfer stopped (the stop's first clock is where the decoder sees an acknowledge).
  int busy = 0, answered = 0;
  const decoded_bus bus = decode(path);
  ASSERT_EQ(bus.clocks.size(), bus.transfers.size());
  for (size_t i = 0; i < bus.transfers.size(); ++i) {
    const auto& t = bus.transfers[i];
    if (t.size() < 2 || t[1].rfind("Address read: A", 0) != 0) continue;
    std::string shape;
    for (const std::string& e : t) shape += (shape.empty() ? "" : ", ") + e;
    shape += "; " + std::to_string(bus.clocks[i]) + " clocks";
    if (t.size() == 4 && t[2] == "NACK" && t[3] == "Stop" && bus.clocks[i] == 8 + 1 + 1) {
      ++busy;
    } else if (t.size() == 6 && t[2] == "ACK" && t[3].rfind("Data read: ", 0) == 0 &&
               t[5] == "Stop" && bus.clocks[i] == 8 + 1 + 8 + 1) {
      ++answered;
    } else {
      ADD_FAILURE() << "a poll shaped " << shape;
    }
  }
  EXPECT_GT(busy, 0);
  // The read's poll, and one for each of the two pages that change.
  EXPECT_EQ(answered, 1 + 2);
}

// The sinks of a command run without the screen.
struct quiet_progress : progress_sink {
  void phase(radio_phase) override {}
  void done(int, int) override {}
};
struct recorded_messages : message_sink {
  std::vector<std::string> lines;
  void message(const char* text) override { lines.emplace_back(text); }
  void capacity_exceeded(int, int) override { lines.emplace_back("capacity"); }
};

// A restore takes the Fast Write's way: after the backup's one read of the whole EEPROM, each
// page holding a byte of the image that differs is one page write, the polls that wait out its
// write cycle, and one read back; pages that already hold the image are not touched.
TEST_F(bus_trace, a_traced_restore_decodes_as_page_writes_each_polled_and_read_back) {
  if (run("command -v sigrok-cli").empty()) GTEST_SKIP() << "sigrok-cli is not installed";
  compatible_write = false;
  radio.chip.memory = sim_radio::empty_image();
  const auto before = radio.chip.memory;
  auto image = before;
  for (unsigned a : {7u, 200u, 207u, 1500u, 2047u}) image[a] ^= 0x3C;  // pages 0, 192, 1488, 2032
  const std::string path = (dir.path / "bus.vcd").string();
  std::string error;
  ASSERT_TRUE(radio.trace.open(path, error)) << error;
  quiet_progress progress;
  recorded_messages messages;
  ASSERT_EQ(restore_radio(image, progress, messages, "t.img"), radio_result::done);
  EXPECT_TRUE(messages.lines.empty()) << messages.lines.front();
  ASSERT_TRUE(radio.trace.close(error)) << error;
  EXPECT_TRUE(radio.chip.memory == image);

  const decoded_bus bus = decode(path);
  std::vector<std::string> expected = {read_op(0, 2048)};
  for (unsigned page : {0u, 192u, 1488u, 2032u}) {
    char w[80];
    std::snprintf(w, sizeof w, "Page write (addr=%02X, 16 bytes)", page & 0xFF);
    expected.push_back(w);
    expected.push_back(read_op(page, 16));
  }
  EXPECT_EQ(bus.ops, expected);

  // Each transfer by its kind: a page write (16 data bytes after the word address), a poll (a
  // transfer that begins with the read form of the device address) answered or not, a read.
  std::string kinds;
  for (const auto& t : bus.transfers) {
    ASSERT_GE(t.size(), 2u);
    int data_written = 0;
    bool reads = false;
    for (const std::string& e : t) {
      data_written += e.rfind("Data write", 0) == 0;
      reads = reads || e.rfind("Address read", 0) == 0;
    }
    if (t[1].rfind("Address read", 0) == 0)
      kinds += t[2] == "ACK" ? 'P' : 'p';
    else if (reads)
      kinds += 'R';
    else if (data_written == 17)
      kinds += 'W';
    else
      ADD_FAILURE() << "a transfer with " << data_written << " bytes written";
  }
  // The backup's read and its poll; then per page its write, at least one poll the busy chip
  // leaves unanswered, the one it answers, and the read-back.
  const std::regex shape("RP(Wp+PR){4}");
  EXPECT_TRUE(std::regex_match(kinds, shape)) << kinds;
}

TEST_F(bus_trace, a_backup_read_unanswered_once_is_read_again_whole_and_kept) {
  if (run("command -v sigrok-cli").empty()) GTEST_SKIP() << "sigrok-cli is not installed";
  compatible_write = false;
  radio.chip.nack_at_byte = 2;  // the read form of the device address of the first try
  const std::string path = (dir.path / "bus.vcd").string();
  std::string error;
  ASSERT_TRUE(radio.trace.open(path, error)) << error;
  replace_channel(0, "  000   \xB3 145.6250  \xB3 -00.6000 \xB3 Tone  \xB3 100.0");
  const auto before = radio.chip.memory;
  quiet_progress progress;
  recorded_messages messages;
  std::string backup;
  ASSERT_EQ(write_radio(progress, messages, "t.rmp", &backup), radio_result::done);
  EXPECT_TRUE(messages.lines.empty());
  ASSERT_TRUE(radio.trace.close(error)) << error;

  ASSERT_FALSE(backup.empty());
  const std::string kept = read_file(state.backups() / backup);
  EXPECT_EQ(kept, std::string(before.begin(), before.end()));
  const decoded_bus bus = decode(path);
  ASSERT_FALSE(bus.ops.empty());
  EXPECT_EQ(bus.ops.front(), read_op(0, 2048));
  for (const std::string& op : bus.ops)
    EXPECT_EQ(op.find("Random access read"), std::string::npos) << op;
}

TEST_F(bus_trace, a_trace_file_that_cannot_be_written_is_refused_with_its_reason) {
  struct row {
    std::string path;
    const char* reason;
  };
  const row rows[] = {
      {(dir.path / "no-such-dir" / "bus.vcd").string(), "No such file or directory"},
      {dir.path.string(), "Is a directory"},
  };
  for (const row& r : rows) {
    std::string error;
    EXPECT_FALSE(radio.trace.open(r.path, error));
    EXPECT_EQ(error, "cannot write the bus trace " + r.path + ": " + r.reason);
    EXPECT_FALSE(radio.trace.is_open());
  }
}

TEST_F(bus_trace, a_trace_that_could_not_be_written_completely_is_reported_at_its_end) {
  std::ifstream full("/dev/full");
  if (!full) GTEST_SKIP() << "no /dev/full";
  std::string error;
  ASSERT_TRUE(radio.trace.open("/dev/full", error)) << error;
  session.keys({keys::enter});  // leaves the Information box
  information();
  EXPECT_TRUE(panels.errors.empty());  // the command itself went on
  EXPECT_FALSE(radio.trace.close(error));
  EXPECT_EQ(error, "the bus trace /dev/full could not be written completely");
}

}  // namespace
