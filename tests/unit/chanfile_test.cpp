// The channel file: the writer's bytes, the reader's acceptance and rejection of every line, what
// a failed load leaves behind, and saving that never loses the old file.
#include "files/chanfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "model/channel.h"
#include "model/frequency.h"
#include "model/settings.h"
#include "ordinary_user.h"
#include "stdpanel/panels.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// One raw byte, 0xB3, not a UTF-8 sequence. Column positions in a row are counted in bytes, so the
// separator has to stay a single byte.
const std::string bar = "\xB3";
const std::string rmp_message = "File Is Not An RMP Type File";
const std::string dtmf_message = "File Is Not An DTMF RMP Type File";
const std::string dial_message = "Expecting dial codes <0>-<9>,<A>-<D>,<*>,<#>";
const std::string decimal_message = "Expecting 3 columns decimal codes <0>-<9>";

// ---- settings as one value -----------------------------------------------------------------

struct settings_snapshot {
  // The int settings are 1-based codes, not the values themselves. For tot the code stands for
  // (code - 1) * 30 seconds, so 1 is 0sec, 3 is 60sec and 16 is 450sec.
  int lcd_display, write_protect, ani_timing;
  std::string ani_memory;
  int c1wait, bptime, c1tran, dtmfcall;
  std::string self_code, middle_code;
  int groupcall, aof, answer, bcl, bs, tot, transfer, monitor, ctcss, scan, beep;
  std::vector<std::string> auto_dialer_memory;
  std::string env_code;
  int power;
  // The defaulted comparison takes in a new member by itself, but take_settings, put_settings and
  // the printing below have to be extended by hand.
  bool operator==(const settings_snapshot&) const = default;
};

// Copies the global settings into one value, with the strings copied as well, so a later load or
// reset does not change a snapshot already taken.
settings_snapshot take_settings() {
  // The initialisers are matched by position, so their order must follow the members of
  // settings_snapshot. The empty braces keep the place of the auto dialer list, which the loop
  // below fills. Two neighbouring ints swapped here would still compile.
  settings_snapshot s{lcd_display, write_protect, ani_timing, ani_memory, c1wait, bptime,
                      c1tran, dtmfcall, self_code, middle_code, groupcall, aof, answer, bcl,
                      bs, tot, transfer, monitor, ctcss, scan, beep, {}, env_code, power};
  for (const char* m : auto_dialer_memory) s.auto_dialer_memory.emplace_back(m);
  return s;
}

// The reverse of take_settings. The strings go into the fixed global buffers by strcpy with no
// length check, so callers must pass texts that fit; the tests keep dial strings to 24 characters,
// self_code and env_code to 3 and middle_code to 1.
void put_settings(const settings_snapshot& s) {
  lcd_display = s.lcd_display;
  write_protect = s.write_protect;
  ani_timing = s.ani_timing;
  std::strcpy(ani_memory, s.ani_memory.c_str());
  c1wait = s.c1wait;
  bptime = s.bptime;
  c1tran = s.c1tran;
  dtmfcall = s.dtmfcall;
  std::strcpy(self_code, s.self_code.c_str());
  std::strcpy(middle_code, s.middle_code.c_str());
  groupcall = s.groupcall;
  aof = s.aof;
  answer = s.answer;
  bcl = s.bcl;
  bs = s.bs;
  tot = s.tot;
  transfer = s.transfer;
  monitor = s.monitor;
  ctcss = s.ctcss;
  scan = s.scan;
  beep = s.beep;
  // Indexes the snapshot's list up to auto_dialer_count, so the snapshot must hold that many
  // entries; a shorter list would be read past its end.
  for (int i = 0; i < auto_dialer_count; ++i)
    std::strcpy(auto_dialer_memory[i], s.auto_dialer_memory[i].c_str());
  std::strcpy(env_code, s.env_code.c_str());
  power = s.power;
}

// GoogleTest uses this operator when a comparison of two snapshots fails. Strings are put in
// quotes so that an empty one or a trailing blank can be seen.
std::ostream& operator<<(std::ostream& os, const settings_snapshot& s) {
  os << "lcd " << s.lcd_display << " protect " << s.write_protect << " ani " << s.ani_timing
     << " '" << s.ani_memory << "' " << s.c1wait << s.bptime << s.c1tran << s.dtmfcall << " self '"
     << s.self_code << "' middle '" << s.middle_code << "' " << s.groupcall << s.aof << s.answer
     << " " << s.bcl << s.bs << " tot " << s.tot << " " << s.transfer << s.monitor << s.ctcss
     << s.scan << s.beep << " dialers";
  for (const auto& d : s.auto_dialer_memory) os << " '" << d << "'";
  return os << " env '" << s.env_code << "' power " << s.power;
}

// Settings different from the values at load in every field.
settings_snapshot other_settings() {
  // Filled by position. Most codes are simply above 1, but ani_timing and bcl are 1 here because
  // their values at load, "ANI disable" and "off", are not code 1. A test that looks for a setting
  // being wrongly changed or kept depends on no field matching its value at load.
  return {2, 2, 1, "911", 4, 4, 3, 4, "123", "*", 2, 2, 3, 1, 2, 16, 2, 2, 2, 2, 2,
          {"1", "22", "333", "4444", "A", "B", "CD"}, "987", 2};
}

// A pointer into the table does not convert to a string, so the braces pick the vector's
// iterator-range constructor and copy each row. The result is independent of later changes to
// channel_list.
std::vector<std::string> table_rows() { return {channel_list, channel_list + channel_count}; }

// Each slot is compared with the blank row made for its own number, so a blank row standing in the
// wrong slot counts as a difference too.
bool table_is_blank() {
  for (int i = 0; i < channel_count; ++i) {
    char expected[channel_row_size];
    make_blank_channel(expected, i);
    if (std::strcmp(channel_list[i], expected) != 0) return false;
  }
  return true;
}

// ---- files written by hand -----------------------------------------------------------------

// A channel row from its field texts, as the row format lays it out.
std::string row(const char* number, const std::string& frequency, const std::string& offset,
                const std::string& mode, const std::string& tone) {
  // With a 3-character number, 8-character frequency and offset, and 5-character mode and tone,
  // the row is 46 bytes long. The separators then stand at offsets 8, 20, 31 and 39, and the
  // frequency takes offsets 10 to 17. Nothing is checked here, which lets the rejection cases
  // build rows with bad fields.
  return std::string("  ") + number + "   " + bar + " " + frequency + "  " + bar + " " + offset +
         " " + bar + " " + mode + " " + bar + " " + tone;
}

// Gives the same 46 bytes and separator places as row(): 8 for the number part, then columns of
// 11, 10, 7 and 6 blanks between four separators. The row keeps its channel number, so the reader
// still counts it in the sequence.
std::string blank_row_text(const char* number) {
  return std::string("  ") + number + "   " + bar + std::string(11, ' ') + bar +
         std::string(10, ' ') + bar + std::string(7, ' ') + bar + std::string(6, ' ');
}

// The header a program with every setting at its value at load writes.
std::vector<std::string> default_header() {
  return {"LCD Display: Channel",
          "Protect: Yes",
          "",
          "ANI timing: ANI disable",
          "ANI memory: ",
          "Wait for 1st column: 0.1sec",
          "Burst/pause time: 50msec",
          "1st column: 50msec",
          "DTMF call mode: off",
          "Self code: 000",
          "Middle code: #",
          "Group call: on",
          "Answer on/off: permitted",
          "Answer: self code",
          "",
          "Busy channel lock out: off",
          "Battery save: on",
          "PTT time out timer: 0sec",
          "Change of transfer power: permitted",
          "Monitor function: available",
          "Change of CTCSS function: permitted",
          "Scan function: available",
          "Beep sound: on",
          "",
          "Auto dialer memory 1: ",
          "Auto dialer memory 2: ",
          "Auto dialer memory 3: ",
          "Auto dialer memory 4: ",
          "Auto dialer memory 5: ",
          "Auto dialer memory 6: ",
          "Auto dialer memory 7: ",
          "Environmental code: 000",
          "Transfer power: low",
          "",
          "Channel " + bar + " Frequency " + bar + "  Offset  " + bar + " Tone  " + bar + " CTCSS"};
}

// The line end also follows the last line, and an empty list gives an empty text. A case that
// needs a last line without an end appends it after the call.
std::string join(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
  std::string out;
  for (const auto& l : lines) out += l + end;
  return out;
}

// This row and the next two have rising numbers, 1, 4 and 10, so they can follow each other in one
// file without breaking the sequence rule. Each is already in the writer's spacing, so it should
// come back from the table unchanged.
const std::string row_a = row("001", "145.6250", "-00.6000", "Tone ", "100.0");
const std::string row_b = row("004", "145.5000", " 00.0000", "None ", "None ");
const std::string row_c = row("010", "145.7750", "-00.6000", "T/TSQ", " 88.5");

// RMP_SOURCE_DIR is fixed when the test is built, so the path does not depend on the directory the
// tests are run from.
std::string fixture_path(const char* name) {
  return std::string(RMP_SOURCE_DIR) + "/tests/fixtures/" + name;
}

class ChannelFile : public ::testing::Test {
 protected:
  // Settings, channel table, recorder, error handler and injected failures are all global to the
  // program, so each test sets them to a known state here. With the recorder installed, messages
  // are collected in its lists and critical errors are answered from its queue.
  void SetUp() override {
    reset_radio_settings();
    new_channel_list();
    set_panel_recorder(&recorder);
    set_critical_error_handler(cerror_panel);
    fio_clear_failures();
  }
  // The recorder is a member of this fixture, so the global pointer to it has to be cleared before
  // the fixture is destroyed. Clearing the failures keeps an injected one that was not used up
  // from reaching the next test.
  void TearDown() override {
    fio_clear_failures();
    set_critical_error_handler(nullptr);
    set_panel_recorder(nullptr);
  }

  // Loads the bytes as the Open command does: on success the staged settings are committed.
  load_result open_bytes(const std::string& bytes) {
    // Loading puts the file's settings into staged copies such as new_write_protect, and only the
    // commit on the next line makes them the live ones. A rejected file therefore leaves the live
    // settings alone, while the channel table is emptied in either case before any rows count.
    const load_result r = load_channel_bytes(bytes);
    if (r == load_result::ok) commit_channel_settings();
    return r;
  }

  // Collects messages in errors and critical errors in cerrors, and hands out the prepared replies
  // in cerror_answers. The lists grow over a test, so loops over several cases clear them.
  panel_recorder recorder;
};

// ---- the writer ------------------------------------------------------------------------------

TEST_F(ChannelFile, FreshProgramWritesTheDefaultHeaderAndNoRows) {
  // Compares the whole text, so a stray row, a missing blank line or a changed line end fails it
  // as well.
  EXPECT_EQ(channel_file_text(), join(default_header()));
}

TEST_F(ChannelFile, WriterCodesEveryValueOfEverySetting) {
  struct row_case {
    // Points at the live global, so the test writes the setting directly without going through the
    // loader.
    int* setting;
    int code;
    int line;  // 1-based
    const char* text;
  } cases[] = {
      {&lcd_display, 2, 1, "LCD Display: Frequency"},
      {&write_protect, 2, 2, "Protect: No"},
      {&ani_timing, 1, 4, "ANI timing: PTT off->on"},
      {&ani_timing, 2, 4, "ANI timing: PTT on->off"},
      {&ani_timing, 3, 4, "ANI timing: PTT on<->off"},
      {&c1wait, 2, 6, "Wait for 1st column: 0.4sec"},
      {&c1wait, 3, 6, "Wait for 1st column: 0.7sec"},
      {&c1wait, 4, 6, "Wait for 1st column: 1.0sec"},
      {&bptime, 2, 7, "Burst/pause time: 80msec"},
      {&bptime, 3, 7, "Burst/pause time: 160msec"},
      {&bptime, 4, 7, "Burst/pause time: 200msec"},
      {&c1tran, 4, 8, "1st column: 200msec"},
      {&dtmfcall, 2, 9, "DTMF call mode: 3 columns"},
      {&dtmfcall, 3, 9, "DTMF call mode: 7 columns"},
      {&dtmfcall, 4, 9, "DTMF call mode: 7 col. & answer"},
      {&groupcall, 2, 12, "Group call: off"},
      {&aof, 2, 13, "Answer on/off: not permitted"},
      {&answer, 2, 14, "Answer: environmental code"},
      {&answer, 3, 14, "Answer: single tone"},
      {&answer, 4, 14, "Answer: off"},
      {&bcl, 1, 16, "Busy channel lock out: on"},
      {&bs, 2, 17, "Battery save: off"},
      {&tot, 2, 18, "PTT time out timer: 30sec"},
      {&tot, 16, 18, "PTT time out timer: 450sec"},
      {&transfer, 2, 19, "Change of transfer power: not permitted"},
      {&monitor, 2, 20, "Monitor function: not available"},
      {&ctcss, 2, 21, "Change of CTCSS function: not permitted"},
      {&scan, 2, 22, "Scan function: not available"},
      {&beep, 2, 23, "Beep sound: off"},
      {&power, 2, 33, "Transfer power: high"},
      // Codes past the list write the last value.
      {&write_protect, 7, 2, "Protect: No"},
      {&answer, 9, 14, "Answer: off"},
  };
  for (const row_case& c : cases) {
    // Undoes the code set by the previous case, which would otherwise show up as a second changed
    // line.
    reset_radio_settings();
    *c.setting = c.code;
    std::vector<std::string> expected = default_header();
    expected[c.line - 1] = c.text;
    EXPECT_EQ(channel_file_text(), join(expected)) << c.text;
  }
}

// The rows are put in as 10, 1, 4 and must come out as 1, 4, 10, so the order comes from the slots
// and not from when they were filled. The ANI memory is exactly 24 characters, the longest dial
// string the reader takes.
TEST_F(ChannelFile, WriterWritesTheNonBlankRowsInOrder) {
  replace_channel(10, row_c.c_str());
  replace_channel(1, row_a.c_str());
  replace_channel(4, row_b.c_str());
  std::strcpy(ani_memory, "0123456789ABCD*#0123456#");
  std::strcpy(auto_dialer_memory[3], "55");
  std::vector<std::string> expected = default_header();
  expected[4] = "ANI memory: 0123456789ABCD*#0123456#";
  expected[27] = "Auto dialer memory 4: 55";
  expected.insert(expected.end(), {row_a, row_b, row_c});
  EXPECT_EQ(channel_file_text(), join(expected));
}

// Pins the file format to stored bytes, which a round trip alone cannot do, since a mistake made
// alike by writer and reader would cancel out. The rows include the slots 0 and 199, frequencies
// at both ends of the band and fractions ending in 00, 25, 50 and 75.
TEST_F(ChannelFile, GoldenFile) {
  put_settings(other_settings());
  const struct {
    int n;
    const char* frequency;
    int fs;
    const char* offset;
    int os, cs, ts;
  } rows[] = {
      {0, "145.5000", 1, " 00.0000", 1, 1, 1},  {1, "145.6000", 1, "-00.6000", 1, 2, 8},
      {2, "145.6250", 3, "-00.6000", 1, 3, 12}, {3, "145.6125", 2, "-00.6000", 1, 2, 21},
      {4, "145.7375", 4, "-00.6000", 1, 3, 1},  {5, "145.7750", 3, "-00.6000", 1, 2, 38},
      {7, "130.0000", 1, "+15.9900", 1, 3, 1},  {199, "173.9950", 3, "-00.0100", 1, 1, 20},
  };
  for (const auto& r : rows) {
    char text[channel_row_size];
    merge_channel(text, r.n, r.frequency, r.fs, r.offset, r.os, r.cs, r.ts);
    replace_channel(r.n, text);
  }
  const std::string golden = read_file(fixture_path("golden.rmp"));
  // Stops here on an empty text, so that a fixture that could not be read is not reported as a
  // long mismatch with the writer.
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(channel_file_text(), golden);

  // The table and settings are copied before the reset and the load, so the comparison below is
  // with what was written and not with the loader's own result. The test need not blank the table,
  // because the load empties it before it puts the rows in.
  const std::vector<std::string> table = table_rows();
  const settings_snapshot settings = take_settings();
  reset_radio_settings();
  ASSERT_EQ(open_bytes(golden), load_result::ok) << ::testing::PrintToString(recorder.errors);
  EXPECT_EQ(take_settings(), settings);
  EXPECT_EQ(table_rows(), table);
}

// Runs real files through reader and writer and asks for the same bytes back. This holds only for
// files already in the writer's own form; one with LF line ends would load but be written back
// with CR LF.
TEST_F(ChannelFile, SampleFilesLoadAndAreWhatTheWriterWrites) {
  int samples = 0;
  for (const auto& entry : fs::directory_iterator(std::string(RMP_SOURCE_DIR) + "/data")) {
    // The comparison is case-sensitive, so a file ending in .rmp is passed over.
    if (entry.path().extension() != ".RMP") continue;
    ++samples;
    const std::string bytes = read_file(entry.path().string());
    reset_radio_settings();
    // Taken after the reset, so the inequality below proves that the settings came from the file.
    // A loader that ignored the header would leave them equal.
    const settings_snapshot at_load = take_settings();
    ASSERT_EQ(open_bytes(bytes), load_result::ok)
        << entry.path() << ": " << ::testing::PrintToString(recorder.errors);
    EXPECT_EQ(is_blank_channel_list(), 0) << entry.path();
    EXPECT_NE(take_settings(), at_load) << entry.path();
    EXPECT_EQ(channel_file_text(), bytes) << entry.path();
  }
  // An empty data directory would run the loop zero times and pass without this.
  EXPECT_GT(samples, 0);
}

// ---- writer -> reader ----------------------------------------------------------------------

TEST_F(ChannelFile, RandomisedRoundTrip) {
  // The seed is fixed, so with the same build an iteration number in a failure message leads back
  // to the same data.
  std::mt19937 rng(20261222);
  // Gives 1 to n, the range of a setting's codes. For a length that may be 0 the caller subtracts
  // 1: pick(25) - 1 gives 0 to 24.
  auto pick = [&](int n) { return 1 + static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const char dial[] = "0123456789ABCD*#";
  auto dial_string = [&](int length) {
    std::string s;
    for (int i = 0; i < length; ++i) s += dial[rng() % 16];
    return s;
  };
  // Self code and environmental code must be three decimal digits; letters would be rejected by
  // the reader, so the dial alphabet is not used here.
  auto digits3 = [&] {
    std::string s;
    for (int i = 0; i < 3; ++i) s += static_cast<char>('0' + rng() % 10);
    return s;
  };
  // Every fraction on the raster: multiples of 50 and of 125.
  std::vector<unsigned> raster;
  // The fraction is four digits of a megahertz, so 50 is 5 kHz and 125 is 12.5 kHz. 6125 is on the
  // raster as 49 * 125, while 1025 is a multiple of neither and is left out.
  for (unsigned k = 0; k <= 9999; ++k)
    if (k % 50 == 0 || k % 125 == 0) raster.push_back(k);

  // Records which codes the random settings really took, so that the check after the loop can tell
  // whether the test covered them all.
  std::set<std::pair<int, int>> codes_seen;  // (setting, code)
  for (int iteration = 0; iteration < 400; ++iteration) {
    // Dial strings of 0 and of 24 characters come first, then random lengths.
    auto dial_length = [&] { return iteration == 0 ? 0 : iteration == 1 ? 24 : pick(25) - 1; };
    settings_snapshot s;
    s.lcd_display = pick(2);
    s.write_protect = pick(2);
    s.ani_timing = pick(4);
    s.ani_memory = dial_string(dial_length());
    s.c1wait = pick(4);
    s.bptime = pick(4);
    s.c1tran = pick(4);
    s.dtmfcall = pick(4);
    s.self_code = digits3();
    s.middle_code = std::string(1, dial[rng() % 16]);
    s.groupcall = pick(2);
    s.aof = pick(2);
    s.answer = pick(4);
    s.bcl = pick(2);
    s.bs = pick(2);
    s.tot = pick(16);
    s.transfer = pick(2);
    s.monitor = pick(2);
    s.ctcss = pick(2);
    s.scan = pick(2);
    s.beep = pick(2);
    for (int i = 0; i < auto_dialer_count; ++i)
      s.auto_dialer_memory.push_back(dial_string(dial_length()));
    s.env_code = digits3();
    s.power = pick(2);
    // The position in this array is the setting's number in codes_seen, and code_counts after the
    // loop uses the same order. Changing one without the other would check the wrong range; tot,
    // for example, is entry 12 in both, with 16 codes.
    const int codes[] = {s.lcd_display, s.write_protect, s.ani_timing, s.c1wait, s.bptime,
                         s.c1tran, s.dtmfcall, s.groupcall, s.aof, s.answer, s.bcl, s.bs,
                         s.tot, s.transfer, s.monitor, s.ctcss, s.scan, s.beep, s.power};
    for (int k = 0; k < static_cast<int>(std::size(codes)); ++k) codes_seen.insert({k, codes[k]});
    put_settings(s);

    new_channel_list();
    for (int n = 0; n < channel_count; ++n) {
      // Fills about a third of the slots and leaves the others blank, so the file has gaps in its
      // numbers and each row must find its way back to its own slot.
      if (rng() % 3 != 0) continue;
      unsigned mhz, khz, omhz_, okhz_;
      char sign;
      // Draws again until the frequency is allowed by itself and together with its offset.
      // 173.9950 with +00.0100 is thrown away, for instance, because the sum of 174.0050 lies
      // above the band.
      do {
        mhz = 130 + rng() % 44;
        khz = raster[rng() % raster.size()];
        sign = "+- "[rng() % 3];
        // With a blank sign the offset is kept at zero, so such a row reads " 00.0000". With a
        // sign it is 0 to 15 MHz plus a raster fraction, which stays below the 16 MHz that the
        // reader refuses.
        omhz_ = sign == ' ' ? 0 : rng() % 16;
        okhz_ = sign == ' ' ? 0 : raster[rng() % raster.size()];
      } while (!is_valid_frequency(mhz, khz) || !validate_both(mhz, khz, sign, omhz_, okhz_));
      char frequency[16], offset[16];
      // The zero padding keeps the fields at their fixed width: 145 and 50 become 145.0050, not
      // 145.50, which would be another frequency.
      std::snprintf(frequency, sizeof frequency, "%03u.%04u", mhz, khz);
      std::snprintf(offset, sizeof offset, "%c%02u.%04u", sign, omhz_, okhz_);
      // Turns the last two digits of the fraction into a 1-based code: 00 gives 1, 25 gives 2, 50
      // gives 3 and 75 gives 4. For 6125 that is 1 + 25 / 25 = 2. Every raster value ends in one
      // of these four pairs.
      const auto select = [](unsigned k) { return 1 + static_cast<int>(k % 100) / 25; };
      char text[channel_row_size];
      merge_channel(text, n, frequency, select(khz), offset, select(okhz_), pick(3), pick(38));
      replace_channel(n, text);
    }
    // The table is copied from the live rows before the load, so the three comparisons below cover
    // settings, rows and finally the bytes of a second write.
    const std::vector<std::string> table = table_rows();
    const std::string file = channel_file_text();

    reset_radio_settings();
    ASSERT_EQ(open_bytes(file), load_result::ok)
        << "iteration " << iteration << ": " << ::testing::PrintToString(recorder.errors);
    ASSERT_EQ(take_settings(), s) << "iteration " << iteration;
    ASSERT_EQ(table_rows(), table) << "iteration " << iteration;
    ASSERT_EQ(channel_file_text(), file) << "iteration " << iteration;
  }
  // The number of codes of each setting, in the order of the codes array. A code that never came
  // up in the 400 iterations fails here, so lowering that count or changing the seed may need this
  // looked at.
  const int code_counts[] = {2, 2, 4, 4, 4, 4, 4, 2, 2, 4, 2, 2, 16, 2, 2, 2, 2, 2, 2};
  for (int k = 0; k < static_cast<int>(std::size(code_counts)); ++k)
    for (int code = 1; code <= code_counts[k]; ++code)
      EXPECT_TRUE(codes_seen.count({k, code})) << "setting " << k << " code " << code;
}

// ---- rejections ----------------------------------------------------------------------------

struct rejection {
  // Printed with a failed expectation, which is how a failing case is found in the long table.
  const char* name;
  std::function<void(std::vector<std::string>&)> change;  // applied to a good file's lines
  std::vector<std::string> messages;                      // everything shown, in order
};

// Builds the table of bad files. Each case changes a good default header and lists every message
// in the order shown. A bad dial or decimal code gives two messages, the specific one and then
// dtmf_message, while a dial string that is too long, 25 characters, gives dtmf_message alone.
// Faults in channel rows give a single message with the line number.
std::vector<rejection> rejections() {
  auto line = [](int number, std::string text) {
    // The lambda is run long after line() has returned, so it captures its arguments by copy. Line
    // numbers are 1-based as in the messages.
    return [number, text](std::vector<std::string>& l) { l[number - 1] = text; };
  };
  auto keep = [](size_t count) {
    return [count](std::vector<std::string>& l) { l.resize(count); };
  };
  auto rows = [](std::vector<std::string> extra) {
    return [extra](std::vector<std::string>& l) {
      l.resize(35);
      l.insert(l.end(), extra.begin(), extra.end());
    };
  };
  const std::string numbered = "; Line ";
  return {
      {"empty file", keep(0), {rmp_message}},
      {"ends after line 2", keep(2), {rmp_message}},
      {"ends after line 3", keep(3), {dtmf_message}},
      {"ends after line 20", keep(20), {dtmf_message}},
      {"ends before the column header", keep(34), {dtmf_message}},
      {"lower-case LCD value", line(1, "LCD Display: channel"), {rmp_message}},
      {"LCD label differs", line(1, "LCD display: Channel"), {rmp_message}},
      {"LCD label without its space", line(1, "LCD Display:Channel"), {rmp_message}},
      {"protect value unknown", line(2, "Protect: Maybe"), {rmp_message}},
      {"ANI timing unknown", line(4, "ANI timing: PTT sometimes"), {dtmf_message}},
      {"label of line 16 differs", line(16, "Busy channel lockout: on"), {dtmf_message}},
      {"power unknown", line(33, "Transfer power: medium"), {dtmf_message}},
      {"time-out 460sec", line(18, "PTT time out timer: 460sec"), {dtmf_message}},
      {"time-out -30sec", line(18, "PTT time out timer: -30sec"), {dtmf_message}},
      {"time-out 15sec", line(18, "PTT time out timer: 15sec"), {dtmf_message}},
      {"time-out of eight characters", line(18, "PTT time out timer: 1020sec"), {dtmf_message}},
      {"time-out with a blank and a sign", line(18, "PTT time out timer:  +60sec"), {dtmf_message}},
      {"time-out of three characters", line(18, "PTT time out timer: se"), {dtmf_message}},
      {"dial string with e", line(5, "ANI memory: 12e4"), {dial_message, dtmf_message}},
      {"dial string with a space", line(5, "ANI memory: 1 2"), {dial_message, dtmf_message}},
      {"dial string with trailing space", line(5, "ANI memory: 12 "), {dial_message, dtmf_message}},
      {"dial string of 25", line(5, "ANI memory: 0123456789ABCD*#012345678"), {dtmf_message}},
      {"auto dialer 7 bad", line(31, "Auto dialer memory 7: #*x"), {dial_message, dtmf_message}},
      {"auto dialer 1 of 25", line(25, "Auto dialer memory 1: " + std::string(25, '1')),
       {dtmf_message}},
      {"self code of two digits", line(10, "Self code: 12"), {decimal_message, dtmf_message}},
      {"env code with a letter", line(32, "Environmental code: 0a0"), {decimal_message, dtmf_message}},
      {"middle code e", line(11, "Middle code: e"), {dial_message, dtmf_message}},
      {"middle code missing", line(11, "Middle code: "), {dial_message, dtmf_message}},
      {"column header with plain bars",
       line(35, "Channel | Frequency |  Offset  | Tone  | CTCSS"), {dtmf_message}},
      {"column header cut short",
       line(35, "Channel " + bar + " Frequency " + bar + "  Offset  " + bar + " Tone  " + bar +
                    " CTC"),
       {dtmf_message}},
      {"rows out of sequence", rows({row("003", "145.5000", " 00.0000", "None ", "None "),
                                     row("001", "145.5000", " 00.0000", "None ", "None ")}),
       {"Channels Found Out Of Sequence" + numbered + "37"}},
      {"same channel twice", rows({row_a, row_a}),
       {"Channels Found Out Of Sequence" + numbered + "37"}},
      {"channel 200", rows({row("200", "145.5000", " 00.0000", "None ", "None ")}),
       {"Channel Number Found Greater Than 199" + numbered + "36"}},
      {"channel number with a letter", rows({row("0a1", "145.5000", " 00.0000", "None ", "None ")}),
       {"Bad Channel Number" + numbered + "36"}},
      {"frequency 129.9950", rows({row_a, row("002", "129.9950", " 00.0000", "None ", "None ")}),
       {"Illegal Frequency" + numbered + "37"}},
      {"frequency 146.5230", rows({row("002", "146.5230", " 00.0000", "None ", "None ")}),
       {"Bad Frequency" + numbered + "36"}},
      {"frequency with a comma", rows({row("002", "146,5200", " 00.0000", "None ", "None ")}),
       {"Bad Frequency" + numbered + "36"}},
      {"frequency missing", rows({row("002", "        ", " 00.0000", "None ", "None ")}),
       {"Bad Frequency" + numbered + "36"}},
      {"frequency 174.0000", rows({row("002", "174.0000", " 00.0000", "None ", "None ")}),
       {"Illegal Frequency" + numbered + "36"}},
      {"frequency off the raster", rows({row("002", "145.1025", " 00.0000", "None ", "None ")}),
       {"Illegal Frequency" + numbered + "36"}},
      // The edit panel holds the offset to 15.9999 MHz, and so does the radio's block.
      {"offset of 16 MHz", rows({row("002", "145.5000", "+16.0000", "None ", "None ")}),
       {"Bad Offset" + numbered + "36"}},
      {"offset of 20 MHz", rows({row("002", "145.0125", "+20.0000", "None ", "None ")}),
       {"Bad Offset" + numbered + "36"}},
      {"offset of 16 MHz with a blank sign",
       rows({row("002", "145.5000", " 16.0000", "None ", "None ")}),
       {"Bad Offset" + numbered + "36"}},
      {"blank-sign offset is added and leaves the band",
       rows({row("002", "165.0000", " 13.7100", "None ", "None ")}),
       {"Illegal Frequency/Offset Combination" + numbered + "36"}},
      {"offset sign star", rows({row("002", "145.5000", "*00.6000", "None ", "None ")}),
       {"Bad Offset" + numbered + "36"}},
      {"offset off the endings", rows({row("002", "145.5000", "-00.6010", "None ", "None ")}),
       {"Bad Offset" + numbered + "36"}},
      {"transmit frequency out of range",
       rows({row("002", "173.9950", "+00.0100", "None ", "None ")}),
       {"Illegal Frequency/Offset Combination" + numbered + "36"}},
      {"tone mode Tsq", rows({row("002", "145.5000", " 00.0000", "Tsq  ", "None ")}),
       {"Bad CTCSS" + numbered + "36"}},
      {"tone 68.0", rows({row("002", "145.5000", " 00.0000", "Tone ", " 68.0")}),
       {"Bad Tone" + numbered + "36"}},
      // A short line never borrows the rest of the longer line before it.
      {"row cut after the frequency",
       rows({row("000", "145.5000", "-00.6000", "Tone ", "100.0"), row_a.substr(0, 18)}),
       {"Bad Offset" + numbered + "37"}},
      {"blank row counts in the sequence", rows({blank_row_text("010"), row_b}),
       {"Channels Found Out Of Sequence" + numbered + "37"}},
      {"empty line after the rows", rows({row_a, ""}), {"Bad Channel Number" + numbered + "37"}},
      // The rest of a line longer than the buffer is read as a line of its own.
      {"row with 40 trailing characters", rows({row_a + std::string(40, 'x')}),
       {"Bad Channel Number" + numbered + "37"}},
      {"protect line of 79 characters",
       line(2, "Protect: Yes" + std::string(67, ' ')), {dtmf_message}},
  };
}

// Runs each bad file against a program that already holds other settings and a channel row. After
// the failure the table must be blank, but the live settings must be those from before the load.
TEST_F(ChannelFile, EveryRejectionShowsItsMessagesAndLeavesNothingBehind) {
  for (const rejection& r : rejections()) {
    std::vector<std::string> lines = default_header();
    r.change(lines);
    // The bad files carry mostly default settings, so starting from other values makes any setting
    // that leaks out of a failed load visible.
    put_settings(other_settings());
    recorder.errors.clear();
    replace_channel(3, row_a.c_str());  // a table the load must empty
    // Set to 0 so that the expected 1 must come from the load: the emptied table leaves nothing
    // that needs saving.
    is_saved = 0;

    EXPECT_EQ(open_bytes(join(lines)), load_result::bad_file) << r.name;
    EXPECT_EQ(recorder.errors, r.messages) << r.name;
    EXPECT_TRUE(table_is_blank()) << r.name;
    EXPECT_EQ(take_settings(), other_settings()) << r.name;
    EXPECT_EQ(is_saved, 1) << r.name;
  }
}

// ---- accepted variations -------------------------------------------------------------------

struct variation {
  const char* name;
  // The complete bytes and not a list of lines, since several cases are about line ends, the 0x1A
  // end mark and a last line without an end.
  std::string file;
  // Pairs of slot number and row text. A slot not listed is expected to hold its blank row, so a
  // blank row in the file is left out here.
  std::vector<std::pair<int, std::string>> rows;  // the expected non-blank rows
  std::function<void()> check = [] {};            // further checks on the loaded settings
};

// Builds files that differ from the writer's form but must load. Most change one header line or
// add a few rows, and the expected rows show what the reader turns them into.
std::vector<variation> variations() {
  const std::vector<std::string> header = default_header();
  // Takes the lines by value, so the header shared by all cases stays unchanged.
  auto with = [&](std::vector<std::string> lines, std::vector<std::string> extra) {
    lines.insert(lines.end(), extra.begin(), extra.end());
    return lines;
  };
  auto changed = [&](int number, std::string text) {
    std::vector<std::string> lines = header;
    lines[number - 1] = text;
    return join(lines);
  };
  // Time-outs are read as a number and divided by 30, plus 1: 60sec gives 3 and 90xyz gives 4, and
  // no digits count as 0 and give 1. Row fields are taken by their column, so dots and plain bars
  // in between do not matter and the stored row has the standard separators. A Tone row whose tone
  // is None is stored with 67.0.
  return {
      {"no rows", join(header), {}},
      {"CR LF", join(with(header, {row_a, row_c})), {{1, row_a}, {10, row_c}}},
      {"LF only", join(with(header, {row_a, row_c}), "\n"), {{1, row_a}, {10, row_c}}},
      {"CR LF and a trailing 0x1A", join(with(header, {row_a, row_c})) + "\x1A",
       {{1, row_a}, {10, row_c}}},
      {"0x1A ends the file", join(with(header, {row_a})) + "\x1A" + row_c + "\r\n garbage",
       {{1, row_a}}},
      {"last row without a line end", join(with(header, {row_a})) + row_c,
       {{1, row_a}, {10, row_c}}},
      {"trailing spaces cut by an editor",
       join(with(header, {row("004", "145.5000", " 00.0000", "None ", "None")})),
       {{4, row_b}}},
      {"blank row with a line end", join(with(header, {row_a, blank_row_text("010")})),
       {{1, row_a}}},
      {"blank row without a line end", join(with(header, {row_a})) + blank_row_text("010"),
       {{1, row_a}}},
      {"blank row keeps its number in sequence",
       join(with(header, {blank_row_text("005"), row_c})), {{10, row_c}}},
      {"separators and spacing come back canonical",
       join(with(header, {"xx001...|.145.6250..|.-00.6000.|.Tone..|.100.0"})), {{1, row_a}}},
      {"lines 3, 15, 24 and 34 may hold anything",
       [&] {
         std::vector<std::string> l = header;
         l[2] = "anything";
         l[14] = "at all";
         // 78 characters is the longest line still read in one piece. One more would push the rest
         // into the next line and shift the header.
         l[23] = std::string(78, '~');
         l[33] = "x";
         return join(l);
       }(),
       {}},
      {"protect line of 78 characters", changed(2, "Protect: Yes" + std::string(66, ' ')), {}},
      {"value tokens are prefixes", changed(2, "Protect: Yes please"), {},
       [] { EXPECT_EQ(new_write_protect, 1); }},
      {"LCD Frequency", changed(1, "LCD Display: Frequency mode"), {},
       [] { EXPECT_EQ(lcd_display, 2); }},
      {"lower-case dial codes become capitals", changed(5, "ANI memory: abcd*#"), {},
       [] { EXPECT_STREQ(ani_memory, "ABCD*#"); }},
      {"lower-case middle code", changed(11, "Middle code: d"), {},
       [] { EXPECT_STREQ(middle_code, "D"); }},
      {"self code takes three characters", changed(10, "Self code: 1234"), {},
       [] { EXPECT_STREQ(self_code, "123"); }},
      {"time-out 450sec", changed(18, "PTT time out timer: 450sec"), {},
       [] { EXPECT_EQ(tot, 16); }},
      {"time-out 0sec", changed(18, "PTT time out timer: 0sec"), {},
       [] { EXPECT_EQ(tot, 1); }},
      {"time-out with a leading blank", changed(18, "PTT time out timer:  60sec"), {},
       [] { EXPECT_EQ(tot, 3); }},
      {"time-out with a sign", changed(18, "PTT time out timer: +60sec"), {},
       [] { EXPECT_EQ(tot, 3); }},
      {"time-out unit not looked at", changed(18, "PTT time out timer: 90xyz"), {},
       [] { EXPECT_EQ(tot, 4); }},
      {"time-out without digits counts as 0", changed(18, "PTT time out timer: sec"), {},
       [] { EXPECT_EQ(tot, 1); }},
      {"dial string of 24", changed(31, "Auto dialer memory 7: " + std::string(24, '#')), {},
       [] { EXPECT_EQ(std::string(auto_dialer_memory[6]), std::string(24, '#')); }},
      // What the edit panel makes of an offset typed after a space, and what the radio's
      // block without a direction reads as: kept as it stands.
      {"blank sign with a value",
       join(with(header, {row("002", "145.5000", " 05.0000", "None ", "None "),
                          row("003", "145.0125", " 15.9975", "Tone ", "100.0")})),
       {{2, row("002", "145.5000", " 05.0000", "None ", "None ")},
        {3, row("003", "145.0125", " 15.9975", "Tone ", "100.0")}}},
      {"offset of 15.9975", join(with(header, {row("004", "130.0125", "+15.9975", "None ", "None ")})),
       {{4, row("004", "130.0125", "+15.9975", "None ", "None ")}}},
      {"Tone with a tone of None", join(with(header, {row("001", "145.6250", "-00.6000", "Tone ",
                                                          "None ")})),
       {{1, row("001", "145.6250", "-00.6000", "Tone ", " 67.0")}}},
  };
}

// Loads and commits each file, then compares the whole table with the expected one, so a row
// landing in a wrong or extra slot is found too.
TEST_F(ChannelFile, AcceptedVariations) {
  for (const variation& v : variations()) {
    // Brings the settings back to their values at load, so a case's check cannot pass on what the
    // previous case left behind.
    reset_radio_settings();
    recorder.errors.clear();
    ASSERT_EQ(open_bytes(v.file), load_result::ok)
        << v.name << ": " << ::testing::PrintToString(recorder.errors);
    std::vector<std::string> expected;
    // Starts from a table of blank rows and then lays the listed rows over it. The previous case's
    // rows are still in the real table at the load, so this also shows that each load clears them.
    for (int i = 0; i < channel_count; ++i) {
      char blank[channel_row_size];
      make_blank_channel(blank, i);
      expected.emplace_back(blank);
    }
    for (const auto& [n, text] : v.rows) expected[n] = text;
    EXPECT_EQ(table_rows(), expected) << v.name;
    // Runs after the commit in open_bytes, so the checks read the live settings.
    v.check();
  }
}

// A file with a header and no rows is a good file. The row put into slot 7 must be gone
// afterwards, as an empty table is what the file says.
TEST_F(ChannelFile, NoRowsLoadsTheFileSettingsIntoAnEmptyTable) {
  put_settings(other_settings());
  const std::string file = channel_file_text();
  reset_radio_settings();
  replace_channel(7, row_a.c_str());
  ASSERT_EQ(open_bytes(file), load_result::ok);
  EXPECT_TRUE(table_is_blank());
  EXPECT_EQ(take_settings(), other_settings());
}

// The first load leaves its settings in both the staged copies and the live ones. The second
// replaces staged copies with the bad file's valid header before row 200 fails it, so the test
// shows that these do not reach the live settings.
TEST_F(ChannelFile, FailedLoadAfterAGoodOneKeepsTheGoodSettings) {
  put_settings(other_settings());
  replace_channel(1, row_a.c_str());
  const std::string good = channel_file_text();
  reset_radio_settings();
  ASSERT_EQ(open_bytes(good), load_result::ok);
  ASSERT_EQ(take_settings(), other_settings());

  // Every header line of the bad file is valid, with other values: only the bad row fails it.
  std::vector<std::string> lines = default_header();
  lines.push_back(row_c);
  lines.push_back(row("200", "145.5000", " 00.0000", "None ", "None "));
  EXPECT_EQ(open_bytes(join(lines)), load_result::bad_file);
  EXPECT_TRUE(table_is_blank());
  EXPECT_EQ(take_settings(), other_settings());
}

// ---- files on disk -------------------------------------------------------------------------

class ChannelFileOnDisk : public ChannelFile {
 protected:
  void SetUp() override {
    ChannelFile::SetUp();
  }
  // One test takes the write permission off the directory. It is given back here because an
  // ordinary user cannot remove entries from such a directory, and the members are destroyed only
  // after TearDown. The error code keeps a failure from throwing.
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    ChannelFile::TearDown();
  }
  std::string path(const char* name) const { return (dir / name).string(); }
  // Sorted because a directory is iterated in no fixed order. Tests compare the full list, which
  // reveals a temporary file left by a save.
  std::vector<std::string> names() const {
    std::vector<std::string> n;
    for (const auto& e : fs::directory_iterator(dir)) n.push_back(e.path().filename().string());
    std::sort(n.begin(), n.end());
    return n;
  }
  // Gives the table and settings known contents that differ from a fresh program, so
  // channel_file_text() cannot equal the old file's text by chance. Slots other than 1 and 10 are
  // left as they are.
  void fill_table() {
    put_settings(other_settings());
    replace_channel(1, row_a.c_str());
    replace_channel(10, row_c.c_str());
  }

  temp_dir tmp{"rmp-chanfile"};
  // Initialised from tmp, so it must stay declared after it; members are initialised in the order
  // of their declaration.
  fs::path dir = tmp.path;
};

// Checks a save from both sides: the bytes on disk equal the writer's text, and loading them gives
// back the same settings and rows.
TEST_F(ChannelFileOnDisk, SaveWritesTheFileAndMarksTheTableSaved) {
  fill_table();
  is_saved = 0;
  ASSERT_EQ(save_it(path("RADIO.RMP").c_str()), 1);
  EXPECT_EQ(read_file(path("RADIO.RMP")), channel_file_text());
  EXPECT_EQ(is_saved, 1);
  EXPECT_TRUE(recorder.errors.empty());
  EXPECT_EQ(names(), std::vector<std::string>{"RADIO.RMP"});

  const std::vector<std::string> table = table_rows();
  reset_radio_settings();
  ASSERT_EQ(load_channel_file(path("RADIO.RMP").c_str()), load_result::ok);
  // load_channel_file only stages the settings, so without this call the comparison would still
  // see the values set by the reset.
  commit_channel_settings();
  EXPECT_EQ(take_settings(), other_settings());
  EXPECT_EQ(table_rows(), table);
}

// The new content takes the old file's place by a rename, which would bring the new file's own
// mode with it. The old mode therefore has to be carried over.
TEST_F(ChannelFileOnDisk, SaveReplacesAnOldFileAndKeepsItsPermissions) {
  write_file(path("OLD.RMP"), "old content");
  ::chmod(path("OLD.RMP").c_str(), 0640);
  fill_table();
  ASSERT_EQ(save_it(path("OLD.RMP").c_str()), 1);
  EXPECT_EQ(read_file(path("OLD.RMP")), channel_file_text());
  struct stat st;
  ASSERT_EQ(::stat(path("OLD.RMP").c_str(), &st), 0);
  // The mask drops the file type bits of st_mode and keeps the permission and special bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(ChannelFileOnDisk, SaveThroughASymbolicLinkReplacesWhatItPointsAt) {
  write_file(path("REAL.RMP"), "old content");
  fs::create_symlink("REAL.RMP", dir / "LINK.RMP");
  fill_table();
  ASSERT_EQ(save_it(path("LINK.RMP").c_str()), 1);
  EXPECT_TRUE(fs::is_symlink(dir / "LINK.RMP"));
  EXPECT_EQ(read_file(path("REAL.RMP")), channel_file_text());
}

// A save that cannot go ahead: the message, the old file as it was, is_saved as it was, and no
// temporary file left behind.
struct failed_save {
  const char* name;
  // The step of the save at which the failure is injected; the next field is the errno value that
  // step then reports.
  fio_op op;
  int error;
  std::deque<int> answers;     // critical-error answers
  std::vector<int> cerrors;    // critical errors put to the panel
  // The one message expected after any critical error has been answered.
  std::string message;
};

// Fails the save at each step in turn. A failure at open gives the "cannot open" message, one at a
// later step gives "not saved". EROFS, ENOMEDIUM and EIO are first put to the panel as critical
// errors and cancelled here; EACCES, ENOSPC and EDQUOT go straight to the message. Close and
// rename are included because a write can still be lost after every earlier call succeeded.
TEST_F(ChannelFileOnDisk, FailedSavesKeepTheOldFile) {
  const std::string cannot = "Cannot Open File For Output";
  const std::string not_saved = "Write Error; File Not Saved";
  const failed_save cases[] = {
      {"directory not writable", fio_op::open, EACCES, {}, {}, cannot},
      {"read-only file system, cancelled", fio_op::open, EROFS, {fio_fail}, {fio_write_protect},
       cannot},
      {"medium gone, cancelled", fio_op::open, ENOMEDIUM, {fio_fail}, {fio_not_ready}, cannot},
      {"disk full", fio_op::write, ENOSPC, {}, {}, not_saved},
      {"write fault, cancelled", fio_op::write, EIO, {fio_fail}, {fio_write_fault}, not_saved},
      {"flush fails", fio_op::flush, EIO, {fio_fail}, {fio_write_fault}, not_saved},
      {"quota exceeded on flush", fio_op::flush, EDQUOT, {}, {}, not_saved},
      {"close reports a deferred error", fio_op::close, ENOSPC, {}, {}, not_saved},
      {"rename refused", fio_op::rename, EACCES, {}, {}, not_saved},
  };
  for (const failed_save& c : cases) {
    // Written anew for every case, so each one starts from the same old content even if an earlier
    // case damaged it.
    write_file(path("KEEP.RMP"), "the old file");
    fill_table();
    is_saved = 0;
    recorder.errors.clear();
    recorder.cerrors.clear();
    // Must be set before the save, since the panel takes its answers from this queue.
    recorder.cerror_answers = c.answers;
    fio_inject_failure(c.op, c.error);

    EXPECT_EQ(save_it(path("KEEP.RMP").c_str()), 0) << c.name;
    EXPECT_EQ(recorder.errors, std::vector<std::string>{c.message}) << c.name;
    EXPECT_EQ(recorder.cerrors, c.cerrors) << c.name;
    EXPECT_EQ(read_file(path("KEEP.RMP")), "the old file") << c.name;
    EXPECT_EQ(is_saved, 0) << c.name;
    EXPECT_EQ(names(), std::vector<std::string>{"KEEP.RMP"}) << c.name;
    fio_clear_failures();
  }
}

// The failure is injected once, so the retry finds the write working. The critical error is
// recorded, but no message follows and the save counts as done.
TEST_F(ChannelFileOnDisk, RetryAfterACriticalErrorSaves) {
  fill_table();
  is_saved = 0;
  recorder.cerror_answers = {fio_retry};
  fio_inject_failure(fio_op::write, EROFS);
  ASSERT_EQ(save_it(path("RETRY.RMP").c_str()), 1);
  EXPECT_EQ(recorder.cerrors, std::vector<int>{fio_write_protect});
  EXPECT_TRUE(recorder.errors.empty());
  EXPECT_EQ(read_file(path("RETRY.RMP")), channel_file_text());
  EXPECT_EQ(is_saved, 1);
}

// What save_it did as an ordinary user (permissions bind no one else): its result, the
// messages, is_saved, and whether the file holds the table afterwards.
std::string save_as_ordinary_user(const std::string& file) {
  // The work is done in a child process, so changes to is_saved and the recorder do not come back
  // to the parent. All that matters is therefore packed into the returned text, for example "1 []
  // saved=1 table". The parent's globals stay as they were for a second call.
  return in_child(true, [&] {
    const int r = save_it(file.c_str());
    std::string out = std::to_string(r) + " [";
    for (const std::string& e : get_panel_recorder()->errors) out += e;
    out += "] saved=" + std::to_string(is_saved);
    // Anything that differs from the table's text is reported as "old", including a file that does
    // not exist.
    return out + (read_file(file) == channel_file_text() ? " table" : " old");
  });
}

// In a directory without write permission no temporary file can be made and renamed, so the
// existing file has to be overwritten itself. A new name would need a new directory entry, so that
// save is refused.
TEST_F(ChannelFileOnDisk, AWritableFileInAReadOnlyDirectoryIsSavedInPlace) {
  write_file(path("KEEP.RMP"), "the old file");
  hand_over(dir);
  ::chmod(dir.c_str(), 0555);
  fill_table();
  is_saved = 0;
  EXPECT_EQ(save_as_ordinary_user(path("KEEP.RMP")), "1 [] saved=1 table");
  EXPECT_EQ(names(), std::vector<std::string>{"KEEP.RMP"});
  // A new name there cannot be made.
  EXPECT_EQ(save_as_ordinary_user(path("NEW.RMP")), "0 [Cannot Open File For Output] saved=0 old");
  EXPECT_EQ(names(), std::vector<std::string>{"KEEP.RMP"});
}

// A file with another link is written in place; the message says whether its old content
// survived a failed write.
TEST_F(ChannelFileOnDisk, AFailedSaveInPlaceSaysWhatBecameOfTheOldContent) {
  struct {
    int failures;
    std::vector<std::string> errors;
    bool old_kept;
  } const cases[] = {
      {1, {"Write Error; File Not Saved"}, true},
      {2, {"Write Error; File Not Saved, Old Contents Lost"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failures);
    // Both names are removed before each round, as create_hard_link fails when the new name
    // already exists.
    fs::remove(dir / "KEEP.RMP");
    fs::remove(dir / "LINK.RMP");
    write_file(path("KEEP.RMP"), "the old file");
    fs::create_hard_link(dir / "KEEP.RMP", dir / "LINK.RMP");
    recorder.errors.clear();
    fill_table();
    is_saved = 0;
    fio_inject_failure(fio_op::write, ENOSPC, c.failures);
    EXPECT_EQ(save_it(path("KEEP.RMP").c_str()), 0);
    fio_clear_failures();
    EXPECT_EQ(recorder.errors, c.errors);
    EXPECT_EQ(is_saved, 0);
    if (c.old_kept) {
      // Read through the other name: both share one file, so this shows that the content was
      // restored in that very file. When the old content is lost, nothing is claimed about what is
      // left.
      EXPECT_EQ(read_file(path("LINK.RMP")), "the old file");
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"KEEP.RMP", "LINK.RMP"}));
  }
}

// Replacing a file by rename needs write permission on the directory, not on the file, and the
// directory is not made read-only here. The refusal therefore has to come from looking at the
// file's own permissions.
TEST_F(ChannelFileOnDisk, SaveOverAReadOnlyFileIsRefused) {
  write_file(path("KEEP.RMP"), "the old file");
  ::chmod(path("KEEP.RMP").c_str(), 0444);
  hand_over(dir);
  fill_table();
  is_saved = 0;
  EXPECT_EQ(save_as_ordinary_user(path("KEEP.RMP")), "0 [Cannot Open File For Output] saved=0 old");
  EXPECT_EQ(read_file(path("KEEP.RMP")), "the old file");
}

// A directory can be neither opened for writing nor replaced by a file, so the save is refused
// with the same message as an open that failed.
TEST_F(ChannelFileOnDisk, SaveToADirectoryIsRefused) {
  fs::create_directory(dir / "SUB");
  is_saved = 0;
  EXPECT_EQ(save_it(path("SUB").c_str()), 0);
  EXPECT_EQ(recorder.errors, std::vector<std::string>{"Cannot Open File For Output"});
  EXPECT_TRUE(fs::is_directory(dir / "SUB"));
  EXPECT_EQ(is_saved, 0);
}

// A missing file and a directory both give cannot_open, and no message is shown, unlike with a bad
// file. The table is emptied even though nothing was read, while the live settings stay.
TEST_F(ChannelFileOnDisk, LoadThatCannotOpenShowsNothingAndEmptiesTheTable) {
  fs::create_directory(dir / "SUB");
  for (const char* name : {"MISSING.RMP", "SUB"}) {
    put_settings(other_settings());
    replace_channel(1, row_a.c_str());
    EXPECT_EQ(load_channel_file(path(name).c_str()), load_result::cannot_open) << name;
    EXPECT_TRUE(recorder.errors.empty()) << name;
    EXPECT_TRUE(table_is_blank()) << name;
    EXPECT_EQ(take_settings(), other_settings()) << name;
  }
}

// A read fault is put to the panel as a critical error. Cancelling ends as cannot_open and not as
// bad_file, so no complaint about the file's type appears; a retry reads on and loads the same
// file.
TEST_F(ChannelFileOnDisk, ReadFaultCancelledFailsTheLoadRetriedLoadsIt) {
  write_file(path("GOOD.RMP"), join(default_header()) + row_a + "\r\n");
  put_settings(other_settings());

  recorder.cerror_answers = {fio_fail};
  fio_inject_failure(fio_op::read, EIO);
  EXPECT_EQ(load_channel_file(path("GOOD.RMP").c_str()), load_result::cannot_open);
  EXPECT_EQ(recorder.cerrors, std::vector<int>{fio_read_fault});
  EXPECT_TRUE(recorder.errors.empty());
  EXPECT_TRUE(table_is_blank());
  EXPECT_EQ(take_settings(), other_settings());

  // The first half's critical error is removed so that the second list again holds exactly one.
  // The answer and the failure are set again because both were used up.
  recorder.cerrors.clear();
  recorder.cerror_answers = {fio_retry};
  fio_inject_failure(fio_op::read, EIO);
  EXPECT_EQ(load_channel_file(path("GOOD.RMP").c_str()), load_result::ok);
  EXPECT_EQ(recorder.cerrors, std::vector<int>{fio_read_fault});
  EXPECT_EQ(std::string(channel_list[1]), row_a);
}

// A failed read cut short between two rows looks like a complete, shorter file. Taking it for the
// end would give ok with channels missing, so the load must fail and throw away the rows already
// read.
TEST_F(ChannelFileOnDisk, ReadErrorAfterTheHeaderIsNotTheEndOfTheFile) {
  // A file bigger than one read, so the failure comes while the rows are being read.
  std::vector<std::string> lines = default_header();
  for (int n = 0; n < channel_count; ++n) {
    // Room for three digits and the terminator, which is enough for the channel numbers used here.
    char number[4];
    std::snprintf(number, sizeof number, "%03d", n);
    lines.push_back(row(number, "145.5000", " 00.0000", "None ", "None "));
  }
  write_file(path("BIG.RMP"), join(lines));
  // Of the last two arguments, the first is the number of failures and the second lets one read
  // succeed before them. The header is thus already read when the failure comes.
  fio_inject_failure(fio_op::read, EINVAL, 1, 1);
  EXPECT_EQ(load_channel_file(path("BIG.RMP").c_str()), load_result::cannot_open);
  EXPECT_TRUE(recorder.errors.empty());
  EXPECT_TRUE(table_is_blank());
}

}  // namespace
