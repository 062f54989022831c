// Frequency and offset rules: parsing, range and raster, the transmit-frequency test and the
// edit panel's field checks with their messages.
#include "model/frequency.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stdpanel/panels.h"

namespace {

// The expected messages are compared whole with what the recorder collected, so a change to a
// word, a space or a capital in the panel's texts has to be made here as well.
const char format_message[] = "Expecting <digit><digit><digit>.<digit><digit><digit><digit>";
const char range_message[] = "Range: 130.0000-173.9950 in 5/12.5KHz Steps";
const char combination_message[] = "Frequency/Offset Combination Invalid";
const char offset_format_message[] =
    "Expecting \"+\",\"-\",\" \"<digit><digit>.<digit><digit><digit><digit>";
const char offset_range_message[] = "Range: -15.9975 to +15.9975";

// The fraction is counted in steps of 0.0001 MHz, so 145.0125 is {145, 125}. It has to be a
// multiple of 50 (5 kHz) or of 125 (12.5 kHz): 9875 is 79 times 125 and passes, while 25 and 75
// are multiples of neither. 10000 would fit both rasters but is a whole MHz, so it is refused as a
// fraction.
TEST(Frequency, RangeAndRaster) {
  struct row {
    unsigned mhz, khz;
    int valid;
  } rows[] = {
      {130, 0, 1},    {173, 9950, 1}, {129, 9950, 0}, {174, 0, 0},    {173, 9999, 0},
      {145, 125, 1},  {145, 50, 1},   {145, 10, 0},   {145, 6250, 1}, {145, 9875, 1},
      {145, 9900, 1}, {145, 10000, 0}, {0, 0, 0},     {145, 25, 0},   {145, 75, 0},
  };
  for (const row& r : rows)
    EXPECT_EQ(is_valid_frequency(r.mhz, r.khz), r.valid) << r.mhz << "." << r.khz;
}

// Decimals count by their place, not as a number: "145.6" gives 6000 and "007.0001" gives 1.
// Leading zeros use up no digit, so "0145.5" passes while the fourth digit of "1450" is refused.
// On a refusal fmhz and fkhz keep what was read up to the bad character.
TEST(Frequency, ParsingTexts) {
  struct row {
    const char* text;
    int ok;
    unsigned mhz, khz;  // what was parsed, also when the text fails
  } rows[] = {
      {"145", 1, 145, 0},        {"145.", 1, 145, 0},         {"145.6", 1, 145, 6000},
      {"145.6250", 1, 145, 6250}, {"", 1, 0, 0},              {"007.0001", 1, 7, 1},
      {"1450", 0, 145, 0},       {"145.62500", 0, 145, 6250}, {"145.6.2", 0, 145, 6000},
      {"145,6", 0, 145, 0},      {" 145.6", 0, 0, 0},         {".5", 1, 0, 5000},
      {"0145.5", 1, 145, 5000},  {"99x", 0, 99, 0},
  };
  for (const row& r : rows) {
    // Both results are preset to a value that no row expects. Without it a parser that left them
    // alone would pass on the row before: "145." expects just what "145" left behind.
    fmhz = fkhz = 77;
    EXPECT_EQ(convert_frequency(r.text), r.ok) << '"' << r.text << '"';
    EXPECT_EQ(fmhz, r.mhz) << r.text;
    EXPECT_EQ(fkhz, r.khz) << r.text;
  }
}

// A missing sign reads as '+', while a leading blank is kept as a sign of its own. The MHz part
// takes two digits, so "100" fails with 10 already stored. "99.9" passes because parsing checks
// only the form; the limit on the size belongs to validate_offset.
TEST(Frequency, ParsingOffsets) {
  struct row {
    const char* text;
    int ok;
    char sign;
    unsigned mhz, khz;
  } rows[] = {
      {"0.6", 1, '+', 0, 6000},  {"-0.6", 1, '-', 0, 6000},   {" 5", 1, ' ', 5, 0},
      {"+15.9999", 1, '+', 15, 9999}, {"", 1, '+', 0, 0},     {"-", 1, '-', 0, 0},
      {"100", 0, '+', 10, 0},    {"--1", 0, '-', 0, 0},       {"0.60000", 0, '+', 0, 6000},
      {"99.9", 1, '+', 99, 9000},
  };
  for (const row& r : rows) {
    EXPECT_EQ(convert_offset(r.text), r.ok) << '"' << r.text << '"';
    EXPECT_EQ(osign, r.sign) << r.text;
    EXPECT_EQ(omhz, r.mhz) << r.text;
    EXPECT_EQ(okhz, r.khz) << r.text;
  }
}

// The offset is added or subtracted with a carry between the two parts, and the result must be a
// valid frequency: 9950 + 100 = 10050 becomes 50 and one more MHz. An offset of zero skips that
// test, which is why 200.0000 passes here.
TEST(Frequency, TransmitFrequencyMustBeValid) {
  struct row {
    unsigned mhz, khz;
    char sign;
    unsigned omhz_, okhz_;
    int valid;
  } rows[] = {
      {173, 9950, '+', 0, 100, 0},  {173, 9950, '-', 0, 100, 1}, {130, 0, '-', 1, 0, 0},
      {145, 6250, '-', 0, 6000, 1}, {145, 100, '-', 0, 200, 1},  // borrow: 144.9900
      {145, 9950, '+', 0, 100, 1},  // carry: 146.0050
      {145, 5000, ' ', 5, 0, 1},    {169, 0, '+', 5, 0, 0},      {200, 0, '+', 0, 0, 1},
      {0, 0, '-', 0, 1, 0},         // wraps below zero
      {145, 0, '+', 0, 30, 0},      // 145.0030 is off the raster
  };
  for (const row& r : rows)
    EXPECT_EQ(validate_both(r.mhz, r.khz, r.sign, r.omhz_, r.okhz_), r.valid)
        << r.mhz << "." << r.khz << " " << r.sign << r.omhz_ << "." << r.okhz_;
}

// Both field checks in one table: which check, the two texts, and what it gives.
TEST(Frequency, FieldChecks) {
  enum which { freq, offs };
  // ok decides which of the last two fields is read, and the other stays nullptr. The checks
  // refuse in a fixed order, first form, then range, then combination: an empty frequency parses
  // as 0.0000, so it gets the range message and not the one about the format.
  struct row {
    which check;
    const char* frequency;
    const char* offset;
    int ok;
    const char* formatted;  // on success
    const char* message;    // on failure
  } rows[] = {
      {freq, "130.0000", " 00.0000", 1, "130.0000", nullptr},
      {freq, "173.9950", " 00.0000", 1, "173.9950", nullptr},
      {freq, "129.9950", " 00.0000", 0, nullptr, range_message},
      {freq, "174", " 00.0000", 0, nullptr, range_message},
      {freq, "173.9999", " 00.0000", 0, nullptr, range_message},
      {freq, "145.0125", " 00.0000", 1, "145.0125", nullptr},
      {freq, "145.0050", " 00.0000", 1, "145.0050", nullptr},
      {freq, "145.0010", " 00.0000", 0, nullptr, range_message},
      {freq, "145.6", " 00.0000", 1, "145.6000", nullptr},
      {freq, "145", " 00.0000", 1, "145.0000", nullptr},
      {freq, "145.625", "-00.6000", 1, "145.6250", nullptr},
      {freq, "", " 00.0000", 0, nullptr, range_message},
      {freq, "145,6", " 00.0000", 0, nullptr, format_message},
      {freq, "1450", " 00.0000", 0, nullptr, format_message},
      {freq, "173.9950", "+00.0100", 0, nullptr, combination_message},
      {freq, "173.9950", "-00.0100", 1, "173.9950", nullptr},
      {freq, "130.0000", "-1", 0, nullptr, combination_message},
      // The part of a bad offset that parses is what the combination is tested with.
      {freq, "173.9950", "+00.01x", 0, nullptr, combination_message},
      {offs, "145.0000", "0.6", 1, "+00.6000", nullptr},
      {offs, "145.0000", "-0", 1, " 00.0000", nullptr},
      {offs, "145.0000", "+0", 1, " 00.0000", nullptr},
      {offs, "145.0000", " 5", 1, " 05.0000", nullptr},
      {offs, "145.0000", "+5", 1, "+05.0000", nullptr},
      {offs, "150.0000", "-15.9950", 1, "-15.9950", nullptr},
      {offs, "150.0000", "-15.9975", 0, nullptr, combination_message},
      {offs, "145.0000", "16", 0, nullptr, offset_range_message},
      {offs, "145.0000", "100", 0, nullptr, offset_format_message},
      {offs, "145.0000", "*5", 0, nullptr, offset_format_message},
      {offs, "173.9950", "+00.0100", 0, nullptr, combination_message},
      {offs, "173.9950", "-00.0100", 1, "-00.0100", nullptr},
      {offs, "130.0000", "-1", 0, nullptr, combination_message},
      {offs, "145.0000", "0.0030", 0, nullptr, combination_message},
      // A zero offset goes with any frequency, even one the frequency check refuses.
      {offs, "999.9999", " 00.0000", 1, " 00.0000", nullptr},
      {offs, "abc", "0", 1, " 00.0000", nullptr},
  };
  for (const row& r : rows) {
    panel_recorder recorder;
    set_panel_recorder(&recorder);
    // Eight characters and the terminating zero fit, as in "130.0000" or "+00.6000". The preset
    // text shows whether a check wrote to the buffer.
    char formatted[9] = "unset!!";
    const std::string before_frequency = r.frequency, before_offset = r.offset;
    const int got = r.check == freq ? validate_frequency(r.frequency, r.offset, formatted)
                                    : validate_offset(r.frequency, r.offset, formatted);
    // The recorder lives for one round of the loop only, so the global pointer to it is taken back
    // before it goes out of scope.
    set_panel_recorder(nullptr);
    const std::string what = std::string(r.check == freq ? "frequency " : "offset ") + "\"" +
                             r.frequency + "\" \"" + r.offset + "\"";
    EXPECT_EQ(got, r.ok) << what;
    if (r.ok) {
      EXPECT_STREQ(formatted, r.formatted) << what;
      EXPECT_TRUE(recorder.errors.empty()) << what;
    } else {
      // A refused text must leave the caller's buffer as it was and raise exactly one message; a
      // second one would make the vectors differ.
      EXPECT_STREQ(formatted, "unset!!") << what;
      EXPECT_EQ(recorder.errors, std::vector<std::string>{r.message}) << what;
    }
  }
}

}  // namespace
