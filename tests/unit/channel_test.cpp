// The channel table and its row format.
#include "model/channel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model/settings.h"
#include "stdpanel/panels.h"

namespace {

// Checks how channel rows are built, taken apart and stored, using fixed-column text as the common
// form. Plain ChannelRow tests pass values through merge and split without touching the table,
// while ChannelTable tests work on the shared channel_list and is_saved, which the fixture
// rebuilds before each one. Confirmation prompts go to a recorder that supplies answers and keeps
// the questions. Expected rows are mostly spelled out by hand, so a shifted column shows up as a
// mismatch.
const std::string bar = "\xB3";

// A blank row written out column by column.
std::string blank_row(int number) {
  // Three digits plus the terminator; a number above 999 would be cut short by snprintf.
  char digits[4];
  std::snprintf(digits, sizeof digits, "%03d", number);
  // The bars land at columns 8, 20, 31 and 39 and the row ends at 46 characters, which is where
  // the substr offsets in the tests below come from.
  return "  " + std::string(digits) + "   " + bar + std::string(11, ' ') + bar +
         std::string(10, ' ') + bar + std::string(7, ' ') + bar + std::string(6, ' ');
}

// Holds everything split_channel writes for one row. The select values count from 1, so an ending
// of "00" is 1 and "75" is 4.
struct parts {
  char frequency[frequency_text_size];
  int frequency_select;
  char offset[frequency_text_size];
  int offset_select;
  int ctcss_select;
  int tone_select;
};

// The edit panel's presets, which a split leaves where the row holds nothing recognised.
parts presets() { return {"130.0000", 1, " 00.0000", 1, 1, 1}; }

// Takes p by value, so the caller's presets stay intact for comparison and fields the row does not
// settle come back as they were passed in.
parts split(const std::string& row, parts p = presets()) {
  split_channel(row.c_str(), p.frequency, p.frequency_select, p.offset, p.offset_select,
                p.ctcss_select, p.tone_select);
  return p;
}

std::string merge(int number, const char* frequency, int fs, const char* offset, int os, int cs,
                  int ts) {
  char row[channel_row_size];
  // Filling with X means padding or a terminator that merge_channel failed to write cannot pass by
  // luck.
  std::memset(row, 'X', sizeof row);
  merge_channel(row, number, frequency, fs, offset, os, cs, ts);
  EXPECT_EQ(row[channel_row_length], '\0');
  return row;
}

class ChannelTable : public ::testing::Test {
 protected:
  void SetUp() override {
    new_channel_list();
    set_panel_recorder(&recorder);
  }
  // The recorder is a member of the fixture, so the global pointer to it must be cleared before
  // the fixture is destroyed.
  void TearDown() override { set_panel_recorder(nullptr); }
  panel_recorder recorder;
};

TEST_F(ChannelTable, StartsWithTwoHundredNumberedBlankRows) {
  // Starts from unsaved so that the final check proves new_channel_list itself sets the flag.
  is_saved = 0;
  new_channel_list();
  for (int i = 0; i < channel_count; ++i) {
    ASSERT_EQ(std::string(channel_list[i]), blank_row(i)) << "row " << i;
    EXPECT_TRUE(is_blank_channel(channel_list[i]));
  }
  EXPECT_EQ(std::string(channel_list[199]).substr(2, 3), "199");
  EXPECT_EQ(is_blank_channel_list(), 1);
  EXPECT_EQ(is_saved, 1);
}

// The select supplies the last two digits: 3 gives "50" after "145.62", and tone 12 is
// tone_list[11], "100.0".
TEST(ChannelRow, ChannelSevenExampleByteForByte) {
  const std::string row = merge(7, "145.6250", 3, "-00.6000", 1, 2, 12);
  EXPECT_EQ(row, "  007   " + bar + " 145.6250  " + bar + " -00.6000 " + bar + " Tone  " + bar +
                     " 100.0");
  EXPECT_EQ(row.size(), 46u);
}

TEST(ChannelRow, NoneShowsNoToneAndSplitsBackToToneOne) {
  const std::string row = merge(7, "145.6250", 3, "-00.6000", 1, 1, 12);
  EXPECT_EQ(row.substr(33, 5), "None ");
  EXPECT_EQ(row.substr(41, 5), "None ");
  // Tone 20 differs from the expected 1, so the result must come from the None row and not from a
  // preset left alone.
  parts p = presets();
  p.tone_select = 20;
  EXPECT_EQ(split(row, p).tone_select, 1);
}

TEST(ChannelRow, UnknownCodesShowQuestionMarks) {
  // Frequency select 5, offset select 0 and ctcss select 4 each fall just outside their ranges of
  // 1 to 4 and 1 to 3, while tone 5 is valid and still prints.
  const std::string row = merge(12, "145.6212", 5, "+01.0012", 0, 4, 5);
  EXPECT_EQ(row.substr(10, 8), "145.62??");
  EXPECT_EQ(row.substr(22, 8), "+01.00??");
  EXPECT_EQ(row.substr(33, 5), "?????");
  EXPECT_EQ(row.substr(41, 5), " 79.7");
  // The unrecognised pair leaves the caller's preset; the text itself is taken over.
  parts p = presets();
  p.frequency_select = 3;
  p.offset_select = 2;
  p.ctcss_select = 2;
  const parts q = split(row, p);
  EXPECT_STREQ(q.frequency, "145.62??");
  EXPECT_EQ(q.frequency_select, 3);
  EXPECT_EQ(q.offset_select, 2);
  EXPECT_EQ(q.ctcss_select, 2);
}

// The first six characters are kept and the select adds the ending: "145.629999" with 4 becomes
// "145.6275", and "-00.61234" with 2 becomes "-00.6125".
TEST(ChannelRow, OnlySixCharactersOfEachTextAreUsed) {
  EXPECT_EQ(merge(0, "145.629999", 4, "-00.61234", 2, 3, 38).substr(10, 36),
            "145.6275  " + bar + " -00.6125 " + bar + " T/TSQ " + bar + " 250.3");
}

TEST(ChannelRow, SplittingABlankRowChangesNothing) {
  const parts p = split(blank_row(42));
  const parts d = presets();
  EXPECT_STREQ(p.frequency, d.frequency);
  EXPECT_STREQ(p.offset, d.offset);
  EXPECT_EQ(p.frequency_select, d.frequency_select);
  EXPECT_EQ(p.offset_select, d.offset_select);
  EXPECT_EQ(p.ctcss_select, d.ctcss_select);
  EXPECT_EQ(p.tone_select, d.tone_select);
}

TEST(ChannelRow, BlankSignOffsetIsTakenOver) {
  const std::string row = merge(3, "146.5000", 3, " 00.0000", 1, 3, 1);
  parts p = presets();
  // The preset offset already equals the expected text, so it is overwritten first; otherwise an
  // offset that was never copied would pass.
  std::strcpy(p.offset, "xxxxxxxx");
  EXPECT_STREQ(split(row, p).offset, " 00.0000");
}

TEST(ChannelRow, EveryCombinationSplitsAndMergesBack) {
  const char* endings[] = {"00", "25", "50", "75"};
  for (int fs = 1; fs <= 4; ++fs)
    for (int os = 1; os <= 4; ++os)
      for (int cs = 1; cs <= 3; ++cs)
        for (int ts = 1; ts <= tone_count; ++ts) {
          const std::string frequency = std::string("151.23") + endings[fs - 1];
          const std::string offset = std::string("+07.12") + endings[os - 1];
          const std::string row =
              merge(199, frequency.c_str(), fs, offset.c_str(), os, cs, ts);
          // Empty texts and zero selects are never valid results here, so each field has to be
          // recovered from the row.
          parts p = split(row, {"", 0, "", 0, 0, 0});
          ASSERT_STREQ(p.frequency, frequency.c_str());
          ASSERT_STREQ(p.offset, offset.c_str());
          ASSERT_EQ(p.frequency_select, fs);
          ASSERT_EQ(p.offset_select, os);
          ASSERT_EQ(p.ctcss_select, cs);
          // With ctcss select 1 the tone column reads None, so the original tone is lost and 1
          // comes back; merging again still gives the same row, as None hides the tone.
          ASSERT_EQ(p.tone_select, cs == 1 ? 1 : ts) << "tone " << ts;
          ASSERT_EQ(merge(199, p.frequency, p.frequency_select, p.offset, p.offset_select,
                          p.ctcss_select, p.tone_select),
                    row);
        }
}

TEST(ToneList, ThirtyEightFiveCharacterTonesInRisingOrder) {
  EXPECT_STREQ(tone_list[0], " 67.0");
  EXPECT_STREQ(tone_list[11], "100.0");
  EXPECT_STREQ(tone_list[37], "250.3");
  for (int i = 0; i < tone_count; ++i) {
    // Five characters fill columns 41 to 45 exactly, so tones below 100 carry a leading space,
    // which stod skips.
    ASSERT_EQ(std::strlen(tone_list[i]), 5u);
    if (i > 0) {
      EXPECT_LT(std::stod(tone_list[i - 1]), std::stod(tone_list[i]));
    }
  }
}

TEST_F(ChannelTable, BlankingABlankRowAsksNothing) {
  is_saved = 1;
  blank_channel(5);
  EXPECT_TRUE(recorder.questions.empty());
  EXPECT_EQ(is_saved, 1);
}

TEST_F(ChannelTable, BlankingAsksAndObeysTheAnswer) {
  const std::string filled = merge(5, "145.5000", 1, " 00.0000", 1, 1, 1);
  replace_channel(5, filled.c_str());
  // Set after replace_channel so that the checks below see only what blank_channel does to the
  // flag.
  is_saved = 1;

  // Answer 0 declines and must leave both row and flag alone; answer 1 blanks the row and marks
  // the list unsaved. The question is recorded both times.
  recorder.answers = {0};
  blank_channel(5);
  EXPECT_EQ(std::string(channel_list[5]), filled);
  EXPECT_EQ(is_saved, 1);

  recorder.answers = {1};
  blank_channel(5);
  EXPECT_EQ(std::string(channel_list[5]), blank_row(5));
  EXPECT_EQ(is_saved, 0);
  EXPECT_EQ(recorder.questions, (std::vector<std::string>{"Blank Channel?", "Blank Channel?"}));
}

TEST_F(ChannelTable, OneFilledRowAnywhereMakesTheListNonBlank) {
  // First, middle and last rows, with a fresh list each round so that only one row is filled,
  // catch a scan that stops early or skips an end.
  for (int n : {0, 117, 199}) {
    new_channel_list();
    replace_channel(n, merge(n, "130.0000", 1, " 00.0000", 1, 1, 1).c_str());
    EXPECT_EQ(is_blank_channel_list(), 0) << n;
  }
  // Column 10 alone decides.
  new_channel_list();
  std::string row = blank_row(9);
  // This is the first character of the frequency text; the rest of the row stays blank.
  row[10] = '1';
  replace_channel(9, row.c_str());
  EXPECT_EQ(is_blank_channel_list(), 0);
}

}  // namespace
