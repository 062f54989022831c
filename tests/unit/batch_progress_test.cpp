// The progress of a command without the screen: the bar line's text, the redraw limit on a
// terminal, one line per stage elsewhere, and messages on lines of their own.
#include "app/batch_progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace {

TEST(ProgressBarLine, Text) {
  struct {
    radio_phase p;
    int number, done, total;
    long left_ms;
    const char* line;
  } const cases[] = {
      {radio_phase::power_up, -1, 0, 0, -1, "Initialization and Power Up"},
      {radio_phase::writing, 56, 57, 200, 12500,
       "Writing channel 056  28% [##        ] 0:13 left"},
      {radio_phase::reading, 0, 0, 50, -1, "Reading channel 000   0% [          ]"},
      {radio_phase::reading, 49, 50, 50, 0, "Reading channel 049 100% [##########] 0:00 left"},
      {radio_phase::backup, 1984, 2048, 2048, 0,
       "Backing Up Radio byte 1984 100% [##########] 0:00 left"},
      {radio_phase::restoring, 7, 3, 9, 61000, "Restoring byte    7  33% [###       ] 1:01 left"},
      // A count past the total shows as the whole.
      {radio_phase::writing, 39, 41, 40, -1, "Writing channel 039 100% [##########]"},
      {radio_phase::resetting, -1, 0, 0, -1, "Resetting Radio"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(progress_bar_line(c.p, c.number, c.done, c.total, c.left_ms, 10), c.line);
}

std::string text_of(std::FILE* f) {
  std::string s;
  std::rewind(f);
  for (int ch; (ch = std::fgetc(f)) != EOF;) s += char(ch);
  std::fclose(f);
  return s;
}

struct progress_fixture : ::testing::Test {
  void SetUp() override { set_virtual_clock(true); }
  void TearDown() override { set_virtual_clock(false); }
  // A stage of four channels, each taking 30 ms, then a message.
  std::string run(bool terminal, bool quiet) {
    std::FILE* f = std::tmpfile();
    {
      line_progress p(f, terminal, quiet);
      p.phase(radio_phase::power_up);
      p.phase(radio_phase::writing);
      for (int i = 0; i < 4; ++i) {
        p.item(i);
        delay_ms(30);
        p.done(i + 1, 4);
      }
      p.message("Write Operation Failed; Channel 3");
    }
    return text_of(f);
  }
};

TEST_F(progress_fixture, OneLinePerStageOutsideATerminal) {
  EXPECT_EQ(run(false, false),
            "rmp: Initialization and Power Up ...\n"
            "rmp: Writing channels ...\n"
            "rmp: Write Operation Failed; Channel 3\n");
}

TEST_F(progress_fixture, QuietKeepsTheMessagesOnly) {
  EXPECT_EQ(run(true, true), "rmp: Write Operation Failed; Channel 3\n");
  EXPECT_EQ(run(false, true), "rmp: Write Operation Failed; Channel 3\n");
}

// On a terminal the line is redrawn in place, at most every 100 ms except at a stage's start
// and its last step; a message starts on a line of its own.
TEST_F(progress_fixture, RedrawnInPlaceOnATerminal) {
  EXPECT_EQ(run(true, false),
            "\rInitialization and Power Up\033[K"
            "\rWriting\033[K"
            // The stage was drawn at 0 ms; its items at 0, 30, 60 and 90 ms come too soon;
            // at 120 ms the last step is drawn whatever the time.
            "\rWriting channel 003 100% [####################] 0:00 left\033[K"
            "\r\033[K"
            "rmp: Write Operation Failed; Channel 3\n");
}

// What a terminal shows of the bytes: carriage return, erase to the line's end, new line.
std::vector<std::string> shown_lines(const std::string& bytes) {
  std::vector<std::string> lines(1);
  size_t col = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::string& line = lines.back();
    if (bytes[i] == '\r') {
      col = 0;
    } else if (bytes[i] == '\n') {
      lines.emplace_back();
      col = 0;
    } else if (bytes.compare(i, 3, "\033[K") == 0) {
      line.resize(std::min(line.size(), col));
      i += 2;
    } else {
      if (col < line.size()) line[col] = bytes[i];
      else line += bytes[i];
      ++col;
    }
  }
  if (lines.back().empty()) lines.pop_back();
  return lines;
}

// A command's last stage leaves nothing of its line on the terminal: the result stands alone.
TEST_F(progress_fixture, TheProgressLineIsErasedBeforeTheNextLine) {
  struct {
    const char* what;
    bool message_mid_stage;
    std::vector<std::string> shown;
  } const cases[] = {
      {"result after the last stage", false, {"rmp: done"}},
      {"a message during a stage, then the result", true,
       {"rmp: Verify Failed at Channel 2", "rmp: done"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::FILE* f = std::tmpfile();
    {
      line_progress p(f, true, false);
      p.phase(radio_phase::writing);
      p.item(2);
      p.done(3, 4);
      if (c.message_mid_stage) p.message("Verify Failed at Channel 2");
      p.phase(radio_phase::resetting);
      p.end_line();
      std::fputs("rmp: done\n", f);
    }
    EXPECT_EQ(shown_lines(text_of(f)), c.shown);
  }
}

TEST_F(progress_fixture, TimeLeftFromTheStagesPace) {
  std::FILE* f = std::tmpfile();
  {
    line_progress p(f, true, false);
    p.phase(radio_phase::reading);
    for (int i = 0; i < 10; ++i) {
      p.item(i);
      delay_ms(150);  // each channel past the redraw limit
      p.done(i + 1, 10);
    }
  }
  const std::string s = text_of(f);
  // After 2 of 10 channels in 300 ms, 8 more take 1.2 s.
  EXPECT_NE(s.find("\rReading channel 001  20% [####                ] 0:02 left\033[K"),
            std::string::npos)
      << s;
  EXPECT_EQ(s.substr(s.size() - 4), "\r\033[K");  // the line erased at the end
}

}  // namespace

// A port or adapter that is not there is followed by one line naming rmp --list-ports; any other
// message, a port that is there but refused among them, stands alone.
TEST(LineMessages, AMissingPortPointsToListPorts) {
  const std::string hint =
      "rmp: rmp --list-ports lists the ports, I2C adapters and USB programmers here\n";
  const struct {
    const char* message;
    bool hinted;
  } cases[] = {
      {"Printer Port LPT2 Not Found", true},
      {"LPT1: No Port Named parport7", true},
      {"LPT3: No Port Named /dev/parport9", true},
      {"/dev/i2c-9: No Such I2C Adapter (Is the i2c-dev Module Loaded?)", true},
      {"parport0: Permission Denied (Is the User in Group lp?)", false},
      {"No Printer Port At This Address", false},
      {"The Unit is Not Responding", false},
      {"Printer Port LPT2 Not Found; and more", false},
  };
  for (const auto& c : cases) {
    std::FILE* f = std::tmpfile();
    {
      line_progress p(f, false, true);
      line_messages m(p);
      m.message(c.message);
      EXPECT_EQ(m.last, c.message);
    }
    EXPECT_EQ(text_of(f), "rmp: " + std::string(c.message) + "\n" + (c.hinted ? hint : ""))
        << c.message;
  }
}
