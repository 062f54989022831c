// The settings inside the information blocks: the packed digit strings, the option flags, and
// what a write leaves alone.
#include "radio/dtmfcode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "model/settings.h"
#include "platform/clock.h"
#include "radio/eeprom.h"
#include "radio/link.h"
#include "sim/sim.h"
#include "sim_link.h"
#include "stdpanel/panels.h"

namespace {

// Gives the block as raw bytes, so the tests can address it by offset. Offsets count from the
// start of the block, which sits at address 48 in the radio, so byte 16 here is radio byte 64.
uint8_t* dtmf_bytes() { return reinterpret_cast<uint8_t*>(&dtmf_info_block); }
uint8_t* info_bytes() { return reinterpret_cast<uint8_t*>(&info_block); }

// Every setting the blocks carry, for comparing.
struct snapshot {
  // The order of the fields matters: take() fills them by position, so two ints swapped here would
  // be mixed up without a compile error.
  int lcd_display, write_protect, ani_timing, c1wait, bptime, c1tran, dtmfcall, groupcall, aof,
      answer, bcl, bs, tot, transfer, monitor, ctcss, scan, beep, power;
  std::string ani_memory, self_code, middle_code, env_code;
  std::array<std::string, 7> dial;

  // Copies the global settings by value. The leading :: is needed because the members have the
  // same names as the globals. The closing {} leaves dial empty until the loop fills it.
  static snapshot take() {
    snapshot s{::lcd_display, ::write_protect, ::ani_timing, ::c1wait, ::bptime, ::c1tran,
               ::dtmfcall,    ::groupcall,     ::aof,        ::answer, ::bcl,    ::bs,
               ::tot,         ::transfer,      ::monitor,    ::ctcss,  ::scan,   ::beep,
               ::power,       ::ani_memory,    ::self_code,  ::middle_code, ::env_code, {}};
    for (int k = 0; k < 7; ++k) s.dial[size_t(k)] = auto_dialer_memory[k];
    return s;
  }
  // Compares member by member, so a new setting is covered by the round trips once it is added to
  // the fields and to take(); it needs a place in operator<< too, or a mismatch will not show it.
  bool operator==(const snapshot&) const = default;
};

// GoogleTest picks this up to print both snapshots when a comparison fails.
std::ostream& operator<<(std::ostream& o, const snapshot& s) {
  o << "lcd " << s.lcd_display << " protect " << s.write_protect << " ani_timing " << s.ani_timing
    << " c1wait " << s.c1wait << " bptime " << s.bptime << " c1tran " << s.c1tran << " dtmfcall "
    << s.dtmfcall << " groupcall " << s.groupcall << " aof " << s.aof << " answer " << s.answer
    << " bcl " << s.bcl << " bs " << s.bs << " tot " << s.tot << " transfer " << s.transfer
    << " monitor " << s.monitor << " ctcss " << s.ctcss << " scan " << s.scan << " beep "
    << s.beep << " power " << s.power << " ani '" << s.ani_memory << "' self '" << s.self_code
    << "' middle '" << s.middle_code << "' env '" << s.env_code << "'";
  for (const std::string& d : s.dial) o << " '" << d << "'";
  return o;
}

// The length runs from 0 to max_length inclusive, so empty strings turn up as well. Callers copy
// the result with strcpy, so the target needs max_length + 1 bytes.
std::string random_digits(std::mt19937& r, int max_length, const char* alphabet) {
  std::string s;
  int n = std::uniform_int_distribution<int>(0, max_length)(r);
  size_t len = std::strlen(alphabet);
  for (int i = 0; i < n; ++i) s += alphabet[r() % len];
  return s;
}

// Draws just the values that survive a round trip. Settings count from 1, and a value outside
// these ranges would come back as another one: bptime 0, for example, is written as field 3 and
// reads as 4.
void randomise_settings(std::mt19937& r) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(r); };
  const char* dtmf = "0123456789ABCD*#";
  lcd_display = pick(1, 2);
  write_protect = pick(1, 2);
  ani_timing = pick(1, 4);
  c1wait = pick(1, 4);
  bptime = pick(1, 4);
  c1tran = pick(1, 4);
  dtmfcall = pick(1, 4);
  groupcall = pick(1, 2);
  aof = pick(1, 2);
  answer = pick(1, 4);
  bcl = pick(1, 2);
  bs = pick(1, 2);
  // Stored one less, so 1 to 16 becomes 0 to 15.
  tot = pick(1, 16);
  transfer = pick(1, 2);
  monitor = pick(1, 2);
  ctcss = pick(1, 2);
  scan = pick(1, 2);
  beep = pick(1, 2);
  power = pick(1, 2);
  // 24 digits is the most an area holds: 12 bytes with two digits in each.
  std::strcpy(ani_memory, random_digits(r, 24, dtmf).c_str());
  for (auto& m : auto_dialer_memory) std::strcpy(m, random_digits(r, 24, dtmf).c_str());
  // Writes the characters and no terminator, so the strings must already end after three
  // characters, and middle_code after one. The digits stop at 9 because a higher nibble does not
  // read back as a digit.
  for (int i = 0; i < 3; ++i) {
    self_code[i] = char('0' + pick(0, 9));
    env_code[i] = char('0' + pick(0, 9));
  }
  middle_code[0] = dtmf[pick(0, 15)];
}

// Filling the blocks with noise before encoding shows that the encoders really write their own
// fields and gives the reserved bits something to lose.
void randomise_blocks(std::mt19937& r) {
  for (size_t i = 0; i < sizeof info_block; ++i) info_bytes()[i] = uint8_t(r());
  for (size_t i = 0; i < sizeof dtmf_info_block; ++i) dtmf_bytes()[i] = uint8_t(r());
}

class dtmfcode_test : public ::testing::Test {
 protected:
  // Settings and blocks are globals shared by the tests, so each test starts from reset settings
  // and zeroed blocks. TearDown resets the settings alone; the blocks are cleared by the next
  // SetUp.
  void SetUp() override {
    reset_radio_settings();
    std::memset(&info_block, 0, sizeof info_block);
    std::memset(&dtmf_info_block, 0, sizeof dtmf_info_block);
  }
  void TearDown() override { reset_radio_settings(); }
};

// ---- packed digit strings ------------------------------------------------------------------

TEST_F(dtmfcode_test, ani_codes_pack_two_digits_a_byte_and_keep_the_nibbles_past_the_end) {
  // With 9 in each nibble beforehand, a nibble that was not written still shows as 9.
  std::memset(dtmf_info_block.ani_memory, 0x99, 12);
  std::strcpy(ani_memory, "12*#");
  ani_memory_set();
  EXPECT_EQ(dtmf_info_block.ani_memory[0], 0x12);
  // '*' is code 14 and '#' is code 15, which pack to 0xEF.
  EXPECT_EQ(dtmf_info_block.ani_memory[1], 0xEF);
  EXPECT_EQ(dtmf_info_block.ani_memory[2], 0x99);
  EXPECT_EQ(dtmf_info_block.ani_column, 4);

  std::memset(dtmf_info_block.ani_memory, 0x99, 12);
  std::strcpy(ani_memory, "123");
  ani_memory_set();
  EXPECT_EQ(dtmf_info_block.ani_memory[0], 0x12);
  // With an odd length the last digit takes the high nibble, and the low one keeps its old 9.
  EXPECT_EQ(dtmf_info_block.ani_memory[1], 0x39);
  EXPECT_EQ(dtmf_info_block.ani_column, 3);

  std::strcpy(ani_memory, "");
  ani_memory_set();
  EXPECT_EQ(dtmf_info_block.ani_column, 0);
  // An empty string changes the count and no digits, so the 0x12 of the previous write is still
  // there.
  EXPECT_EQ(dtmf_info_block.ani_memory[0], 0x12);
}

TEST_F(dtmfcode_test, ani_codes_unpack_their_count_of_digits) {
  const uint8_t area[12] = {0x12, 0x3A, 0xBC, 0xDE, 0xF0, 0x98, 0x76, 0x54, 0x32, 0x10, 0xFE, 0x5A};
  const std::string all = "123ABCD*#09876543210#*5A";  // the 24 digits of the area
  std::memcpy(dtmf_info_block.ani_memory, area, 12);
  // Covers an empty code, odd and even lengths, the full 24, and counts beyond the area.
  for (unsigned count : {0u, 1u, 4u, 9u, 23u, 24u, 25u, 255u}) {
    dtmf_info_block.ani_column = uint8_t(count);
    // Old text in the buffer shows that a count of 0 still writes the terminator.
    std::strcpy(ani_memory, "XYZ");
    ani_memory_get();
    // A count above 24 reads 24 digits.
    EXPECT_EQ(std::string(ani_memory), all.substr(0, std::min(count, 24u))) << count;
  }
}

TEST_F(dtmfcode_test, dial_memories_are_stored_in_reverse_slot_order) {
  for (int k = 0; k < 7; ++k) auto_dialer_memory[k][0] = '\0';
  std::strcpy(auto_dialer_memory[0], "1234567");
  std::strcpy(auto_dialer_memory[6], "*0#");
  std::strcpy(auto_dialer_memory[3], "D");
  // The seven areas of 12 bytes fill bytes 32 to 115; the ANI digits follow at 116.
  std::memset(dtmf_bytes() + 32, 0x55, 84);
  dial_memory_set();
  // Memory index k goes to slot 6 - k, with its digits at 32 + 12 * slot and its count at 8 +
  // slot. Index 0 gives slot 6, so 32 + 72 = 104 and 8 + 6 = 14.
  const uint8_t* d = dtmf_bytes();
  // Memory 1 is slot 6: bytes 104-115, count in byte 14.
  EXPECT_EQ(d[104], 0x12);
  EXPECT_EQ(d[105], 0x34);
  EXPECT_EQ(d[106], 0x56);
  // The seventh digit sits in the high nibble; the low 5 is left from the fill, as is the whole
  // next byte.
  EXPECT_EQ(d[107], 0x75);
  EXPECT_EQ(d[108], 0x55);
  EXPECT_EQ(d[14], 7);
  // Memory 7 is slot 0: bytes 32-43, count in byte 8.
  EXPECT_EQ(d[32], 0xE0);
  EXPECT_EQ(d[33], 0xF5);
  EXPECT_EQ(d[8], 3);
  // Memory 4 is slot 3.
  EXPECT_EQ(d[32 + 3 * 12], 0xD5);
  EXPECT_EQ(d[11], 1);
  // Empty memories must have a count of 0 written for them, or stale digits would be read back.
  for (int slot : {1, 2, 4, 5}) EXPECT_EQ(d[8 + slot], 0) << slot;

  // Unpacking has to replace this text even where the stored count is 0, as the last check shows
  // for memory 2.
  for (auto& m : auto_dialer_memory) std::strcpy(m, "junk");
  dial_memory_get();
  EXPECT_STREQ(auto_dialer_memory[0], "1234567");
  EXPECT_STREQ(auto_dialer_memory[3], "D");
  EXPECT_STREQ(auto_dialer_memory[6], "*0#");
  EXPECT_STREQ(auto_dialer_memory[1], "");
}

TEST_F(dtmfcode_test, digit_codes_both_ways) {
  const std::string chars = "0123456789ABCD*#";
  for (uint8_t code = 0; code < 16; ++code) {
    EXPECT_EQ(dtmf_char(code), chars[code]);
    EXPECT_EQ(dtmf_code(chars[code]), code);
  }
  // Anything that is not one of the 16 characters, lower case included, becomes 15, the code of
  // '#', so a bad character cannot be told from '#' after packing. '\x80' is negative where char
  // is signed.
  for (char other : {'E', 'F', 'a', ' ', '\x80', 'Z'}) EXPECT_EQ(dtmf_code(other), 15) << other;
}

TEST_F(dtmfcode_test, self_and_environmental_codes_keep_the_high_nibble_of_their_first_byte) {
  dtmf_info_block.self_code[0] = 0xA7;
  dtmf_info_block.env_code[0] = 0x5F;
  std::strcpy(self_code, "123");
  std::strcpy(env_code, "908");
  self_code_set();
  env_code_set();
  uint8_t* d = dtmf_bytes();
  // The first digit goes in the low nibble of the first byte and the other two share the second
  // byte. The A of 0xA7 stays, and the 7 becomes 1.
  EXPECT_EQ(d[0], 0xA1);
  EXPECT_EQ(d[1], 0x23);
  EXPECT_EQ(d[2], 0x59);
  EXPECT_EQ(d[3], 0x08);

  // Nibbles above 9 read as the characters after "9".
  d[0] = 0xFC;
  d[1] = 0x9F;
  d[2] = 0x00;
  d[3] = 0x07;
  self_code_get();
  env_code_get();
  // Each digit is '0' plus its nibble, without a limit: 12 gives '<' and 15 gives '?'. The high F
  // of byte 0 is ignored. decode_read_settings, tested further down, is what brings such digits to
  // 9.
  EXPECT_STREQ(self_code, "<9?");
  EXPECT_STREQ(env_code, "007");
}

TEST_F(dtmfcode_test, middle_code_is_the_low_nibble_of_byte_20) {
  struct row {
    const char* code;
    uint8_t nibble;
  };
  for (row r : {row{"#", 15}, row{"A", 10}, row{"*", 14}, row{"0", 0}, row{"9", 9}}) {
    // The 6 in the high nibble must survive the write, hence the expected 0x60 | nibble.
    dtmf_info_block.middle_code = 0x60;
    std::strcpy(middle_code, r.code);
    middle_code_set();
    EXPECT_EQ(dtmf_info_block.middle_code, 0x60 | r.nibble) << r.code;
  }
  dtmf_info_block.middle_code = 0x3E;
  middle_code_get();
  EXPECT_STREQ(middle_code, "*");
}

// ---- option flags --------------------------------------------------------------------------

// One-bit settings of the DTMF block: set reads 1.
struct bit_flag {
  const char* name;
  // Points at the global setting itself, so one loop can drive each flag in the table.
  int* setting;
  int byte;
  uint8_t mask;
};
// Bit 1 of byte 16 (0x02) is absent here because no setting uses it; the reserved-bit test expects
// it to be kept.
const bit_flag dtmf_bits[] = {
    {"groupcall", &groupcall, 16, 0x01}, {"bs", &bs, 16, 0x04},         {"bcl", &bcl, 16, 0x08},
    {"scan", &scan, 16, 0x10},           {"ctcss", &ctcss, 16, 0x20},   {"transfer", &transfer, 16, 0x40},
    {"monitor", &monitor, 16, 0x80},     {"aof", &aof, 18, 0x10},
};

TEST_F(dtmfcode_test, one_bit_flags_read_set_as_1_and_write_1_as_set) {
  for (const bit_flag& f : dtmf_bits) {
    SCOPED_TRACE(f.name);
    std::memset(&dtmf_info_block, 0, sizeof dtmf_info_block);
    decode_settings();
    // A clear flag reads as 2, not 0, since these settings count from 1.
    EXPECT_EQ(*f.setting, 2);
    dtmf_bytes()[f.byte] = f.mask;
    decode_settings();
    EXPECT_EQ(*f.setting, 1);

    // 0 and 3 are not valid settings; they write the flag clear, just as 2 does.
    for (int value : {1, 2, 0, 3}) {
      std::memset(&dtmf_info_block, 0, sizeof dtmf_info_block);
      dtmf_bytes()[f.byte] = uint8_t(~f.mask);  // the flag starts the other way round
      if (value == 1) dtmf_bytes()[f.byte] = 0;
      decode_settings();
      *f.setting = value;
      encode_dtmf_settings();
      EXPECT_EQ(dtmf_bytes()[f.byte] & f.mask, value == 1 ? f.mask : 0) << value;
    }
  }
}

TEST_F(dtmfcode_test, two_bit_fields_in_their_two_codings) {
  struct field {
    const char* name;
    int* setting;
    int byte, shift;
    // Two codings occur. In the plain one the setting is the field plus 1. In the rotated one,
    // used by ani_timing and answer, fields 1 to 3 stand for themselves and 0 means 4.
    int read[4];     // setting for field values 0-3
    // Setting 0 is out of range and lands on the same field as 4: 3 in the plain coding, 0 in the
    // rotated one.
    int written[5];  // field value for settings 0-4
  };
  const field fields[] = {
      {"bptime", &bptime, 17, 0, {1, 2, 3, 4}, {3, 0, 1, 2, 3}},
      {"c1wait", &c1wait, 17, 2, {1, 2, 3, 4}, {3, 0, 1, 2, 3}},
      {"dtmfcall", &dtmfcall, 17, 4, {1, 2, 3, 4}, {3, 0, 1, 2, 3}},
      {"ani_timing", &ani_timing, 17, 6, {4, 1, 2, 3}, {0, 1, 2, 3, 0}},
      {"c1tran", &c1tran, 18, 0, {1, 2, 3, 4}, {3, 0, 1, 2, 3}},
      {"answer", &answer, 18, 2, {4, 1, 2, 3}, {0, 1, 2, 3, 0}},
  };
  for (const field& f : fields) {
    SCOPED_TRACE(f.name);
    for (int v = 0; v < 4; ++v) {
      std::memset(&dtmf_info_block, 0, sizeof dtmf_info_block);
      dtmf_bytes()[f.byte] = uint8_t(v << f.shift);
      decode_settings();
      EXPECT_EQ(*f.setting, f.read[v]) << "field " << v;
    }
    for (int setting = 0; setting <= 4; ++setting) {
      // Starting from all ones shows that the old field is cleared before the new value goes in;
      // merely OR-ing it in would leave 3 each time.
      std::memset(&dtmf_info_block, 0xFF, sizeof dtmf_info_block);
      decode_settings();
      *f.setting = setting;
      encode_dtmf_settings();
      EXPECT_EQ((dtmf_bytes()[f.byte] >> f.shift) & 3, f.written[setting]) << "setting " << setting;
    }
  }
}

// The field in byte 17 holds the setting less one, so 4 is stored as 3 and 2 as 1. The extra bit
// must follow each change in both directions.
TEST_F(dtmfcode_test, dtmfcall_4_also_sets_byte_18_bit_5_and_leaving_it_clears_the_bit) {
  dtmfcall = 4;
  encode_dtmf_settings();
  EXPECT_EQ((dtmf_info_block.flag_area1 >> 4) & 3, 3);
  EXPECT_EQ(dtmf_info_block.flag_area2 & 0x20, 0x20);
  dtmfcall = 2;
  encode_dtmf_settings();
  EXPECT_EQ((dtmf_info_block.flag_area1 >> 4) & 3, 1);
  EXPECT_EQ(dtmf_info_block.flag_area2 & 0x20, 0);
  // Reading does not look at the bit.
  dtmf_info_block.flag_area2 = 0x20 | 0x04;
  // Field 0 with the extra bit set must still read as 1, so the field alone decides.
  dtmf_info_block.flag_area1 = 0;
  decode_settings();
  EXPECT_EQ(dtmfcall, 1);
}

TEST_F(dtmfcode_test, time_out_timer_is_stored_one_less) {
  struct row {
    int tot;
    uint8_t timer;
  };
  for (row r : {row{1, 0}, row{2, 1}, row{16, 15}}) {
    tot = r.tot;
    encode_dtmf_settings();
    EXPECT_EQ(dtmf_info_block.tot_timer, r.timer);
    // Clears the setting so that the value checked below can only have come from decoding the
    // block.
    tot = 0;
    decode_settings();
    EXPECT_EQ(tot, r.tot);
  }
}

// A Read brings every value a channel file cannot hold to the nearest one it can and names it;
// what it leaves alone it does not name.
TEST_F(dtmfcode_test, a_read_fits_what_a_channel_file_cannot_hold_and_names_it) {
  struct fit_case {
    const char* name;
    std::vector<std::pair<int, uint8_t>> bytes;  // DTMF block byte, value
    // Compared in order as well as content, so the names must come out in the sequence the decoder
    // reports them.
    std::vector<std::string> adjusted;
    // Runs straight after decoding and looks at the global settings it left.
    std::function<void()> expect;
  };
  // The first case sits on the limits: timer 15 is 16, nibbles of 9 are digits and a count of 24
  // fits, so nothing is named. Beyond them, values drop to the limit: self code nibbles C, A, 3
  // become "993". In the last case the names follow a fixed order, not the order of the bytes in
  // the row, and byte 11 is slot 3, so it reports memory 4.
  const std::vector<fit_case> cases = {
      {"nothing out of range", {{21, 15}, {0, 0xF9}, {1, 0x99}, {15, 24}}, {},
       [] {
         EXPECT_EQ(tot, 16);
         EXPECT_STREQ(self_code, "999");
         EXPECT_EQ(std::strlen(ani_memory), 24u);
       }},
      {"time-out timer 0xFF", {{21, 0xFF}}, {"Timer"}, [] { EXPECT_EQ(tot, 16); }},
      {"time-out timer 16", {{21, 16}}, {"Timer"}, [] { EXPECT_EQ(tot, 16); }},
      // The high nibble of byte 0 is not the self code's.
      {"self code nibbles above 9", {{0, 0x0C}, {1, 0xA3}}, {"Self Code"},
       [] { EXPECT_STREQ(self_code, "993"); }},
      {"environmental code nibbles above 9", {{2, 0x05}, {3, 0x6F}}, {"Env Code"},
       [] { EXPECT_STREQ(env_code, "569"); }},
      {"ANI count 30", {{15, 30}}, {"ANI"}, [] { EXPECT_EQ(std::strlen(ani_memory), 24u); }},
      // Memory 1 is slot 6 (count in byte 14), memory 7 slot 0 (byte 8).
      {"counts of memories 1 and 7 above 24", {{14, 25}, {8, 0xFF}}, {"Dial 1,7"},
       [] {
         EXPECT_EQ(std::strlen(auto_dialer_memory[0]), 24u);
         EXPECT_EQ(std::strlen(auto_dialer_memory[6]), 24u);
         // A memory with a count of 0 is left empty while its neighbours are cut to 24.
         EXPECT_EQ(std::strlen(auto_dialer_memory[3]), 0u);
       }},
      {"every memory's count above 24",
       {{8, 99}, {9, 99}, {10, 99}, {11, 99}, {12, 99}, {13, 99}, {14, 99}}, {"Dial 1-7"}, [] {}},
      {"all at once", {{15, 40}, {0, 0x0A}, {21, 200}, {11, 25}, {3, 0xB0}},
       {"ANI", "Self Code", "Timer", "Dial 4", "Env Code"}, [] {}},
  };
  for (const fit_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(&dtmf_info_block, 0, sizeof dtmf_info_block);
    for (auto [at, value] : c.bytes) dtmf_bytes()[at] = value;
    // This one call both decodes the block into the settings and returns the names of those it had
    // to change.
    const read_adjustments a = decode_read_settings();
    EXPECT_EQ(a.names, c.adjusted);
    c.expect();
    // Whatever was read now fits the settings' own checks, so a saved file opens again.
    EXPECT_GE(tot, 1);
    EXPECT_LE(tot, 16);
    for (const char* code : {self_code, env_code})
      for (int i = 0; i < 3; ++i) EXPECT_TRUE(code[i] >= '0' && code[i] <= '9') << code;
  }
}

TEST_F(dtmfcode_test, the_adjustment_message_lists_the_names_once_in_one_line) {
  read_adjustments a;
  EXPECT_EQ(a.message(), "");
  a.names = {"Timer"};
  EXPECT_EQ(a.message(), "Values Adjusted: Timer");
  a.names = {"ANI", "Self Code", "Timer", "Dial 1,2,3,4,5,6", "Env Code"};
  EXPECT_EQ(a.message(), "Values Adjusted: ANI, Self Code, Timer, Dial 1,2,3,4,5,6, Env Code");
  // Six listed memories make the longest text, because all seven shrink to "Dial 1-7". The string
  // above has 66 characters.
  EXPECT_LE(a.message().size(), 68u) << "the widest message the error panel shows whole";
}

TEST_F(dtmfcode_test, display_protect_beep_and_power_in_the_information_block) {
  struct byte_row {
    uint8_t stored;
    int lcd, protect;
  };
  // Each row puts the same byte in both fields to show that each knows just its own marker: 0x96
  // reads as 1 for the display, 0x5A as 1 for the protection, and other values read as 2.
  for (byte_row r : {byte_row{0x96, 1, 2}, byte_row{0x5A, 2, 1}, byte_row{0x00, 2, 2},
                     byte_row{0x12, 2, 2}, byte_row{0xFF, 2, 2}}) {
    info_block.lcd_display = r.stored;
    info_block.write_protect = r.stored;
    decode_settings();
    EXPECT_EQ(lcd_display, r.lcd) << int(r.stored);
    EXPECT_EQ(write_protect, r.protect) << int(r.stored);
  }
  struct write_row {
    int setting;
    uint8_t lcd, protect;
  };
  // The two differ for settings out of range. The display writes its marker for 1 alone, while the
  // protection writes its marker for anything but 2, so 0 and 3 give 0x00 and 0x5A.
  for (write_row r : {write_row{1, 0x96, 0x5A}, write_row{2, 0x00, 0x00}, write_row{3, 0x00, 0x5A},
                      write_row{0, 0x00, 0x5A}}) {
    lcd_display = write_protect = r.setting;
    encode_info_settings();
    EXPECT_EQ(info_block.lcd_display, r.lcd) << r.setting;
    EXPECT_EQ(info_block.write_protect, r.protect) << r.setting;
  }

  // Beep (bit 0) and power (bit 3): set reads 2, and 1 writes clear.
  for (uint8_t flags : {0x00, 0x01, 0x08, 0x09}) {
    // 0xF6 sets the six other bits, so a decoder looking at the wrong one would give a wrong
    // answer.
    info_block.flag_area0 = uint8_t(flags | 0xF6);
    decode_settings();
    // The opposite sense to the DTMF block's flags, where a set bit reads as 1.
    EXPECT_EQ(beep, flags & 1 ? 2 : 1);
    EXPECT_EQ(power, flags & 8 ? 2 : 1);
  }
  for (int b : {1, 2, 5})
    for (int p : {1, 2, 0}) {
      info_block.flag_area0 = 0x66;
      beep = b;
      power = p;
      encode_info_settings();
      // Anything but 1 sets the bit, including the invalid 5 and 0. From 0x66, beep 2 with power 1
      // gives 0x67, and both at 2 give 0x6F.
      EXPECT_EQ(info_block.flag_area0, (0x66 & ~0x09) | (b == 1 ? 0 : 1) | (p == 1 ? 0 : 8));
    }
}

// ---- round trips and what a write leaves alone -----------------------------------------------

TEST_F(dtmfcode_test, random_settings_survive_encoding_and_decoding) {
  // A fixed seed gives the same generator sequence on each run, so a failing round can be
  // repeated.
  std::mt19937 r(318);
  for (int i = 0; i < 500; ++i) {
    randomise_settings(r);
    const snapshot written = snapshot::take();
    randomise_blocks(r);
    encode_info_settings();
    encode_dtmf_settings();
    // Without this reset, a setting that decode_settings forgot would still hold the written value
    // and pass.
    reset_radio_settings();
    decode_settings();
    ASSERT_EQ(snapshot::take(), written) << "round " << i;
  }
}

TEST_F(dtmfcode_test, encoding_leaves_every_reserved_bit_as_it_was) {
  // Per byte, the bits the encoders own.
  std::array<uint8_t, 16> info_owned{};
  info_owned[1] = info_owned[2] = 0xFF;
  // Bits 0 and 3, beep and power.
  info_owned[12] = 0x09;
  std::array<uint8_t, 128> dtmf_owned{};
  dtmf_owned[0] = 0x0F;
  dtmf_owned[1] = 0xFF;
  dtmf_owned[2] = 0x0F;
  dtmf_owned[3] = 0xFF;
  for (int i = 8; i <= 15; ++i) dtmf_owned[size_t(i)] = 0xFF;  // the counts
  // Bit 1 is the one reserved bit in this byte.
  dtmf_owned[16] = 0xFD;
  dtmf_owned[17] = 0xFF;
  // Bits 0 to 3 hold c1tran and answer, bit 4 is aof, and bit 5 is the extra dtmfcall bit; 6 and 7
  // are reserved.
  dtmf_owned[18] = 0x3F;
  dtmf_owned[20] = 0x0F;
  dtmf_owned[21] = 0xFF;

  std::mt19937 r(1);
  for (int i = 0; i < 200; ++i) {
    randomise_settings(r);
    randomise_blocks(r);
    const std::vector<uint8_t> info_before(info_bytes(), info_bytes() + 16);
    const std::vector<uint8_t> dtmf_before(dtmf_bytes(), dtmf_bytes() + 128);
    encode_info_settings();
    encode_dtmf_settings();
    for (size_t b = 0; b < 16; ++b)
      ASSERT_EQ(info_bytes()[b] & ~info_owned[b], info_before[b] & ~info_owned[b]) << "info " << b;
    // The masks cover the first 32 bytes. From byte 32 on, what an encoder may change depends on
    // the length of each string, so check_area compares those nibble by nibble.
    for (size_t b = 0; b < 32; ++b)
      ASSERT_EQ(dtmf_bytes()[b] & ~dtmf_owned[b], dtmf_before[b] & ~dtmf_owned[b]) << "dtmf " << b;
    // Digit nibbles past each string's length keep what they held.
    auto check_area = [&](size_t first, const char* text) {
      // n counts nibbles, even ones being the high half of a byte. For "123" checking starts at
      // nibble 3, the low half of the second byte; a full 24 digits leaves nothing to check.
      for (size_t n = std::strlen(text); n < 24; ++n) {
        int shift = n % 2 ? 0 : 4;
        // A failed ASSERT inside the lambda leaves the lambda, not the test, so the remaining
        // areas are still compared.
        ASSERT_EQ((dtmf_bytes()[first + n / 2] >> shift) & 15,
                  (dtmf_before[first + n / 2] >> shift) & 15)
            << first << " nibble " << n;
      }
    };
    check_area(116, ani_memory);
    for (int k = 0; k < 7; ++k) check_area(32 + 12 * size_t(6 - k), auto_dialer_memory[k]);
  }
}

// ---- with the radio ------------------------------------------------------------------------

class dtmfcode_radio_test : public dtmfcode_test {
 protected:
  sim_radio sim;
  panel_recorder panels;

  // This override replaces the base SetUp, so it has to call it. The simulated radio is attached
  // last and, in TearDown, detached first, while sim and panels still exist.
  void SetUp() override {
    dtmfcode_test::SetUp();
    attach_sim(sim, panels);
  }
  void TearDown() override {
    detach_sim();
    dtmfcode_test::TearDown();
  }
};

TEST_F(dtmfcode_radio_test, an_empty_radio_holds_every_setting_at_its_value_at_load) {
  reset_radio_settings();
  const snapshot at_load = snapshot::take();
  std::mt19937 r(5);
  // Moves the settings away from their load values, so the final comparison passes only if they
  // are really read back from the radio.
  randomise_settings(r);
  ASSERT_EQ(parse_info_block(), 1);
  EXPECT_EQ(max_channel, 200);
  decode_settings();
  EXPECT_EQ(snapshot::take(), at_load);
}

TEST_F(dtmfcode_radio_test, settings_written_to_the_radio_read_back_and_reserved_bytes_survive) {
  std::mt19937 r(99);
  // 176 bytes reach from the information block at 0 to the end of the DTMF block, 48 + 128.
  for (unsigned a = 0; a < 176; ++a) sim.chip.memory[a] = uint8_t(r());
  sim.chip.memory[0] = 0xA5;
  const auto before = sim.chip.memory;

  // The blocks must be read before encoding. The encoders change just their own bits, so the
  // reserved ones written back are those read here; without this step the zeros from SetUp would
  // overwrite them.
  ASSERT_EQ(parse_info_block(), 1);
  randomise_settings(r);
  const snapshot written = snapshot::take();
  encode_info_settings();
  // The two blocks are written separately, which leaves bytes 16 to 47 between them untouched.
  ASSERT_EQ(block_write(&info_block, 0, 16), 1);
  encode_dtmf_settings();
  ASSERT_EQ(block_write(&dtmf_info_block, 48, 128), 1);

  // Reserved bytes in the radio: the information block's and the DTMF block's, and 16-47.
  for (unsigned a : {0u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 13u, 14u, 15u})
    EXPECT_EQ(sim.chip.memory[a], before[a]) << a;
  for (unsigned a = 16; a < 48; ++a) EXPECT_EQ(sim.chip.memory[a], before[a]) << a;
  // Bytes 4 to 7 and 19 of the DTMF block, shifted by its address. Bytes that are only partly
  // reserved, such as 48 + 16, are left to the masks of the encoding test.
  for (unsigned a : {48u + 4, 48u + 5, 48u + 6, 48u + 7, 48u + 19})
    EXPECT_EQ(sim.chip.memory[a], before[a]) << a;
  for (unsigned a = 48 + 22; a < 48 + 32; ++a) EXPECT_EQ(sim.chip.memory[a], before[a]) << a;

  // Wiping both the settings and the blocks means the values compared below can only come from the
  // simulated chip.
  reset_radio_settings();
  std::memset(&info_block, 0, sizeof info_block);
  std::memset(&dtmf_info_block, 0, sizeof dtmf_info_block);
  ASSERT_EQ(parse_info_block(), 1);
  decode_settings();
  EXPECT_EQ(snapshot::take(), written);
  // The exchange must also finish without raising an error panel.
  EXPECT_TRUE(panels.errors.empty());
}

}  // namespace
