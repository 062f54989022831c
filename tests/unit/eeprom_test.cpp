// EEPROM transfers, the information block and the channel blocks, against the simulated radio.
#include "radio/eeprom.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "model/channel.h"
#include "model/frequency.h"
#include "model/settings.h"
#include "platform/clock.h"
#include "radio/link.h"
#include "sim/sim.h"
#include "sim_link.h"
#include "stdpanel/panels.h"

namespace {

using block = std::array<uint8_t, 8>;

// 145.6250 MHz, offset -0.6000 MHz, Tone, 100.0 Hz; byte 3 carries nothing.
constexpr block example = {0xA1, 0x45, 0x62, 0x77, 0x60, 0x00, 0x05, 0x34};

// A row written out with '|' for the CP437 bar.
std::string row(std::string text) {
  for (char& c : text)
    if (c == '|') c = channel_bar;
  return text;
}

class eeprom_test : public ::testing::Test {
 protected:
  sim_radio sim;
  panel_recorder panels;

  void SetUp() override {
    new_channel_list();
    ASSERT_NO_FATAL_FAILURE(attach_sim(sim, panels));
    sim.reset_counts();
  }
  void TearDown() override { detach_sim(); }

  void put_block(int channel, const block& b) {
    std::memcpy(&sim.chip.memory[calc_addr(channel)], b.data(), b.size());
  }
  block get_block(int channel) const {
    block b;
    std::memcpy(b.data(), &sim.chip.memory[calc_addr(channel)], b.size());
    return b;
  }
  void set_row(int channel, const char* frequency, int fsel, const char* offset, int osel,
               int csel, int tsel) {
    char r[channel_row_size];
    merge_channel(r, channel, frequency, fsel, offset, osel, csel, tsel);
    replace_channel(channel, r);
  }
  std::string blank_row(int channel) const {
    char r[channel_row_size];
    make_blank_channel(r, channel);
    return r;
  }
};

// ---- addresses -----------------------------------------------------------------------------

TEST_F(eeprom_test, channel_addresses_and_device_addresses) {
  struct row {
    int channel;
    unsigned address;
    uint8_t device, low;
  };
  for (row r : {row{0, 176, 0xA0, 0xB0}, row{9, 248, 0xA0, 0xF8}, row{10, 256, 0xA2, 0x00},
                row{199, 1768, 0xAC, 0xE8}}) {
    EXPECT_EQ(calc_addr(r.channel), r.address);
    EXPECT_EQ(device_address(r.address), r.device);
    EXPECT_EQ(device_address(r.address) | 1, r.device | 1);
    EXPECT_EQ(r.address & 0xFF, r.low);
  }
  EXPECT_EQ(device_address(2047), 0xAE);
}

TEST_F(eeprom_test, channel_blocks_land_where_the_memory_map_puts_them) {
  set_row(0, "145.62", 3, "-00.60", 1, 2, 12);
  set_row(199, "145.62", 3, "-00.60", 1, 2, 12);
  ASSERT_EQ(write_channel(0), 1);
  ASSERT_EQ(write_channel(199), 1);
  EXPECT_EQ(sim.chip.memory[176], 0xA1);
  EXPECT_EQ(sim.chip.memory[1768], 0xA1);
  EXPECT_EQ(sim.chip.memory[1775], 0x34);
  EXPECT_EQ(sim.chip.memory[184], 0x00);  // channel 1 untouched
  EXPECT_EQ(sim.chip.memory[1776], 0xFF);
}

TEST_F(eeprom_test, a_block_read_of_no_bytes_succeeds_without_touching_the_bus) {
  uint8_t b = 0x42;
  EXPECT_EQ(block_read(&b, 0, 0), 1);
  EXPECT_EQ(block_write(&b, 0, 0), 1);
  EXPECT_EQ(b, 0x42);
  EXPECT_EQ(sim.data_writes, 0u);
}

TEST_F(eeprom_test, a_block_write_waits_out_every_write_cycle) {
  // The bus itself taking no time, the clock shows the write cycles alone.
  scoped_bus_timing unpaced(no_pauses);
  sim.access_ns = 0;
  const uint8_t data[5] = {1, 2, 3, 4, 5};
  uint64_t t0 = clock_now_ms();
  ASSERT_EQ(block_write(data, 40, 5), 1);
  EXPECT_EQ(clock_now_ms() - t0, 50u);
  EXPECT_EQ(sim.chip.writes, 5u);
}

// ---- the information block -----------------------------------------------------------------

// The preparation's read of both information blocks, the compatible way (a random read per
// byte: three bytes sent to the EEPROM for each) and the sequential way (one read per block:
// three address bytes, and the one byte of the poll asking whether the radio still answers).
TEST_F(eeprom_test, the_information_block_with_its_retries) {
  struct row {
    bool compatible;
    const char* name;
    std::function<void(sim_radio&)> arrange;
    int result;
    unsigned long bytes;  // bytes sent to the EEPROM
  };
  constexpr unsigned long seq = 3 + 1;  // one sequential read and its poll
  const row rows[] = {
      {true, "answers", [](sim_radio&) {}, 1, (16 + 128) * 3},
      // Byte 2 is the read address of the first byte: the first read fails, the second works.
      {true, "first read fails", [](sim_radio& s) { s.chip.nack_at_byte = 2; }, 1,
       3 + (16 + 128) * 3},
      {true, "no radio", [](sim_radio& s) { s.radio_present = false; }, 0, 0},
      {true, "power lost", [](sim_radio& s) { s.chip.power_lost_at_byte = 20; }, 0, 21},
      {true, "check byte 0x00 twice", [](sim_radio& s) { s.chip.memory[0] = 0x00; }, 0,
       2 * 16 * 3},
      {true, "check byte 0x5A twice", [](sim_radio& s) { s.chip.memory[0] = 0x5A; }, 0,
       2 * 16 * 3},
      // Byte 16 * 3 + 2 is the read address of the DTMF block's first byte.
      {true, "DTMF block read fails once", [](sim_radio& s) { s.chip.nack_at_byte = 48 + 2; }, 1,
       3 + (16 + 128) * 3},
      {true, "DTMF block read fails twice",
       [](sim_radio& s) { s.chip.power_lost_at_byte = 48 + 30; }, 0, 48 + 31},
      {true, "first read fails, then check byte 0x00 twice",
       [](sim_radio& s) {
         s.chip.nack_at_byte = 2;
         s.chip.memory[0] = 0x00;
       },
       0, 3 + 2 * 16 * 3},

      {false, "answers", [](sim_radio&) {}, 1, 2 * seq},
      // The read form of the device address not acknowledged once: the block is read again,
      // sequentially.
      {false, "first read fails", [](sim_radio& s) { s.chip.nack_at_byte = 2; }, 1, 3 + 2 * seq},
      {false, "no radio", [](sim_radio& s) { s.radio_present = false; }, 0, 0},
      // The radio goes while it sends the information block: the bytes it seemed to send are
      // the bus's 0xFF, and only the poll after the read shows it is gone.
      {false, "stops answering in the information block",
       [](sim_radio& s) { s.chip.power_lost_at_sent = 5; }, 0, 3},
      {false, "check byte 0x00 twice", [](sim_radio& s) { s.chip.memory[0] = 0x00; }, 0, 2 * seq},
      {false, "DTMF block read fails once", [](sim_radio& s) { s.chip.nack_at_byte = seq + 2; },
       1, seq + 3 + seq},
      {false, "stops answering in the DTMF block",
       [](sim_radio& s) { s.chip.power_lost_at_sent = 16 + 100; }, 0, seq + 3},
      {false, "first read fails, then check byte 0x00 twice",
       [](sim_radio& s) {
         s.chip.nack_at_byte = 2;
         s.chip.memory[0] = 0x00;
       },
       0, 3 + 2 * seq},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.compatible ? "compatible: " : "sequential: ") + r.name);
    compatible_write = r.compatible;
    sim_radio fresh;
    for (int i = 0; i < 128; ++i) fresh.chip.memory[48 + i] = uint8_t(i * 3);
    r.arrange(fresh);
    set_port_backend(&fresh);
    ASSERT_EQ(set_port(), 1);
    init();
    xwr_on();
    fresh.reset_counts();
    panels.errors.clear();
    std::memset(&dtmf_info_block, 0, sizeof dtmf_info_block);

    EXPECT_EQ(parse_info_block(), r.result);
    if (r.result) {
      EXPECT_TRUE(panels.errors.empty());
      EXPECT_EQ(std::memcmp(&info_block, &fresh.chip.memory[0], 16), 0);
      EXPECT_EQ(std::memcmp(&dtmf_info_block, &fresh.chip.memory[48], 128), 0);
      EXPECT_EQ(max_channel, 200);
    } else {
      EXPECT_EQ(panels.errors, std::vector<std::string>{"The Unit is Not Responding"});
    }
    EXPECT_EQ(fresh.chip.bytes_received, r.bytes);
    set_port_backend(&sim);
  }
  compatible_write = false;
}

// The information blocks taken from an image of the whole EEPROM, as the fast Write does.
TEST_F(eeprom_test, the_information_blocks_from_an_image) {
  eeprom_image image = sim_radio::empty_image();
  for (int i = 0; i < 128; ++i) image[48 + i] = uint8_t(i * 5);
  image[7] = 0x39;
  image[6] = 0x00;
  panels.errors.clear();
  ASSERT_EQ(parse_info_image(image), 1);
  EXPECT_TRUE(panels.errors.empty());
  EXPECT_EQ(std::memcmp(&info_block, &image[0], 16), 0);
  EXPECT_EQ(std::memcmp(&dtmf_info_block, &image[48], 128), 0);
  EXPECT_EQ(max_channel, 40);

  image[0] = 0xFF;  // an erased chip
  EXPECT_EQ(parse_info_image(image), 0);
  EXPECT_EQ(panels.errors, std::vector<std::string>{"The Unit is Not Responding"});
}

TEST_F(eeprom_test, the_capacity_code_gives_the_number_of_channels) {
  struct row {
    uint8_t size1, size2;
    uint16_t channels;
  };
  for (row r : {row{0x01, 0x99, 200}, row{0x00, 0x39, 40}, row{0x00, 0x49, 50},
                row{0x02, 0x00, 10}, row{0x00, 0x00, 10}, row{0x99, 0x01, 10},
                row{0x00, 0x09, 10}, row{0xFF, 0xFF, 10}}) {
    sim.chip.memory[6] = r.size1;
    sim.chip.memory[7] = r.size2;
    ASSERT_EQ(parse_info_block(), 1);
    EXPECT_EQ(max_channel, r.channels) << int(r.size1) << " " << int(r.size2);
  }
}

// ---- reading channels ------------------------------------------------------------------------

TEST_F(eeprom_test, the_example_block_reads_as_its_channel_row) {
  put_block(5, example);
  EXPECT_EQ(read_channel(5), 1);
  EXPECT_EQ(channel_list[5], row("  005   | 145.6250  | -00.6000 | Tone  | 100.0"));
  EXPECT_TRUE(panels.errors.empty());
}

TEST_F(eeprom_test, blocks_read_with_each_mode_tone_and_offset) {
  struct row_case {
    block b;
    const char* text;
  };
  const row_case cases[] = {
      // T/TSQ, 250.3 Hz (tone code 0), plus offset with MHz 15.
      {{0xA1, 0x45, 0x62, 0x00, 0x00, 0x0F, 0x0E, 0x00}, "  003   | 145.6250  | +15.0000 | T/TSQ | 250.3"},
      // None: the tone column reads "None " whatever the code.
      {{0x81, 0x30, 0x00, 0x00, 0x00, 0x00, 0x00, 0x4A}, "  003   | 130.0000  |  00.0000 | None  | None "},
      // Tone 67.0 Hz (code 74), 12.5 kHz raster, offset ending in 75.
      {{0x91, 0x46, 0x01, 0x00, 0x55, 0x32, 0x05, 0x4A}, "  003   | 146.0125  | -02.5575 | Tone  |  67.0"},
  };
  for (const row_case& c : cases) {
    put_block(3, c.b);
    new_channel_list();
    EXPECT_EQ(read_channel(3), 1);
    EXPECT_EQ(channel_list[3], row(c.text));
  }
  EXPECT_TRUE(panels.errors.empty());
}

TEST_F(eeprom_test, a_block_not_in_use_reads_as_a_blank_channel_whatever_its_other_bits) {
  std::mt19937 random(7);
  for (int i = 0; i < 20; ++i) {
    block b;
    for (uint8_t& x : b) x = uint8_t(random());
    b[0] &= 0x7F;
    put_block(12, b);
    EXPECT_EQ(read_channel(12), 1);
    EXPECT_EQ(channel_list[12], blank_row(12));
  }
  EXPECT_TRUE(panels.errors.empty());
}

TEST_F(eeprom_test, a_block_failing_a_check_is_invalid_data_and_is_not_read_again) {
  struct row {
    const char* name;
    int index;
    uint8_t value;
  };
  const row rows[] = {
      {"tone 75", 7, 75},
      {"tone 76", 7, 76},
      {"tone odd", 7, 0x33},
      {"tone 255", 7, 0xFF},
      {"ctcss 2", 6, 0x09},
      {"shift 3", 6, 0x07},
      {"hundreds of MHz 10", 0, 0xAA},
      {"tens of MHz 10", 1, 0xA5},
      {"units of MHz 10", 1, 0x4A},
      {"100 kHz 15", 2, 0xF2},
      {"10 kHz 10", 2, 0x6A},
      {"offset 100 kHz 10", 4, 0xA0},
      {"offset 10 kHz 12", 4, 0x6C},
      {"below the range, 129.6250", 1, 0x29},
      {"above the range, 245.6250", 0, 0xA2},
      {"off the raster, 145.6275", 0, 0xB1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    block b = example;
    b[r.index] = r.value;
    put_block(9, b);
    panels.errors.clear();
    sim.reset_counts();
    EXPECT_EQ(read_channel(9), 0);
    EXPECT_EQ(panels.errors, std::vector<std::string>{"Invalid Data; Channel 9"});
    EXPECT_EQ(channel_list[9], blank_row(9));
    EXPECT_EQ(sim.chip.bytes_received, 8u * 3);
  }
}

TEST_F(eeprom_test, an_offset_leaving_the_band_is_invalid_data) {
  struct row {
    block b;
    int valid;
  };
  const row rows[] = {
      // 173.9950 + 0.0100 = 174.0050: out. Minus is fine.
      {{0xA1, 0x73, 0x99, 0, 0x01, 0x00, 0x06, 0x34}, 0},
      {{0xA1, 0x73, 0x99, 0, 0x01, 0x00, 0x05, 0x34}, 1},
      // 130.0000 - 1.0000: below the band; plus is fine; no sign counts as plus.
      {{0x81, 0x30, 0x00, 0, 0x00, 0x01, 0x05, 0x34}, 0},
      {{0x81, 0x30, 0x00, 0, 0x00, 0x01, 0x06, 0x34}, 1},
      {{0x81, 0x30, 0x00, 0, 0x00, 0x01, 0x04, 0x34}, 1},
      // 145.6250 + 0.0025 (select "25"): 145.6275 is off the raster.
      {{0xA1, 0x45, 0x62, 0, 0x00, 0x10, 0x06, 0x34}, 0},
  };
  for (const row& r : rows) {
    put_block(4, r.b);
    panels.errors.clear();
    EXPECT_EQ(read_channel(4), r.valid);
    EXPECT_EQ(panels.errors.size(), r.valid ? 0u : 1u);
  }
}

TEST_F(eeprom_test, an_unreadable_block_is_read_once_more_then_reported) {
  put_block(17, example);
  // The third byte of the channel's first random read is lost: the second read gets the block.
  sim.chip.nack_at_byte = 2;
  EXPECT_EQ(read_channel(17), 1);
  EXPECT_EQ(channel_list[17], row("  017   | 145.6250  | -00.6000 | Tone  | 100.0"));

  new_channel_list();
  sim.reset_counts();
  sim.chip.power_lost_at_byte = 4;
  EXPECT_EQ(read_channel(17), 0);
  EXPECT_EQ(panels.errors, std::vector<std::string>{"Read Operation Failed; Channel 17"});
  EXPECT_EQ(channel_list[17], blank_row(17));
}

// ---- writing channels ------------------------------------------------------------------------

TEST_F(eeprom_test, the_example_row_writes_as_the_example_block) {
  set_row(5, "145.62", 3, "-00.60", 1, 2, 12);
  ASSERT_EQ(write_channel(5), 1);
  block b = get_block(5);
  b[3] = example[3];  // carries nothing
  EXPECT_EQ(b, example);
}

TEST_F(eeprom_test, rows_write_their_offset_mode_and_tone) {
  struct row {
    const char* offset;
    int osel, csel, tsel;
    block expected;
  };
  const row rows[] = {
      {" 00.00", 1, 2, 12, {0xA1, 0x45, 0x62, 0, 0x00, 0x00, 0x04, 0x34}},
      {"+15.00", 1, 3, 20, {0xA1, 0x45, 0x62, 0, 0x00, 0x0F, 0x0E, 0x24}},
      {"-09.99", 4, 3, 38, {0xA1, 0x45, 0x62, 0, 0x99, 0x39, 0x0D, 0x00}},
      {"+00.01", 2, 2, 1, {0xA1, 0x45, 0x62, 0, 0x01, 0x10, 0x06, 0x4A}},
      // CTCSS None: the tone column says "None ", so the tone written is the first one.
      {"-00.60", 1, 1, 30, {0xA1, 0x45, 0x62, 0, 0x60, 0x00, 0x01, 0x4A}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.offset);
    set_row(6, "145.62", 3, r.offset, r.osel, r.csel, r.tsel);
    ASSERT_EQ(write_channel(6), 1);
    block b = get_block(6);
    b[3] = 0;
    EXPECT_EQ(b, r.expected);
  }
}

TEST_F(eeprom_test, a_blank_row_writes_a_block_not_in_use) {
  put_block(8, example);
  ASSERT_EQ(write_channel(8), 1);
  EXPECT_EQ(get_block(8)[0] & 0xC0, 0);
  EXPECT_EQ(read_channel(8), 1);
  EXPECT_EQ(channel_list[8], blank_row(8));
}

TEST_F(eeprom_test, a_failed_write_is_tried_once_more_then_reported) {
  set_row(7, "145.62", 3, "-00.60", 1, 2, 12);
  sim.chip.mismatch_at_write = 3;  // one bad byte: the second try writes the block
  EXPECT_EQ(write_channel(7), 1);
  EXPECT_TRUE(panels.errors.empty());
  EXPECT_EQ(sim.chip.bytes_committed, 4u + 8u);

  sim.reset_counts();
  sim.chip.mismatch_at_write = 0;
  sim.chip.mismatch_count = 1000;  // a cell that keeps failing
  EXPECT_EQ(write_channel(7), 0);
  EXPECT_EQ(panels.errors, std::vector<std::string>{"Write Operation Failed; Channel 7"});
  EXPECT_EQ(sim.chip.bytes_committed, 2u);  // the first byte, twice
}

// A row whose field does not fit its bits is refused before the bus is touched, never stored
// cut down: an offset of 20 MHz kept modulo 16 would transmit 16 MHz away from the row.
TEST_F(eeprom_test, a_row_the_block_cannot_hold_is_refused_and_nothing_is_written) {
  struct refused {
    const char* name;
    std::string text;
  };
  const refused rows[] = {
      {"offset of 20 MHz", row("  009   | 145.0125  | +20.0000 | None  | None ")},
      {"offset of 16 MHz", row("  009   | 145.5000  | +16.0000 | Tone  | 100.0")},
      {"frequency endings ??", row("  009   | 145.50??  | +00.6000 | None  | None ")},
      {"offset endings ??", row("  009   | 145.5000  | +00.60?? | None  | None ")},
      {"offset without digits", row("  009   | 145.5000  | +  .6000 | None  | None ")},
      {"frequency with a letter", row("  009   | 1a5.5000  | +00.6000 | None  | None ")},
      {"unknown mode", row("  009   | 145.5000  | +00.6000 | ????? | None ")},
      {"unknown tone", row("  009   | 145.5000  | +00.6000 | Tone  | ?????")},
  };
  for (const refused& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_EQ(r.text.size(), size_t(channel_row_length));
    panels.errors.clear();
    put_block(9, example);
    sim.reset_counts();
    replace_channel(9, r.text.c_str());
    uint8_t b[channel_block_size];
    EXPECT_EQ(encode_channel(channel_list[9], b), 0);
    EXPECT_EQ(write_channel(9), 0);
    EXPECT_EQ(panels.errors, std::vector<std::string>{"Invalid Data; Channel 9"});
    EXPECT_EQ(get_block(9), example);
    EXPECT_EQ(sim.chip.bytes_received, 0u);

    max_channel = 10;
    panels.errors.clear();
    EXPECT_EQ(check_channels_fit(), 0);
    EXPECT_EQ(panels.errors, std::vector<std::string>{"Invalid Data; Channel 9"});
  }
  // The largest offset there is still fits.
  replace_channel(9, row("  009   | 145.0125  | +15.9975 | None  | None ").c_str());
  panels.errors.clear();
  EXPECT_EQ(check_channels_fit(), 1);
  ASSERT_EQ(write_channel(9), 1);
  EXPECT_EQ(get_block(9)[5] & 0x0F, 15);
  EXPECT_TRUE(panels.errors.empty());
}

TEST_F(eeprom_test, every_channel_survives_a_write_and_a_read) {
  std::mt19937 random(2024);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  std::vector<std::string> rows;
  for (int n = 0; n < channel_count; ++n) {
    if (pick(0, 9) == 0) {  // some channels stay unused
      rows.push_back(blank_row(n));
      continue;
    }
    unsigned mhz, khz, omhz_, okhz_;
    char sign;
    do {
      mhz = unsigned(pick(130, 173));
      khz = unsigned(pick(0, 399)) * 25;
      sign = " +-"[pick(0, 2)];
      omhz_ = unsigned(pick(0, 15));
      okhz_ = unsigned(pick(0, 399)) * 25;
    } while (!is_valid_frequency(mhz, khz) || !validate_both(mhz, khz, sign, omhz_, okhz_));
    char frequency[16], offset[16];
    std::snprintf(frequency, sizeof frequency, "%3.3u.%4.4u", mhz, khz);
    std::snprintf(offset, sizeof offset, "%c%2.2u.%4.4u", sign, omhz_, okhz_);
    set_row(n, frequency, int(khz % 100 / 25) + 1, offset, int(okhz_ % 100 / 25) + 1, pick(1, 3),
            pick(1, 38));
    rows.push_back(channel_list[n]);
  }
  for (int n = 0; n < channel_count; ++n) ASSERT_EQ(write_channel(n), 1) << n;
  new_channel_list();
  for (int n = 0; n < channel_count; ++n) {
    ASSERT_EQ(read_channel(n), 1) << n;
    EXPECT_EQ(channel_list[n], rows[size_t(n)]) << n;
  }
  EXPECT_TRUE(panels.errors.empty());
}

}  // namespace
