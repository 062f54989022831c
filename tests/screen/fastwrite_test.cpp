// Fast Write against the simulated radio, through the Write command on the headless screen: it
// leaves the radio holding exactly the bytes the compatible Write leaves, for any radio and any
// table; it ends every fault with the compatible Write's message for the block and the same
// rules for what the EEPROM then holds, or gets through by the byte-by-byte fallback; its
// progress follows the pages it writes; and its bus decodes as page writes and sequential reads.
#include "radio/fastwrite.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "harness.h"
#include "model/channel.h"
#include "model/settings.h"
#include "radio/commands.h"
#include "radio/dtmfcode.h"
#include "radio/eeprom.h"
#include "radio/link.h"
#include "sim/sim.h"
#include "sim_link.h"
#include "temp_dir.h"
#include "ui/window.h"

namespace fs = std::filesystem;

namespace {

using image = std::array<uint8_t, eeprom_24c16::size>;

// The simulated radio, noting the progress dialog's line and percentage whenever they changed
// since the program last touched the port.
struct watched_radio : sim_radio {
  struct view {
    std::string line, percent;
    bool operator==(const view&) const = default;
  };
  std::vector<view> seen;
  void write_data(uint8_t value) override {
    sim_radio::write_data(value);
    view v{screen_text(9, 23, 33), screen_text(11, 51, 4)};
    if (seen.empty() || !(seen.back() == v)) seen.push_back(v);
  }
};

struct fast_writes : ::testing::Test {
  temp_state_home state;  // the backups of its Writes
  headless_session session;
  panel_recorder panels;

  void SetUp() override {
    set_panel_recorder(&panels);
    port = 0;
    printer_port = 1;
    reset_radio_settings();
    new_channel_list();
  }
  void TearDown() override {
    set_port_backend(nullptr);
    set_panel_recorder(nullptr);
    compatible_write = false;
    reset_radio_settings();
    new_channel_list();
  }

  bool untimed = false;  // the radios of written() neither keep nor check the bus timing

  // One Write command, the fast or the compatible way, into `radio` as it stands.
  void write(sim_radio& radio, bool compatible) {
    set_port_backend(&radio);
    compatible_write = compatible;
    panels.errors.clear();
    write_all();
    set_port_backend(nullptr);
  }
  // What a Write leaves in a radio that held `start`, with no fault.
  image written(const image& start, bool compatible) {
    sim_radio radio;
    radio.timed = !untimed;
    radio.chip.memory = start;
    write(radio, compatible);
    EXPECT_TRUE(panels.errors.empty()) << panels.errors.front();
    return radio.chip.memory;
  }
};

std::string row_text(int number, const char* frequency, const char* offset) {
  char row[channel_row_size];
  merge_channel(row, number, frequency, 2, offset, 1, 2, 12);
  return row;
}

// ---- the same bytes either way -----------------------------------------------------------

const uint8_t capacity_codes[][2] = {{0x01, 0x99}, {0x00, 0x49}, {0x00, 0x39}, {0x02, 0x00}};

// A channel block that passes every check, drawn at random.
void random_valid_block(std::mt19937& r, uint8_t block[channel_block_size]) {
  char row[channel_row_size];
  for (;;) {
    auto n = [&](unsigned k) { return unsigned(r() % k); };
    block[0] = uint8_t(0x80 | n(4) << 4 | 1);
    block[1] = uint8_t((3 + n(5)) << 4 | n(10));
    block[2] = uint8_t(n(10) << 4 | n(10));
    block[3] = uint8_t(r());
    block[4] = uint8_t(n(10) << 4 | n(10));
    block[5] = uint8_t(n(4) << 4 | n(16));
    const unsigned ctcss_modes[] = {0, 1, 3};
    block[6] = uint8_t(ctcss_modes[n(3)] << 2 | n(3));
    block[7] = uint8_t(2 * n(38));
    if (decode_channel(block, 0, row) == 1) return;
  }
}

// A radio as it may come: valid information block with one of the capacity codes, and every
// other byte random, the channel blocks a mix of valid ones, blocks not in use and garbage.
image random_radio(std::mt19937& r) {
  image m;
  for (uint8_t& b : m) b = uint8_t(r());
  m[0] = 0xA5;
  const auto& code = capacity_codes[r() % 4];
  m[6] = code[0];
  m[7] = code[1];
  for (int n = 0; n < channel_count; ++n) {
    uint8_t* block = &m[calc_addr(n)];
    switch (r() % 3) {
      case 0: random_valid_block(r, block); break;
      case 1: block[0] &= 0x7F; break;  // not in use, the other bits whatever they are
      default: break;                   // garbage
    }
  }
  return m;
}

// The table and the settings a user may write into it: each channel kept as the radio has it,
// blanked or new, in proportions that differ from case to case (from nothing changed to
// everything); the settings the radio's own, one of them changed, or all drawn at random.
void random_table_and_settings(std::mt19937& r, const image& radio) {
  const int channels = capacity(radio[6], radio[7]);
  const unsigned keep = r() % 101, blank = r() % 101;  // per cent
  new_channel_list();
  for (int n = 0; n < channels; ++n) {
    char row[channel_row_size];
    const unsigned roll = r() % 100;
    int kind = roll < keep ? 0 : roll < keep + (100 - keep) * blank / 100 ? 1 : 2;
    if (kind == 0 && decode_channel(&radio[calc_addr(n)], n, row) < 0) kind = 2;
    if (kind == 0 && decode_channel(&radio[calc_addr(n)], n, row) == 0) kind = 1;
    if (kind == 1) continue;  // new_channel_list left it blank
    if (kind == 2) {
      uint8_t block[channel_block_size];
      random_valid_block(r, block);
      decode_channel(block, n, row);
    }
    replace_channel(n, row);
  }

  std::memcpy(&info_block, &radio[info_block_address], sizeof info_block);
  std::memcpy(&dtmf_info_block, &radio[dtmf_info_block_address], sizeof dtmf_info_block);
  decode_settings();
  auto pick = [&](int lo, int hi) { return lo + int(r() % unsigned(hi - lo + 1)); };
  const int how = pick(0, 2);
  if (how == 0) return;
  const char* dtmf = "0123456789ABCD*#";
  auto digits = [&](char* out) {
    const int len = pick(0, dial_string_length);
    for (int i = 0; i < len; ++i) out[i] = dtmf[pick(0, 15)];
    out[len] = '\0';
  };
  int* choices[] = {&lcd_display, &write_protect, &groupcall, &aof, &bcl, &bs, &transfer,
                    &monitor, &ctcss, &scan, &beep, &power};
  int* fours[] = {&ani_timing, &c1wait, &bptime, &c1tran, &dtmfcall, &answer};
  const int changes = how == 1 ? 1 : 40;
  for (int i = 0; i < changes; ++i) {
    switch (pick(0, 6)) {
      case 0: *choices[pick(0, 11)] = pick(1, 2); break;
      case 1: *fours[pick(0, 5)] = pick(1, 4); break;
      case 2: tot = pick(1, 16); break;
      case 3: digits(ani_memory); break;
      case 4: digits(auto_dialer_memory[pick(0, auto_dialer_count - 1)]); break;
      case 5:
        self_code[pick(0, 2)] = char('0' + pick(0, 9));
        env_code[pick(0, 2)] = char('0' + pick(0, 9));
        break;
      default: middle_code[0] = dtmf[pick(0, 15)]; break;
    }
  }
}

// Seeded and repeatable; the cases are spread over several tests so that they run side by side.
constexpr int cases_per_part = 300;
struct equivalence : fast_writes, ::testing::WithParamInterface<int> {};

TEST_P(equivalence, fast_and_compatible_writes_leave_the_same_bytes) {
  const int part = GetParam();
  // Only the bytes are compared: the radios run untimed (the bus timing has tests of its own).
  scoped_bus_timing unpaced(no_pauses);
  untimed = true;
  for (int i = 0; i < cases_per_part; ++i) {
    const unsigned seed = unsigned(part * cases_per_part + i);
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 r(seed);
    const image start = random_radio(r);
    random_table_and_settings(r, start);
    const image compatible = written(start, true);
    const image fast = written(start, false);
    if (compatible != fast) {
      for (size_t a = 0; a < fast.size(); ++a)
        if (fast[a] != compatible[a]) {
          ADD_FAILURE() << "address " << a << ": fast " << int(fast[a]) << ", compatible "
                        << int(compatible[a]) << ", before " << int(start[a]);
          break;
        }
      return;
    }
  }
}
INSTANTIATE_TEST_SUITE_P(seeded, equivalence, ::testing::Range(0, 8));

// Read takes each channel block by one sequential read instead of a random read per byte; it
// must find the same table, settings and messages, invalid blocks included.
TEST_F(fast_writes, fast_and_compatible_reads_find_the_same_table_settings_and_messages) {
  for (unsigned seed = 0; seed < 400; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 r(seed);
    image start = random_radio(r);
    // Mostly radios that read whole; every fourth has one invalid block somewhere.
    char row[channel_row_size];
    for (int n = 0; n < channel_count; ++n)
      if (decode_channel(&start[calc_addr(n)], n, row) < 0) start[calc_addr(n)] &= 0x7F;
    if (seed % 4 == 0) start[calc_addr(int(r() % capacity(start[6], start[7])))] = 0xFF;
    struct result {
      std::vector<std::string> table, errors;
      std::string settings;
    } got[2];
    for (int compatible = 0; compatible < 2; ++compatible) {
      sim_radio radio;
      radio.chip.memory = start;
      set_port_backend(&radio);
      compatible_write = compatible;
      panels.errors.clear();
      reset_radio_settings();
      new_channel_list();
      is_saved = 1;
      read_all();
      set_port_backend(nullptr);
      got[compatible] = {channel_rows(), panels.errors, settings_text()};
    }
    EXPECT_EQ(got[0].table, got[1].table);
    EXPECT_EQ(got[0].errors, got[1].errors);
    EXPECT_EQ(got[0].settings, got[1].settings);
    if (HasFailure()) return;
  }
}

// ---- faults --------------------------------------------------------------------------------
// The radio before: valid, 200 channels, every block in use with 130.0000 MHz, settings at the
// radio's defaults and the reserved bytes marked. The table and the settings differ from it in
// every page, so the Write puts 109 whole pages in this order: the information block (page 0),
// the DTMF block (pages 1-8), then channels 2j and 2j + 1 in page 9 + j.
image radio_before() {
  image m = sim_radio::empty_image();
  for (int a : {3, 4, 5, 8, 9, 10, 11, 13, 14, 15}) m[size_t(a)] = uint8_t(0x30 + a);
  for (int a = 48 + 22; a < 48 + 32; ++a) m[size_t(a)] = 0xC5;
  const uint8_t block_130[8] = {0x81, 0x30, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x4A};
  for (int n = 0; n < 200; ++n) std::memcpy(&m[calc_addr(n)], block_130, 8);
  return m;
}

void table_unlike_the_radio() {
  for (int n = 0; n < channel_count; ++n) replace_channel(n, row_text(n, "145.62", "-00.60").c_str());
  lcd_display = 2;
  std::strcpy(self_code, "123");
  tot = 5;
  std::strcpy(ani_memory, "123456789123456789123456");
  for (auto& m : auto_dialer_memory) std::strcpy(m, "987654321987654321987654");
}

// The table and the settings a Read of `radio` would give.
void table_as_the_radio_holds(const image& radio) {
  std::memcpy(&info_block, &radio[info_block_address], sizeof info_block);
  std::memcpy(&dtmf_info_block, &radio[dtmf_info_block_address], sizeof dtmf_info_block);
  decode_settings();
  new_channel_list();
  for (int n = 0; n < capacity(radio[6], radio[7]); ++n) {
    char row[channel_row_size];
    const int result = decode_channel(&radio[calc_addr(n)], n, row);
    ASSERT_GE(result, 0) << "channel " << n;
    if (result > 0) replace_channel(n, row);
  }
}

constexpr int pages_written = 1 + 8 + 100;
constexpr unsigned page_address(int k) {
  return k == 0 ? 0u : k <= 8 ? 48u + 16u * unsigned(k - 1) : 176u + 16u * unsigned(k - 9);
}
constexpr int info_page = 0;
constexpr int dtmf_page(int i) { return 1 + i; }
constexpr int channel_page(int n) { return 9 + n / 2; }

// Bytes the EEPROM receives: the backup, read first, is one sequential read of the whole EEPROM
// (device address, word address, device address with the read bit) and the current-address read
// that asks whether the radio still answers; the information blocks are taken from it. Then every
// page: device and word address, 16 data bytes, the poll the chip hears once its write cycle is
// over, and the three address bytes of the read-back.
constexpr long received_backup = 3 + 1;
constexpr long received_per_page = 2 + 16 + 1 + 3;
constexpr long page_data = 2, page_poll = 18, page_read_back = 19;
constexpr long received(int page, long offset) {
  return received_backup + received_per_page * page + offset;
}
// Bytes committed before page k, while nothing has been written twice.
constexpr long committed(int page, int byte) { return 16L * page + byte; }
constexpr long for_ever = 1L << 30;

struct fault_case {
  const char* name;
  void (*arm)(eeprom_24c16&);
  const char* message;  // empty: the Write gets through
  int complete_pages;   // pages 0 .. complete_pages - 1 hold what the Write puts
  int untouched_from;   // pages from here on hold what they held before
};

const fault_case fault_cases[] = {
    {"power lost in the information page", [](eeprom_24c16& c) {
       c.power_lost_at_byte = received(info_page, page_data + 5);
     }, "Information Block Write Failed", 0, 0},
    {"power lost at the word address of DTMF page 3", [](eeprom_24c16& c) {
       c.power_lost_at_byte = received(dtmf_page(3), 1);
     }, "DTMF Information Block Write Failed", dtmf_page(3), dtmf_page(3)},
    {"power lost in channel 3's half of its page", [](eeprom_24c16& c) {
       c.power_lost_at_byte = received(channel_page(3), page_data + 8 + 4);
     }, "Write Operation Failed; Channel 2", channel_page(2), channel_page(2)},
    {"power lost at the poll after channels 82 and 83", [](eeprom_24c16& c) {
       c.power_lost_at_byte = received(channel_page(82), page_poll);
     }, "Write Operation Failed; Channel 82", channel_page(82) + 1, channel_page(82) + 1},
    {"power lost reading back the last page", [](eeprom_24c16& c) {
       c.power_lost_at_byte = received(channel_page(199), page_read_back + 1);
     }, "Write Operation Failed; Channel 198", pages_written, pages_written},
    {"stops acknowledging at the information page's read-back", [](eeprom_24c16& c) {
       c.nack_at_byte = received(info_page, page_read_back);
       c.nack_count = for_ever;
     }, "Information Block Write Failed", 1, 1},
    {"stops acknowledging in DTMF page 6", [](eeprom_24c16& c) {
       c.nack_at_byte = received(dtmf_page(6), page_data);
       c.nack_count = for_ever;
     }, "DTMF Information Block Write Failed", dtmf_page(6), dtmf_page(6)},
    {"stops acknowledging at channel 120", [](eeprom_24c16& c) {
       c.nack_at_byte = received(channel_page(120), 0);
       c.nack_count = for_ever;
     }, "Write Operation Failed; Channel 120", channel_page(120), channel_page(120)},
    {"every byte stored wrong from information byte 2", [](eeprom_24c16& c) {
       c.mismatch_at_write = committed(info_page, 2);
       c.mismatch_count = for_ever;
     }, "Information Block Write Failed", 0, 1},
    {"every byte stored wrong from DTMF page 2", [](eeprom_24c16& c) {
       c.mismatch_at_write = committed(dtmf_page(2), 0);
       c.mismatch_count = for_ever;
     }, "DTMF Information Block Write Failed", dtmf_page(2), dtmf_page(3)},
    // The page write stores channel 7 wrong, and its rewrite once more; channel 6 was read back
    // right and is not written again.
    {"channel 7 stored wrong by the page and by the rewrite", [](eeprom_24c16& c) {
       c.mismatch_at_write = committed(channel_page(7), 8);
       c.mismatch_count = 8 + 1;
     }, "Write Operation Failed; Channel 7", channel_page(7), channel_page(7) + 1},
    {"one byte of channel 5 stored wrong once", [](eeprom_24c16& c) {
       c.mismatch_at_write = committed(channel_page(5), 8 + 1);
     }, "", pages_written, pages_written},
    {"a chip whose write cycle is 10 ms", [](eeprom_24c16& c) { c.write_cycle_us = 10000; }, "",
     pages_written, pages_written},
    {"a write cycle that never ends", [](eeprom_24c16& c) { c.cycle_never_ends = true; },
     "Information Block Write Failed", 1, 1},
    {"a chip that takes only the first byte of a page write", [](eeprom_24c16& c) {
       c.first_byte_only = true;
     }, "", pages_written, pages_written},
    {"stops answering half-way through the backup", [](eeprom_24c16& c) {
       c.power_lost_at_sent = 700;
     }, "Backup Read Failed; Radio Not Changed", 0, 0},
};

TEST_F(fast_writes, every_fault_ends_as_the_compatible_write_would_or_the_fallback_finishes) {
  const image before = radio_before();
  table_unlike_the_radio();
  sim_radio clean;
  clean.chip.memory = before;
  write(clean, false);
  ASSERT_TRUE(panels.errors.empty()) << panels.errors.front();
  ASSERT_EQ(clean.chip.bytes_committed, unsigned(16 * pages_written)) << "every page once";
  const image complete = clean.chip.memory;
  ASSERT_EQ(complete, written(before, true));

  for (const fault_case& c : fault_cases) {
    SCOPED_TRACE(c.name);
    watched_radio radio;
    radio.chip.memory = before;
    c.arm(radio.chip);
    write(radio, false);
    const bool fails = *c.message != '\0';
    if (fails) {
      EXPECT_EQ(panels.errors, std::vector<std::string>{c.message});
    } else {
      EXPECT_TRUE(panels.errors.empty()) << panels.errors.front();
    }

    // Only a complete Write restarts the radio.
    bool restarted = false;
    for (const auto& v : radio.seen)
      restarted = restarted || v.line.find("Resetting Radio") != std::string::npos;
    EXPECT_EQ(restarted, !fails);

    image expected = before;
    std::vector<bool> checked(expected.size(), true);
    for (int k = 0; k < pages_written; ++k)
      for (unsigned a = page_address(k); a < page_address(k) + 16; ++a) {
        if (k < c.complete_pages) expected[a] = complete[a];
        checked[a] = k < c.complete_pages || k >= c.untouched_from;
      }
    for (size_t a = 0; a < expected.size(); ++a)
      if (checked[a] && radio.chip.memory[a] != expected[a]) {
        ADD_FAILURE() << "EEPROM address " << a << " holds " << int(radio.chip.memory[a])
                      << ", not " << int(expected[a]);
        break;
      }
    if (std::strstr(c.message, "Not Changed")) {
      EXPECT_EQ(radio.chip.writes, 0u);
    }
  }
}

// A data byte of a page write that is not acknowledged ends that transfer without a stop, so the
// chip commits none of the page; only then is the page written again byte by byte. (A byte
// ending in a 1 bit is taken: only there does the writer see the missing acknowledge.)
TEST_F(fast_writes, a_page_whose_data_byte_is_not_acknowledged_is_abandoned_then_rewritten) {
  const image before = radio_before();
  table_unlike_the_radio();
  const image complete = written(before, true);

  // Notes how many bytes the chip had committed when it heard the byte after the one it did not
  // acknowledge: the first byte of whatever the Write does next.
  struct noting_radio : sim_radio {
    long nacked = -1, committed_then = -1;
    void write_data(uint8_t value) override {
      sim_radio::write_data(value);
      if (committed_then < 0 && long(chip.bytes_received) > nacked)
        committed_then = long(chip.bytes_committed);
    }
  };
  for (int page : {info_page, dtmf_page(4), channel_page(31)}) {
    SCOPED_TRACE("page " + std::to_string(page));
    // The last such byte, so that the bytes before it are in the chip's latch.
    unsigned k = 15;
    while (k > 0 && !(complete[page_address(page) + k] & 1)) --k;
    ASSERT_GT(k, 0u) << "no byte after the first ends in a 1 bit";
    noting_radio radio;
    radio.chip.memory = before;
    radio.nacked = received(page, page_data + long(k));
    radio.chip.nack_at_byte = radio.nacked;
    write(radio, false);
    EXPECT_TRUE(panels.errors.empty()) << panels.errors.front();
    EXPECT_EQ(radio.committed_then, committed(page, 0));
    // Every page once: the abandoned one by its rewrite alone.
    EXPECT_EQ(radio.chip.bytes_committed, 16u * pages_written);
    EXPECT_EQ(radio.chip.memory, complete);
  }
}

// ---- restore ---------------------------------------------------------------------------------
// The restore takes the same way: each page holding a byte that differs written whole, polled and
// read back, a failing page written again byte by byte; the radio ends with the image's bytes,
// and a fault ends with the compatible restore's message.

struct restore_run {
  radio_result result = radio_result::failed;
  std::vector<std::string> messages;
  image after{};
  unsigned long committed = 0;  // bytes the chip committed during the restore
};

struct recorded_messages : message_sink {
  std::vector<std::string> lines;
  void message(const char* text) override { lines.emplace_back(text); }
  void capacity_exceeded(int, int) override { lines.emplace_back("capacity"); }
};
struct quiet_progress : progress_sink {
  void phase(radio_phase) override {}
  void done(int, int) override {}
};

restore_run restore(sim_radio& radio, const image& target, bool compatible) {
  set_port_backend(&radio);
  compatible_write = compatible;
  quiet_progress progress;
  recorded_messages messages;
  restore_run r;
  const unsigned long before = radio.chip.writes;
  r.result = restore_radio(target, progress, messages, "t.img");
  set_port_backend(nullptr);
  r.messages = messages.lines;
  r.after = radio.chip.memory;
  r.committed = radio.chip.writes - before;
  return r;
}

unsigned pages_differing(const image& a, const image& b) {
  unsigned n = 0;
  for (unsigned p = 0; p < a.size(); p += 16) n += std::memcmp(&a[p], &b[p], 16) != 0;
  return n;
}

TEST_F(fast_writes, a_fast_restore_leaves_the_bytes_the_compatible_one_leaves_writing_pages_once) {
  scoped_bus_timing unpaced(no_pauses);
  for (unsigned seed = 0; seed < 200; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 r(seed);
    const image start = random_radio(r);
    // The image to restore: from one byte changed to every byte, in runs of any length.
    image target = start;
    const unsigned share = seed == 0 ? 0 : 1 + r() % 100;  // per cent of the runs changed
    for (unsigned a = 0; a < target.size();) {
      const unsigned run = 1 + r() % 40;
      const bool change = r() % 100 < share;
      for (unsigned i = 0; i < run && a < target.size(); ++i, ++a)
        if (change) target[a] = uint8_t(target[a] + 1 + r() % 255);
    }
    if (r() % 2) target[r() % target.size()] ^= 0x01;  // a lone byte somewhere
    sim_radio fast_radio, compatible_radio;
    fast_radio.timed = compatible_radio.timed = false;
    fast_radio.chip.memory = compatible_radio.chip.memory = start;
    const restore_run fast = restore(fast_radio, target, false);
    const restore_run compatible = restore(compatible_radio, target, true);
    EXPECT_EQ(fast.result, radio_result::done);
    EXPECT_TRUE(fast.messages.empty()) << fast.messages.front();
    EXPECT_EQ(compatible.result, radio_result::done);
    EXPECT_TRUE(fast.after == target) << "the fast restore left other bytes";
    EXPECT_TRUE(compatible.after == target) << "the compatible restore left other bytes";
    // Each page that differs once, whole; nothing else.
    EXPECT_EQ(fast.committed, 16ul * pages_differing(start, target));
    if (HasFailure()) return;
  }
}

// The radio before the restore is an empty one; the image differs in four pages: bytes 5 and 6
// (page 0, at 0), 200 and 201 (page 1, at 192), 1000 (page 2, at 992) and 2047 (page 3, at
// 2032). The chip hears the backup's read and poll, then for each page the bytes counted as the
// Write's are.
constexpr unsigned restore_page_address[] = {0, 192, 992, 2032};

struct restore_fault_case {
  const char* name;
  void (*arm)(eeprom_24c16&);
  const char* message;  // empty: the restore gets through
  int complete_pages;   // pages 0 .. complete_pages - 1 hold the image's bytes
  int untouched_from;   // pages from here on hold what they held before
};

const restore_fault_case restore_fault_cases[] = {
    {"stops acknowledging at the word address of page 2", [](eeprom_24c16& c) {
       c.nack_at_byte = received(2, 1);
       c.nack_count = for_ever;
     }, "Restore Failed; Byte 1000", 2, 2},
    {"power lost at the poll after page 1", [](eeprom_24c16& c) {
       c.power_lost_at_byte = received(1, page_poll);
     }, "Restore Failed; Byte 200", 2, 2},
    {"power lost in the data of page 0", [](eeprom_24c16& c) {
       c.power_lost_at_byte = received(0, page_data + 7);
     }, "Restore Failed; Byte 5", 0, 0},
    {"every byte stored wrong from page 3", [](eeprom_24c16& c) {
       c.mismatch_at_write = committed(3, 0);
       c.mismatch_count = for_ever;
     }, "Restore Failed; Byte 2047", 3, 4},
    {"a write cycle that never ends", [](eeprom_24c16& c) { c.cycle_never_ends = true; },
     "Restore Failed; Byte 5", 1, 1},
    // Not read back, the page may hold a wrong byte where it was already right: the rewrite
    // puts back that one too. (The read form of the device address is the one whose missing
    // acknowledge the writer sees.)
    {"page 1 stored wrong at a byte it kept, and its read-back unanswered once",
     [](eeprom_24c16& c) {
       c.mismatch_at_write = committed(1, 0);
       c.nack_at_byte = received(1, page_read_back + 2);
     }, "", 4, 4},
    {"one byte of page 1 stored wrong once", [](eeprom_24c16& c) {
       c.mismatch_at_write = committed(1, 8);
     }, "", 4, 4},
    {"page 2 not acknowledged once at a data byte", [](eeprom_24c16& c) {
       c.nack_at_byte = received(2, page_data + 9);
     }, "", 4, 4},
    {"a chip that takes only the first byte of a page write", [](eeprom_24c16& c) {
       c.first_byte_only = true;
     }, "", 4, 4},
    {"a chip whose write cycle is 10 ms", [](eeprom_24c16& c) { c.write_cycle_us = 10000; }, "",
     4, 4},
    {"stops answering half-way through the backup", [](eeprom_24c16& c) {
       c.power_lost_at_sent = 700;
     }, "Backup Read Failed; Radio Not Changed", 0, 0},
};

TEST_F(fast_writes, every_fault_of_a_fast_restore_ends_as_the_compatible_one_or_gets_through) {
  const image before = sim_radio::empty_image();
  image target = before;
  for (unsigned a : {5u, 6u, 200u, 201u, 1000u, 2047u}) target[a] = uint8_t(target[a] ^ 0x5A);
  ASSERT_EQ(pages_differing(before, target), 4u);

  for (const restore_fault_case& c : restore_fault_cases) {
    SCOPED_TRACE(c.name);
    sim_radio radio;
    radio.chip.memory = before;
    c.arm(radio.chip);
    const restore_run r = restore(radio, target, false);
    if (*c.message) {
      EXPECT_NE(r.result, radio_result::done);
      EXPECT_EQ(r.messages, std::vector<std::string>{c.message});
    } else {
      EXPECT_EQ(r.result, radio_result::done);
      EXPECT_TRUE(r.messages.empty()) << r.messages.front();
    }
    for (int k = 0; k < 4; ++k) {
      if (k >= c.complete_pages && k < c.untouched_from) continue;
      const image& expected = k < c.complete_pages ? target : before;
      const unsigned a = restore_page_address[k];
      EXPECT_EQ(std::memcmp(&r.after[a], &expected[a], 16), 0)
          << "page " << k << " holds " << (k < c.complete_pages ? "not the image's" : "changed")
          << " bytes";
    }
    // The rest of the radio is never touched.
    for (unsigned a = 0; a < before.size(); a += 16) {
      if (std::find(std::begin(restore_page_address), std::end(restore_page_address), a) !=
          std::end(restore_page_address))
        continue;
      ASSERT_EQ(std::memcmp(&r.after[a], &before[a], 16), 0) << "page at " << a;
    }
  }
}

// ---- progress ------------------------------------------------------------------------------

TEST_F(fast_writes, progress_moves_page_by_page_and_names_the_channels_written) {
  // Five channels changed on a full radio: 0, 17 and 18 (two pages), 101 and 199.
  const image before = radio_before();
  table_as_the_radio_holds(before);
  for (int n : {0, 17, 18, 101, 199}) replace_channel(n, row_text(n, "145.62", "-00.60").c_str());

  watched_radio radio;
  radio.chip.memory = before;
  write(radio, false);
  ASSERT_TRUE(panels.errors.empty()) << panels.errors.front();
  EXPECT_EQ(radio.chip.bytes_committed, 5u * 16);

  // While each page goes out, its first changed channel is named beside the share of the pages
  // already done; the last one ends at 100 %.
  std::vector<std::pair<std::string, std::string>> steps;
  for (const auto& v : radio.seen)
    if (v.line.find("Writing Channel") != std::string::npos &&
        (steps.empty() || steps.back() != std::make_pair(v.line, v.percent)))
      steps.push_back({v.line, v.percent});
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"     Writing Channel 000 ...     ", "  0%"}, {"     Writing Channel 017 ...     ", " 20%"},
      {"     Writing Channel 018 ...     ", " 40%"}, {"     Writing Channel 101 ...     ", " 60%"},
      {"     Writing Channel 199 ...     ", " 80%"}, {"     Writing Channel 199 ...     ", "100%"},
  };
  EXPECT_EQ(steps, expected);
}

TEST_F(fast_writes, a_radio_that_already_holds_the_table_is_not_written_and_shows_it_done) {
  const image before = radio_before();
  table_as_the_radio_holds(before);
  watched_radio radio;
  radio.chip.memory = before;
  write(radio, false);
  ASSERT_TRUE(panels.errors.empty()) << panels.errors.front();
  EXPECT_EQ(radio.chip.writes, 0u);
  EXPECT_EQ(radio.chip.memory, before);
  ASSERT_FALSE(radio.seen.empty());
  bool done = false;
  for (const auto& v : radio.seen) done = done || v.percent == "100%";
  EXPECT_TRUE(done) << "the bar never showed the Write done";
}

// ---- the bus, decoded by sigrok --------------------------------------------------------------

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

TEST_F(fast_writes, its_bus_trace_decodes_as_page_writes_and_sequential_reads) {
  if (run("command -v sigrok-cli").empty()) GTEST_SKIP() << "sigrok-cli is not installed";
  temp_dir dir{"rmp-fastwrite"};
  const fs::path vcd = dir.path / "bus.vcd";
  sim_radio radio;
  radio.chip.memory[6] = 0x02;  // a 10-channel radio
  radio.chip.memory[7] = 0x00;
  std::memcpy(&info_block, &radio.chip.memory[info_block_address], sizeof info_block);
  std::memcpy(&dtmf_info_block, &radio.chip.memory[dtmf_info_block_address], sizeof dtmf_info_block);
  decode_settings();
  replace_channel(0, row_text(0, "145.62", "-00.60").c_str());
  replace_channel(3, row_text(3, "145.62", "-00.60").c_str());
  std::string error;
  ASSERT_TRUE(radio.trace.open(vcd.string(), error)) << error;
  const image before = radio.chip.memory;
  write(radio, false);
  radio.trace.close();
  ASSERT_TRUE(panels.errors.empty()) << panels.errors.front();

  const std::string ops =
      run("sigrok-cli -I vcd -i " + vcd.string() +
          " -P i2c:scl=SCL:sda=SDA:address_format=unshifted,eeprom24xx:chip=generic"
          " -A eeprom24xx=ops 2>&1");
  // One sequential read of the whole EEPROM (the backup, and what the Write starts from), then
  // for each of the two pages holding a changed channel one page write and one sequential read
  // back. (The polls are current-address reads the decoder does not list.)
  auto hex = [](const uint8_t* p, unsigned n) {
    std::string t;
    for (unsigned i = 0; i < n; ++i) {
      char b[4];
      std::snprintf(b, sizeof b, i ? " %02X" : "%02X", p[i]);
      t += b;
    }
    return t;
  };
  auto op = [&](const char* what, unsigned addr, unsigned n, const uint8_t* data) {
    char head[80];
    std::snprintf(head, sizeof head, "eeprom24xx-1: %s (addr=%02X, %u byte%s): ", what,
                  addr & 0xFF, n, n == 1 ? "" : "s");
    return head + hex(data, n);
  };
  const image& after = radio.chip.memory;
  std::vector<std::string> expected;
  expected.push_back(op("Sequential random read", 0, 2048, &before[0]));
  for (unsigned a : {176u, 192u}) {
    expected.push_back(op("Page write", a, 16, &after[a]));
    expected.push_back(op("Sequential random read", a, 16, &after[a]));
  }
  std::vector<std::string> decoded;
  size_t i = 0;
  while (i < ops.size()) {
    size_t j = ops.find('\n', i);
    if (j == std::string::npos) j = ops.size();
    if (ops.compare(i, 13, "eeprom24xx-1:") == 0) decoded.push_back(ops.substr(i, j - i));
    i = j + 1;
  }
  EXPECT_EQ(decoded, expected) << ops;
  EXPECT_NE(after[176], 0) << "channel 0 was not written";
}

}  // namespace
