// rmp --convert IN OUT: IN read by what it holds, OUT written by its name, the report and the
// refusals on the message stream, the exit status, and OUT left alone whenever IN is refused or
// OUT cannot be written.
#include "app/convert.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "files/chanfile.h"
#include "files/csv.h"
#include "model/channel.h"
#include "model/settings.h"
#include "platform/fileio.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Runs convert_file on real files in a temporary directory and compares its exit status, its
// messages and the bytes of OUT with expected values. The channel list and the radio settings are
// global, so both are reset before each test, and run() captures what one conversion says. Where a
// channel file is involved, the test loads it into that same global list after the conversion and
// lets the program's own writers build the expected text. The other expected texts are spelt out
// by hand.
struct Convert : ::testing::Test {
  temp_dir dir{"rmp-convert"};
  void SetUp() override {
    reset_radio_settings();
    new_channel_list();
  }
  std::string path(const char* name) { return (dir.path / name).string(); }

  // Runs the conversion; the status, and the messages it wrote.
  std::pair<int, std::string> run(const std::string& in, const std::string& out) {
    char* text = nullptr;
    size_t size = 0;
    // The stream allocates its own buffer and reports it through text and size, which hold nothing
    // dependable until a flush or close.
    std::FILE* messages = open_memstream(&text, &size);
    const int status = convert_file(in.c_str(), out.c_str(), messages);
    std::fclose(messages);
    // Built from the length rather than up to a NUL, and copied before the buffer, which belongs
    // to the caller after the close, is freed.
    std::string said(text, size);
    std::free(text);
    return {status, said};
  }
};

// Names 21 columns, so each expected row below needs 20 commas, with CR LF at its end.
const std::string list_header =
    "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,DtcsPolarity,"
    "RxDtcsCode,CrossMode,Mode,TStep,Skip,Power,Comment,URCALL,RPT1CALL,RPT2CALL,DVCODE\r\n";

TEST_F(Convert, ChannelFileToCsvAndBack) {
  const std::string sample = std::string(RMP_SOURCE_DIR) + "/data/CLUB.RMP";
  // OUT by its name, in any case; IN by its bytes, whatever its name.
  for (const char* name : {"club.csv", "CLUB.CSV", "club.Csv"}) {
    SCOPED_TRACE(name);
    const auto [status, said] = run(sample, path(name));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(said, "");
    // Loaded after the run, so the expected rows come straight from the sample and not from
    // whatever the conversion left in the list.
    ASSERT_EQ(load_channel_bytes(read_file(sample)), load_result::ok);
    EXPECT_EQ(read_file(path(name)), csv_text(channel_list));
  }
  // Back from CSV, whatever the list is called: the sample's rows under the settings the
  // program starts with (a list carries none).
  fs::copy_file(path("club.csv"), path("list.txt"));
  // A CSV list brings no settings, and the expected text further down is built from those in
  // force, so both must start from the defaults.
  reset_radio_settings();
  const auto [status, said] = run(path("list.txt"), path("back.rmp"));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(said, "");
  ASSERT_EQ(load_channel_bytes(read_file(sample)), load_result::ok);  // the rows, not the settings
  const std::string expected = channel_file_text();
  // Shows that the sample's settings differ from the defaults; otherwise the next comparison could
  // not tell which of the two were written.
  EXPECT_NE(expected, read_file(sample));
  EXPECT_EQ(read_file(path("back.rmp")), expected);
}

TEST_F(Convert, LinesLeftOutAreListedAndTheRestIsWritten) {
  const std::string in = path("list.csv");
  write_file(in,
             "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,Mode\n"
             "1,Club,145.6125,-,0.6,Tone,100.0,88.5,023,FM\n"
             "7,,145.5,,,DTCS,,,023,FM\n"
             "12,,440.0,,,,,,,FM\n"
             "31,,162.55,off,,,,,,FM\n");
  const auto [status, said] = run(in, path("out.csv"));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(said, "rmp: " + in + ": Location 7: DTCS 023 not supported, imported without tone\n" +
                      "rmp: " + in + ": Location 12: 440.0000 MHz is outside 130.0000-173.9950, not imported\n" +
                      "rmp: " + in + ": Location 31: transmit inhibited, not imported\n" +
                      "rmp: " + in + ": Name, Comment and the other columns are not kept by the radio\n");
  EXPECT_EQ(read_file(path("out.csv")),
            list_header +
                "1,,145.612500,-,0.600000,Tone,100.0,88.5,023,NN,023,Tone->Tone,FM,12.50,,,,,,,\r\n"
                "7,,145.500000,,0.000000,,88.5,88.5,023,NN,023,Tone->Tone,FM,5.00,,,,,,,\r\n");
}

TEST_F(Convert, RefusedLeavesOutAsItWas) {
  write_file(path("old.rmp"), "the old OUT\n");
  write_file(path("nofreq.csv"), "Location,Name\n1,x\n");
  write_file(path("unclosed.csv"), "Location,Frequency\n1,\"145.5\n");
  static const char elf[] = "\x7F" "ELF\x02\x01\x01\0\0\0\xFF\xFE";
  write_file(path("binary.bin"), std::string(elf, sizeof elf - 1));
  write_file(path("good.csv"), "Location,Frequency\n1,145.5\n");
  write_file(path("dial.rmp"), [] {
    std::string f = read_file(std::string(RMP_SOURCE_DIR) + "/data/CLUB.RMP");
    const size_t at = f.find("ANI memory: ");
    return f.replace(at, f.find('\r', at) - at, "ANI memory: 4e");
  }());
  write_file(path("huge.rmp"), "");
  fs::resize_file(path("huge.rmp"), (16u << 20) + 1);
  fs::create_directory(path("adir"));
  const struct {
    std::string in, out, said;
  } cases[] = {
      {path("missing.csv"), path("old.rmp"),
       path("missing.csv") + ": File Not Found or Cannot Open File (No such file or directory)"},
      {path("nofreq.csv"), path("old.rmp"), path("nofreq.csv") + ": CSV File Has No Frequency Column"},
      {path("unclosed.csv"), path("old.rmp"), path("unclosed.csv") + ": CSV File Has An Unclosed Quote; Line 2"},
      {path("binary.bin"), path("old.rmp"),
       path("binary.bin") + ": File Is Not An RMP Type File\nrmp: " + path("binary.bin") +
           ": Not a CSV List Either: It Holds Binary Data, Not Text"},
      {path("dial.rmp"), path("old.rmp"),
       path("dial.rmp") + ": Expecting dial codes <0>-<9>,<A>-<D>,<*>,<#>\nrmp: " + path("dial.rmp") +
           ": File Is Not An DTMF RMP Type File"},
      {path("huge.rmp"), path("old.rmp"), path("huge.rmp") + ": File Too Large; The Limit Is 16 MiB"},
      {path("adir"), path("old.rmp"),
       path("adir") + ": File Not Found or Cannot Open File (Is a directory)"},
      {"/dev/null", path("old.rmp"),
       "/dev/null: File Not Found or Cannot Open File (not a regular file)"},
      // OUT that cannot be written: its name, the message and the cause.
      {path("good.csv"), path("adir"), path("adir") + ": Cannot Open File For Output (Is a directory)"},
      {path("good.csv"), path("nodir/x.rmp"),
       path("nodir/x.rmp") + ": Cannot Open File For Output (No such file or directory)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in + " -> " + c.out);
    const auto [status, said] = run(c.in, c.out);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(said, "rmp: " + c.said + "\n");
    EXPECT_EQ(read_file(path("old.rmp")), "the old OUT\n");
  }
  EXPECT_TRUE(fs::is_directory(path("adir")));
  EXPECT_FALSE(fs::exists(path("nodir")));

  // A full disk while OUT is written: the cause is the disk's, and OUT is as it was.
  fio_inject_failure(fio_op::write, ENOSPC, 1);
  const auto [status, said] = run(path("good.csv"), path("old.rmp"));
  fio_clear_failures();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(said, "rmp: " + path("old.rmp") +
                      ": Write Error; File Not Saved (No space left on device)\n");
  EXPECT_EQ(read_file(path("old.rmp")), "the old OUT\n");
}

// Lists as spreadsheets in other settings write them come in as the same channels; a header
// alone is written as an empty table and said on the message stream.
TEST_F(Convert, ListsFromOtherSpreadsheets) {
  // Every spelling below must give these same bytes: 0.6, 0,6 and 0,600 all become 0.600000, and a
  // tone of 100 or 100,0 becomes 100.0.
  const std::string want = list_header +
      "1,,145.500000,,0.000000,,88.5,88.5,023,NN,023,Tone->Tone,FM,5.00,,,,,,,\r\n"
      "2,,146.000000,-,0.600000,Tone,100.0,88.5,023,NN,023,Tone->Tone,FM,5.00,,,,,,,\r\n";
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"CR line ends", "Location,Frequency,Duplex,Offset,Tone,rToneFreq\r1,145.5,,,,\r2,146.0,-,0.6,Tone,100\r"},
      {"semicolons and decimal commas", "Location;Frequency;Duplex;Offset;Tone;rToneFreq\r\n1;145,5;;;;\r\n2;146;-;0,6;Tone;100,0\r\n"},
      {"tabs", "Location\tFrequency\tDuplex\tOffset\tTone\trToneFreq\n1\t145.5\t\t\t\t\n2\t146,0\t-\t0.6\tTone\t100\n"},
      {"sep= first", "sep=;\r\nLocation;Frequency;Duplex;Offset;Tone;rToneFreq\r\n1;145.5;;;;\r\n2;146,000;-;0,600;Tone;100\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(path("in.csv"), c.bytes);
    const auto [status, said] = run(path("in.csv"), path("out.csv"));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(said, "");
    EXPECT_EQ(read_file(path("out.csv")), want);
  }

  // The first header ends in a lone CR; the second follows a sep= line and has an empty line after
  // it, which does not count as a channel.
  for (const std::string& header : {std::string("Location,Frequency\r"), std::string("sep=,\nLocation,Frequency\n\n")}) {
    write_file(path("empty.csv"), header);
    const auto [status, said] = run(path("empty.csv"), path("empty.rmp"));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(said, "rmp: " + path("empty.csv") + ": no channels in the list\n");
    // Clears the list first, so any row found after the load can only have come from empty.rmp.
    new_channel_list();
    EXPECT_EQ(load_channel_bytes(read_file(path("empty.rmp"))), load_result::ok);
    EXPECT_TRUE(is_blank_channel_list());
  }
}

}  // namespace
