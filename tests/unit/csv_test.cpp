// CSV channel lists: which files count as CSV, what every kind of line becomes in the table and in
// the report, the files refused, the writer's bytes, and the round trips through the writer.
#include "files/csv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <cctype>
#include <string>
#include <vector>

#include "files/chanfile.h"
#include "model/channel.h"
#include "model/settings.h"
#include "stdpanel/panels.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// A row as the main window shows it, spelt out here rather than built by the row builder.
std::string row(int n, const char* frequency, const char* offset, const char* mode,
                const char* tone) {
  char text[80];
  std::snprintf(text, sizeof text, "  %03d   \xB3 %s  \xB3 %s \xB3 %-5s \xB3 %5s", n, frequency,
                offset, mode, tone);
  return text;
}
std::string simplex(int n, const char* frequency) {
  return row(n, frequency, " 00.0000", "None", "None ");
}

// The non-blank rows of an import, by channel.
std::map<int, std::string> filled(const csv_import& r) {
  std::map<int, std::string> out;
  for (size_t i = 0; i < r.rows.size(); ++i)
    if (!is_blank_channel(r.rows[i].c_str())) out[int(i)] = r.rows[i];
  return out;
}

const std::string header =
    "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,DtcsPolarity,"
    "RxDtcsCode,CrossMode,Mode\n";
const std::string not_kept = "Name, Comment and the other columns are not kept by the radio";

struct csv_case {
  const char* name;
  std::string bytes;
  std::map<int, std::string> rows;
  std::vector<std::string> report;
};

void check(const csv_case& c) {
  SCOPED_TRACE(c.name);
  const csv_import r = read_csv(c.bytes);
  EXPECT_EQ(r.error, "");
  ASSERT_EQ(r.rows.size(), size_t(channel_count));
  for (int i = 0; i < channel_count; ++i) {
    const std::string& text = r.rows[size_t(i)];
    ASSERT_EQ(text.size(), size_t(channel_row_length)) << i;
    if (is_blank_channel(text.c_str())) {
      char blank[channel_row_size];
      make_blank_channel(blank, i);
      EXPECT_EQ(text, blank) << i;
    }
  }
  EXPECT_EQ(filled(r), c.rows);
  EXPECT_EQ(r.report, c.report);
}

// ---- the layout --------------------------------------------------------------------------------

TEST(Csv, Layout) {
  const csv_case cases[] = {
      {"quoted fields with commas, doubled quotes and a line end",
       header + "1,\"Club, \"\"North\"\"\",146.520000,,0.000000,,88.5,88.5,023,NN,023,Tone->Tone,FM\n"
                "2,\"two\nlines\",\"146.5400\",,,,,,,,,,\n"
                "x,,146.56\n",
       {{1, simplex(1, "146.5200")}, {2, simplex(2, "146.5400")}},
       // The record with the quoted line end took lines 3 and 4.
       {"Line 5: Location \"x\" is not a number, not imported", not_kept}},
      {"CR LF line ends",
       "Location,Frequency\r\n3,145.5\r\n4,145.525\r\n",
       {{3, simplex(3, "145.5000")}, {4, simplex(4, "145.5250")}},
       {}},
      {"LF line ends and no line end at the end",
       "Location,Frequency\n3,145.5\n4,145.525",
       {{3, simplex(3, "145.5000")}, {4, simplex(4, "145.5250")}},
       {}},
      {"a byte-order mark and empty lines",
       "\xEF\xBB\xBFLocation,Frequency\r\n\r\n3,145.5\n\n\n4,145.525\n\n",
       {{3, simplex(3, "145.5000")}, {4, simplex(4, "145.5250")}},
       {}},
      {"columns in another order, names in another case",
       "tone,ctonefreq,FREQUENCY,Offset,rToneFreq,Duplex,location\n"
       "TSQL,100.0,145.6250,0.6,67.0,-,7\n",
       {{7, row(7, "145.6250", "-00.6000", "T/TSQ", "100.0")}},
       {}},
      {"only Location and Frequency",
       "Location,Frequency\n0,130.0\n199,173.995\n",
       {{0, simplex(0, "130.0000")}, {199, simplex(199, "173.9950")}},
       {}},
      {"unknown columns and a trailing comma",
       "Bank,Location,Frequency,Colour,\nA,5,145.5,red,\n",
       {{5, simplex(5, "145.5000")}},
       {}},
      {"gaps and a Location given twice: the later line wins",
       "Location,Frequency\n3,145.5\n10,145.6\n3,145.7\n",
       {{3, simplex(3, "145.7000")}, {10, simplex(10, "145.6000")}},
       {"Location 3: listed again, this line replaces the earlier one"}},
      {"a later line that is left out does not replace the earlier one",
       "Location,Frequency\n3,145.5\n3,440.0\n",
       {{3, simplex(3, "145.5000")}},
       {"Location 3: 440.0000 MHz is outside 130.0000-173.9950, not imported"}},
      {"Locations outside 0-199 and not numbers",
       "Location,Frequency\n200,145.5\n-1,145.5\n1.5,145.5\n,145.5\n99999999999999999999,145.5\n",
       {},
       {"Location 200: outside 0-199, not imported", "Location -1: outside 0-199, not imported",
        "Line 4: Location \"1.5\" is not a number, not imported",
        "Line 5: no Location, not imported",
        "Location 99999999999999999999: outside 0-199, not imported"}},
      {"frequencies out of range, off the raster, 6.25 kHz, not whole 100 Hz, not numbers",
       "Location,Frequency\n1,440.0\n2,129.995\n3,174.0\n4,146.523\n5,146.50625\n6,146.5200001\n"
       "7,abc\n8,\n9,146.5.2\n10,-146.52\n11,1234567890\n12,173.9950000\n13,.5\n",
       {{12, simplex(12, "173.9950")}},
       {"Location 1: 440.0000 MHz is outside 130.0000-173.9950, not imported",
        "Location 2: 129.9950 MHz is outside 130.0000-173.9950, not imported",
        "Location 3: 174.0000 MHz is outside 130.0000-173.9950, not imported",
        "Location 4: 146.5230 MHz is not on the 5/12.5 kHz raster, not imported",
        "Location 5: 146.506250 MHz is not on the 5/12.5 kHz raster, not imported",
        "Location 6: 146.5200001 MHz is not on the 5/12.5 kHz raster, not imported",
        "Location 7: frequency \"abc\" is not a number, not imported",
        "Location 8: no frequency, not imported",
        "Location 9: frequency \"146.5.2\" is not a number, not imported",
        "Location 10: -146.52 MHz is outside 130.0000-173.9950, not imported",
        "Location 11: 1234567890 MHz is outside 130.0000-173.9950, not imported",
        "Location 13: 0.5000 MHz is outside 130.0000-173.9950, not imported"}},
      {"every Duplex",
       "Location,Frequency,Duplex,Offset\n"
       "1,145.6,,0.6\n"             // simplex: the offset column means nothing
       "2,145.6,+,0.6\n"
       "3,145.6,-,0.600000\n"
       "4,145.6,+,0\n"              // a zero offset carries no sign
       "5,145.6,-,\n"
       "6,145.6,split,146.2\n"      // the transmit frequency: 0.6 above
       "7,145.6125,split,145.0125\n"
       "8,145.6,split,145.6\n"
       "9,145.6,off,0\n"
       "10,145.6,x,0.6\n"
       "11,145.6,+,16.0\n"
       "12,145.6,+,15.9999\n"       // in range, but its transmit frequency is off the raster
       "13,173.99,+,0.6\n"
       "14,145.6,split,165.6\n"
       "15,145.6,split,\n"
       "16,145.6,-,0.60005\n"
       "17,145.6,+,abc\n"
       "18,145.6,SPLIT,161.5\n"
       "19,130.0,-,1\n",
       {{1, simplex(1, "145.6000")},
        {2, row(2, "145.6000", "+00.6000", "None", "None ")},
        {3, row(3, "145.6000", "-00.6000", "None", "None ")},
        {4, simplex(4, "145.6000")},
        {5, simplex(5, "145.6000")},
        {6, row(6, "145.6000", "+00.6000", "None", "None ")},
        {7, row(7, "145.6125", "-00.6000", "None", "None ")},
        {8, simplex(8, "145.6000")},
        {18, row(18, "145.6000", "+15.9000", "None", "None ")}},
       {"Location 9: transmit inhibited, not imported",
        "Location 10: duplex \"x\" not supported, not imported",
        "Location 11: offset 16.0 MHz is above 15.9999, not imported",
        "Location 12: transmit 161.5999 MHz is not on the 5/12.5 kHz raster, not imported",
        "Location 13: transmit 174.5900 MHz is outside 130.0000-173.9950, not imported",
        "Location 14: split 145.6000/165.6000 MHz is more than 15.9999 MHz apart, not imported",
        "Location 15: split without a transmit frequency, not imported",
        "Location 16: offset 0.60005 MHz is not a whole number of 100 Hz, not imported",
        "Location 17: offset \"abc\" is not a number, not imported",
        "Location 19: transmit 129.0000 MHz is outside 130.0000-173.9950, not imported"}},
      {"every Tone",
       "Location,Frequency,Tone,rToneFreq,cToneFreq,DtcsCode,CrossMode\n"
       "1,145.5,,100.0,123.0,023,\n"
       "2,145.5,Tone,100.0,123.0,023,\n"
       "3,145.5,TSQL,100.0,123.0,023,\n"
       "4,145.5,DTCS,100.0,123.0,023,\n"
       "5,145.5,DTCS-R,100.0,123.0,754,\n"
       "6,145.5,TSQL-R,100.0,123.0,023,\n"
       "7,145.5,Cross,100.0,123.0,023,Tone->DTCS\n"
       "8,145.5,Tone,69.3,123.0,023,\n"     // not one of the radio's tones
       "9,145.5,TSQL,100.0,,023,\n"
       "10,145.5,Buzz,100.0,123.0,023,\n"
       "11,145.5,Tone,67,123.0,023,\n"
       "12,145.5,TSQL,100.0,250.30,023,\n",
       {{1, simplex(1, "145.5000")},
        {2, row(2, "145.5000", " 00.0000", "Tone", "100.0")},
        {3, row(3, "145.5000", " 00.0000", "T/TSQ", "123.0")},
        {4, simplex(4, "145.5000")},
        {5, simplex(5, "145.5000")},
        {6, simplex(6, "145.5000")},
        {7, simplex(7, "145.5000")},
        {8, simplex(8, "145.5000")},
        {9, simplex(9, "145.5000")},
        {10, simplex(10, "145.5000")},
        {11, row(11, "145.5000", " 00.0000", "Tone", " 67.0")},
        {12, row(12, "145.5000", " 00.0000", "T/TSQ", "250.3")}},
       {"Location 4: DTCS 023 not supported, imported without tone",
        "Location 5: DTCS-R 754 not supported, imported without tone",
        "Location 6: TSQL-R 123.0 not supported, imported without tone",
        "Location 7: Cross Tone->DTCS not supported, imported without tone",
        "Location 8: tone 69.3 not supported, imported without tone",
        "Location 9: TSQL without a tone frequency, imported without tone",
        "Location 10: tone mode \"Buzz\" not supported, imported without tone"}},
      {"one tone column serves both modes",
       "Location,Frequency,Tone,rToneFreq\n"
       "1,145.5,Tone,100.0\n"
       "2,145.5,TSQL,123.0\n"
       "3,145.5,TSQL,\n",
       {{1, row(1, "145.5000", " 00.0000", "Tone", "100.0")},
        {2, row(2, "145.5000", " 00.0000", "T/TSQ", "123.0")},
        {3, simplex(3, "145.5000")}},
       {"Location 3: TSQL without a tone frequency, imported without tone"}},
      {"the other tone column alone serves both modes too",
       "Location,Frequency,Tone,cToneFreq\n"
       "1,145.5,Tone,88.5\n"
       "2,145.5,TSQL,91.5\n",
       {{1, row(1, "145.5000", " 00.0000", "Tone", " 88.5")},
        {2, row(2, "145.5000", " 00.0000", "T/TSQ", " 91.5")}},
       {}},
      {"with both tone columns each mode reads its own",
       "Location,Frequency,Tone,rToneFreq,cToneFreq\n"
       "1,145.5,TSQL,100.0,\n"
       "2,145.5,Tone,,123.0\n",
       {{1, simplex(1, "145.5000")}, {2, simplex(2, "145.5000")}},
       {"Location 1: TSQL without a tone frequency, imported without tone",
        "Location 2: Tone without a tone frequency, imported without tone"}},
      {"empty or missing values leave no empty slot in the report",
       "Location,Frequency,Tone,CrossMode,DtcsCode\n"
       "1,145.5,Cross,,\n"
       "2,145.5,DTCS,,\n"
       "3,145.5,TSQL-R,,\n",
       {{1, simplex(1, "145.5000")}, {2, simplex(2, "145.5000")}, {3, simplex(3, "145.5000")}},
       {"Location 1: Cross not supported, imported without tone",
        "Location 2: DTCS not supported, imported without tone",
        "Location 3: TSQL-R not supported, imported without tone"}},
      {"a signed offset is its size in the Duplex's direction",
       "Location,Frequency,Duplex,Offset\n"
       "1,145.6,-,-0.6\n"
       "2,145.6,+,+0.6\n"
       "3,145.6,+,-0.6\n"
       "4,145.6,-,+0.6\n"
       "5,145.6,+,-0\n"
       "6,145.6,-,--0.6\n",
       {{1, row(1, "145.6000", "-00.6000", "None", "None ")},
        {2, row(2, "145.6000", "+00.6000", "None", "None ")},
        {5, simplex(5, "145.6000")}},
       {"Location 3: offset -0.6 against duplex +, not imported",
        "Location 4: offset +0.6 against duplex -, not imported",
        "Location 6: offset \"--0.6\" is not a number, not imported"}},
      {"modes: FM, NFM and none come in, AM, DV and the rest do not",
       "Location,Frequency,Mode\n1,145.5,FM\n2,145.5,NFM\n3,145.5,\n4,145.5,AM\n5,145.5,DV\n"
       "6,145.5,WFM\n7,145.5,nfm\n",
       {{1, simplex(1, "145.5000")}, {2, simplex(2, "145.5000")}, {3, simplex(3, "145.5000")},
        {7, simplex(7, "145.5000")}},
       {"Location 4: mode AM not supported, not imported",
        "Location 5: mode DV not supported, not imported",
        "Location 6: mode WFM not supported, not imported"}},
      {"a header only",
       header,
       {},
       {"no channels in the list"}},
      {"names and comments are reported once, for lines that came in",
       "Location,Name,Frequency,Comment\n1,A,145.5,\n2,,145.6,c\n3,C,440.0,\n4,,145.7,\n",
       {{1, simplex(1, "145.5000")}, {2, simplex(2, "145.6000")}, {4, simplex(4, "145.7000")}},
       {"Location 3: 440.0000 MHz is outside 130.0000-173.9950, not imported", not_kept}},
  };
  for (const csv_case& c : cases) check(c);
}

// Semicolons, tabs and lone CRs: the separator the header says, line numbers counted as the
// file's lines whatever ends them, decimal commas only where commas do not separate.
TEST(Csv, SeparatorsAndLineEnds) {
  const csv_case cases[] = {
      {"CR line ends, line numbers in the report",
       "Location,Frequency\r\r1,145.5\rx,145.6\r3,440\r",
       {{1, simplex(1, "145.5000")}},
       {"Line 4: Location \"x\" is not a number, not imported",
        "Location 3: 440.0000 MHz is outside 130.0000-173.9950, not imported"}},
      {"a quoted name across a CR, a CR LF and an LF",
       "Location,Name,Frequency\r1,\"a\rb\r\nc\nd\",145.5\r2,,x\r",
       {{1, simplex(1, "145.5000")}},
       {"Location 2: frequency \"x\" is not a number, not imported", not_kept}},
      {"semicolons with decimal commas and points",
       "Location;Frequency;Duplex;Offset\n1;145,5;-;0,6\n2;145.6;+;1.0\n3;\"145,7\";;\n",
       {{1, row(1, "145.5000", "-00.6000", "None", "None ")},
        {2, row(2, "145.6000", "+01.0000", "None", "None ")},
        {3, simplex(3, "145.7000")}},
       {}},
      {"a decimal comma in a Location is no channel number",
       "Location;Frequency\n7,0;145.5\n8;145,6\n",
       {{8, simplex(8, "145.6000")}},
       {"Line 2: Location \"7,0\" is not a number, not imported"}},
      {"tabs, and a comma in a name is only text",
       "Location\tName\tFrequency\n1\tNorth, South\t145,5\n",
       {{1, simplex(1, "145.5000")}},
       {not_kept}},
      {"commas separate: a decimal comma is a field of its own",
       "Location,Frequency,Name\n1,145,5\n2,145.6,\n",
       {{1, simplex(1, "145.0000")}, {2, simplex(2, "145.6000")}},
       {not_kept}},
      {"a sep= line, counted as line 1",
       "sep=;\r\nLocation;Frequency\r\n1;145,5\r\n2;x\r\n",
       {{1, simplex(1, "145.5000")}},
       {"Location 2: frequency \"x\" is not a number, not imported"}},
      {"a line numbered after a sep= line",
       "sep=;\nLocation;Frequency\n1;145,5\nx;145,6\n",
       {{1, simplex(1, "145.5000")}},
       {"Line 4: Location \"x\" is not a number, not imported"}},
      {"a quoted decimal comma in a comma list is no number",
       "Location,Frequency\n1,\"145,5\"\n2,145.6\n",
       {{2, simplex(2, "145.6000")}},
       {"Location 1: frequency \"145,5\" is not a number, not imported"}},
      // Read with semicolons, the header would have no Location column.
      {"as many columns known with commas as with semicolons: commas",
       "Location,Frequency,Name;Duplex;Offset\n1,145.5,a;b;c\n",
       {{1, simplex(1, "145.5000")}},
       {}},
      {"the header's separator is the one that makes the most columns known",
       "Location;Frequency;Name,Comment\n1;145,5;x,y\n",
       {{1, simplex(1, "145.5000")}},
       {}},
      {"a header alone, with empty lines in every spelling",
       "Location;Frequency\r\r\n\n\r",
       {},
       {"no channels in the list"}},
  };
  for (const csv_case& c : cases) check(c);
}

// ---- bad input -----------------------------------------------------------------------------------

TEST(Csv, BadInput) {
  const std::string long_field(10000, '7');
  const std::string nul(1, '\0');
  const csv_case cases[] = {
      {"a 10 000-character field",
       "Location,Name,Frequency\n1," + long_field + ",145.5\n2,x,1" + long_field + "\n",
       {{1, simplex(1, "145.5000")}},
       {"Location 2: 1" + std::string(23, '7') + "... MHz is outside 130.0000-173.9950, not imported", not_kept}},
      {"more fields than the header",
       "Location,Name,Frequency\n1,Club, North,145.5\n2,Club,145.6,,\n3,x,145.7,146.0\n",
       {{2, simplex(2, "145.6000")}},
       {"Location 1: more fields than the header, not imported",
        "Location 3: more fields than the header, not imported", not_kept}},
      {"NUL bytes and control characters",
       "Location,Name,Frequency\n1,a" + nul + "b,145.5\n2,x,145" + nul + ".5\n" + nul + ",x,145.5\n",
       {{1, simplex(1, "145.5000")}},
       {"Location 2: frequency \"145?.5\" is not a number, not imported",
        "Line 4: Location \"?\" is not a number, not imported", not_kept}},
      {"invalid UTF-8 in names and in the report",
       "Location,Name,Frequency\n1,\xFF\xFE\xC3,145.5\n2,x,\xC3\x28\n",
       {{1, simplex(1, "145.5000")}},
       {"Location 2: frequency \"?(\" is not a number, not imported", not_kept}},
  };
  for (const csv_case& c : cases) check(c);

  // Files refused as a whole: nothing of them reaches the table.
  const struct {
    const char* name;
    std::string bytes;
    std::string error;
  } refused[] = {
      {"no Frequency column", "Location,Name\n1,x\n", "CSV File Has No Frequency Column"},
      {"no Location column", "Frequency,Name\n145.5,x\n", "CSV File Has No Location Column"},
      {"nothing at all", "", "CSV File Has No Location Column"},
      {"an unclosed quote", "Location,Frequency\n1,145.5\n2,\"145.6\n3,145.7\n",
       "CSV File Has An Unclosed Quote; Line 3"},
      {"an unclosed quote in the header", "Location,\"Frequency\n", "CSV File Has An Unclosed Quote; Line 1"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    const csv_import r = read_csv(c.bytes);
    EXPECT_EQ(r.error, c.error);
    EXPECT_TRUE(r.rows.empty());
    EXPECT_TRUE(r.report.empty());
  }
}

TEST(Csv, WhichFilesAreCsv) {
  const struct {
    std::string start;
    bool csv;
  } cases[] = {
      {"Location,Name,Frequency\r\n", true},
      {"\xEF\xBB\xBFLocation,Frequency\n", true},
      {"\n\r\n\"Frequency\",Other\n", true},
      {"Location\n", true},
      {"Frequency,Name", true},
      {"Name,Comment\nLocation,Frequency\n", false},  // only the first line counts
      {"LCD Display: Channel\r\nProtect: No\r\n", false},
      {"", false},
      {std::string("\x7F" "ELF\x02\x01\x01\0\0\0Location", 18), false},
      {"Location;Name;Frequency\r\n", true},
      {"Name\tFrequency\n", true},
      {"Location,Frequency\r1,145.5\r", true},
      {"sep=;\r\nLocation;Frequency\r\n", true},
      {"\xEF\xBB\xBFsep=\t\nName\tLocation\n", true},
      {"SEP=,\nFrequency", true},
      {"sep=;\nLocation,Frequency\n", false},  // the line says semicolons; the header has none
      {"sep=;", false},
      {std::string("\xFF\xFEL\0o\0c\0a\0t\0i\0o\0n\0", 18), false},  // UTF-16
  };
  for (const auto& c : cases) EXPECT_EQ(is_csv_header(c.start), c.csv) << c.start;

  for (const char* name : {"x.csv", "LIST.CSV", "a/b.Csv", ".csv"}) EXPECT_TRUE(has_csv_extension(name)) << name;
  for (const char* name : {"x.rmp", "csv", "x.csv.rmp", "x_csv", ""}) EXPECT_FALSE(has_csv_extension(name)) << name;
}

// ---- the writer ----------------------------------------------------------------------------------

TEST(Csv, WriterBytes) {
  std::vector<std::string> table(channel_count);
  for (int i = 0; i < channel_count; ++i) {
    char blank[channel_row_size];
    make_blank_channel(blank, i);
    table[size_t(i)] = blank;
  }
  table[0] = simplex(0, "145.5000");
  table[7] = row(7, "145.6125", "-00.6000", "Tone", "100.0");
  table[12] = row(12, "145.6250", "+05.0000", "T/TSQ", " 67.0");
  table[199] = row(199, "173.9950", " 00.0000", "None", "None ");
  table[150] = row(150, "145.6000", " 01.0000", "None", "None ");  // a blank sign transmits above
  std::vector<const char*> rows;
  for (const std::string& t : table) rows.push_back(t.c_str());

  EXPECT_EQ(csv_text(rows.data()),
            "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,"
            "DtcsPolarity,RxDtcsCode,CrossMode,Mode,TStep,Skip,Power,Comment,URCALL,RPT1CALL,"
            "RPT2CALL,DVCODE\r\n"
            "0,,145.500000,,0.000000,,88.5,88.5,023,NN,023,Tone->Tone,FM,5.00,,,,,,,\r\n"
            "7,,145.612500,-,0.600000,Tone,100.0,88.5,023,NN,023,Tone->Tone,FM,12.50,,,,,,,\r\n"
            "12,,145.625000,+,5.000000,TSQL,88.5,67.0,023,NN,023,Tone->Tone,FM,5.00,,,,,,,\r\n"
            "150,,145.600000,+,1.000000,,88.5,88.5,023,NN,023,Tone->Tone,FM,5.00,,,,,,,\r\n"
            "199,,173.995000,,0.000000,,88.5,88.5,023,NN,023,Tone->Tone,FM,5.00,,,,,,,\r\n");

  // An empty table is the header alone.
  for (int i = 0; i < channel_count; ++i) {
    char b[channel_row_size];
    make_blank_channel(b, i);
    table[size_t(i)] = b;
    rows[size_t(i)] = table[size_t(i)].c_str();
  }
  const std::string empty = csv_text(rows.data());
  EXPECT_EQ(empty,
            "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,"
            "DtcsPolarity,RxDtcsCode,CrossMode,Mode,TStep,Skip,Power,Comment,URCALL,RPT1CALL,"
            "RPT2CALL,DVCODE\r\n");
  EXPECT_EQ(read_csv(empty).imported, 0);
}

// ---- round trips ---------------------------------------------------------------------------------

// A table as the edit panel and the channel files make it: each channel in use with probability
// `in_use`/3, a frequency on either raster and a transmit frequency in range, any CTCSS mode and
// tone.
std::vector<std::string> random_table(std::mt19937& rng, unsigned in_use = 2) {
  auto pick = [&](unsigned n) { return unsigned(rng() % n); };
  std::vector<std::string> table(channel_count);
  for (int n = 0; n < channel_count; ++n) {
    char text[channel_row_size];
    make_blank_channel(text, n);
    if (pick(3) < in_use) {
      unsigned rx, tx;
      do {
        rx = 1300000 + (pick(2) ? pick(44000 / 5) * 50 : pick(44000 / 125 * 10) * 125);
        tx = pick(4) == 0 ? rx : 1300000 + (pick(2) ? pick(44000 / 5) * 50 : pick(3520) * 125);
      } while (tx >= 1740000 || (rx > tx ? rx - tx : tx - rx) > 159999);
      const unsigned off = rx > tx ? rx - tx : tx - rx;
      char f[16], o[16];  // room for any unsigned, though the values fit the 8 characters
      std::snprintf(f, sizeof f, "%03u.%04u", rx / 10000, rx % 10000);
      std::snprintf(o, sizeof o, "%c%02u.%04u", off == 0 ? ' ' : tx > rx ? '+' : '-',
                    off / 10000, off % 10000);
      merge_channel(text, n, f, int(rx % 100 / 25) + 1, o, int(off % 100 / 25) + 1,
                    int(pick(3)) + 1, int(pick(tone_count)) + 1);
    }
    table[size_t(n)] = text;
  }
  return table;
}

std::string csv_of(const std::vector<std::string>& table) {
  std::vector<const char*> rows;
  for (const std::string& t : table) rows.push_back(t.c_str());
  return csv_text(rows.data());
}

// Every row the table can hold comes back from the writer unchanged and without a report.
TEST(Csv, RandomTablesSurviveTheWriterAndTheReader) {
  std::mt19937 rng(20261224);
  for (int round = 0; round < 2000; ++round) {
    const std::vector<std::string> table = random_table(rng);
    const csv_import back = read_csv(csv_of(table));
    ASSERT_EQ(back.error, "");
    ASSERT_EQ(back.report, std::vector<std::string>{}) << "round " << round;
    ASSERT_EQ(back.rows, table) << "round " << round;
  }
}

// The writer's lines split at commas (it quotes nothing).
std::vector<std::vector<std::string>> records_of(const std::string& csv) {
  std::vector<std::vector<std::string>> out;
  size_t start = 0;
  while (start < csv.size()) {
    const size_t end = csv.find("\r\n", start);
    const std::string line = csv.substr(start, end - start);
    start = end + 2;
    std::vector<std::string> fields;
    size_t f = 0;
    for (;;) {
      const size_t comma = line.find(',', f);
      fields.push_back(line.substr(f, comma == std::string::npos ? std::string::npos : comma - f));
      if (comma == std::string::npos) break;
      f = comma + 1;
    }
    out.push_back(fields);
  }
  return out;
}

// The same list written the way other programs, spreadsheets in other locales and hand edits
// write it: columns in any order and case, the neutral ones left out, unknown columns and names
// full of separators, quotes and line ends, fields quoted or not, CR LF, LF or CR, commas,
// semicolons or tabs between the fields (with decimal commas where they are not commas), a
// "sep=" line, a byte-order mark, empty lines, lines in any order. It reads into the same table,
// and the table writes the same CSV again.
TEST(Csv, RandomSpellingsOfAListReadTheSame) {
  std::mt19937 rng(1224);
  auto pick = [&](unsigned n) { return unsigned(rng() % n); };
  const std::set<std::string> needed = {"Location", "Frequency", "Duplex", "Offset",
                                        "Tone",     "rToneFreq", "cToneFreq"};
  const std::set<std::string> numeric = {"Frequency", "Offset", "rToneFreq", "cToneFreq", "TStep"};
  const char* const unknown_names[] = {"Bank", "Zone", "Notes", "\"Odd, name\"", "X"};
  const char* const junk[] = {"", "a,b", "say \"hi\"", "two\nlines", "\r\n", ",,,", "\xC3\xA9t\xC3\xA9",
                              "\xFF\xFE", "  padded  ", "Location", "\"", "Tone,TSQL",
                              "\"x, y\"", "1\",\"2", "\"\"\""};
  auto quoted = [](const std::string& f) {
    std::string q = "\"";
    for (char c : f) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
  };
  auto letter_case = [&](std::string name) {
    for (char& c : name)
      if (pick(4) == 0) c = char(std::islower(static_cast<unsigned char>(c)) ? std::toupper(c) : std::tolower(c));
    return name;
  };

  for (int round = 0; round < 2000; ++round) {
    const std::vector<std::string> table = random_table(rng, pick(3) + 1);
    const std::string canonical = csv_of(table);
    const std::vector<std::vector<std::string>> records = records_of(canonical);

    // Columns: the canonical ones kept (the needed always, the others by chance), unknown ones
    // put in, all shuffled. -1 - k stands for unknown column k.
    std::vector<int> columns;
    for (size_t c = 0; c < records[0].size(); ++c)
      if (needed.count(records[0][c]) || pick(2)) columns.push_back(int(c));
    for (unsigned k = pick(3); k > 0; --k) columns.push_back(-1 - int(pick(std::size(unknown_names))));
    std::shuffle(columns.begin(), columns.end(), rng);
    const bool names = std::find(columns.begin(), columns.end(), 1) != columns.end() && pick(2);
    bool any_name = false;

    const unsigned kind = pick(4);
    const char sep = kind < 2 ? ',' : kind == 2 ? ';' : '\t';
    const std::string specials = std::string(1, sep) + "\"\r\n";
    auto end_line = [&] {
      const unsigned e = pick(3);
      return e == 0 ? "\r\n" : e == 1 ? "\n" : "\r";
    };
    auto write_record = [&](const std::vector<std::string>& fields) {
      std::string line;
      for (size_t i = 0; i < fields.size(); ++i) {
        if (i) line += sep;
        const std::string& f = fields[i];
        const bool must_quote = f.find_first_of(specials) != std::string::npos;
        line += must_quote || pick(3) == 0 ? quoted(f) : f;
      }
      return line;
    };

    std::string bytes = pick(2) ? "\xEF\xBB\xBF" : "";
    if (pick(4) == 0) bytes += std::string("sep=") + sep + end_line();
    std::vector<std::string> header;
    for (int c : columns)
      header.push_back(c >= 0 ? letter_case(records[0][size_t(c)]) : unknown_names[-1 - c]);
    // An unknown name that needs quotes is given with them.
    std::string head;
    for (size_t i = 0; i < header.size(); ++i) {
      if (i) head += sep;
      head += header[i].front() == '"' || pick(3) != 0 ? header[i] : quoted(header[i]);
    }
    bytes += head + end_line();

    std::vector<std::string> lines;
    for (size_t r = 1; r < records.size(); ++r) {
      std::vector<std::string> fields;
      for (int c : columns) {
        if (c < 0) {
          fields.push_back(junk[pick(std::size(junk))]);
        } else if (c == 1 && names) {
          std::string name = junk[pick(std::size(junk))];
          any_name = any_name || name.find_first_not_of(" \t") != std::string::npos;
          fields.push_back(name);
        } else {
          std::string f = records[r][size_t(c)];
          // Numbers in a list that is not separated by commas may have a decimal comma.
          if (sep != ',' && numeric.count(records[0][size_t(c)]) && pick(2))
            std::replace(f.begin(), f.end(), '.', ',');
          fields.push_back(f);
        }
      }
      lines.push_back(write_record(fields));
    }
    std::shuffle(lines.begin(), lines.end(), rng);
    for (size_t i = 0; i < lines.size(); ++i) {
      while (pick(8) == 0) bytes += end_line();  // empty lines
      bytes += lines[i];
      if (i + 1 < lines.size() || pick(2)) bytes += end_line();
    }

    const csv_import back = read_csv(bytes);
    const auto where = [&] { return "round " + std::to_string(round) + ": " + ::testing::PrintToString(bytes); };
    ASSERT_EQ(back.error, "") << where();
    ASSERT_EQ(back.report, any_name ? std::vector<std::string>{not_kept} : std::vector<std::string>{})
        << where();
    ASSERT_EQ(back.rows, table) << where();
    ASSERT_EQ(csv_of(back.rows), canonical) << where();
  }
}

struct CsvFiles : ::testing::Test {
  panel_recorder recorder;
  void SetUp() override {
    set_panel_recorder(&recorder);
    reset_radio_settings();
    new_channel_list();
  }
  void TearDown() override { set_panel_recorder(nullptr); }
};

// A channel file, through CSV and back to a channel file: the same bytes (the settings stay as
// the channel file left them, CSV has none).
TEST_F(CsvFiles, SampleChannelFilesSurviveCsv) {
  std::vector<fs::path> samples;
  for (const auto& entry : fs::directory_iterator(std::string(RMP_SOURCE_DIR) + "/data"))
    if (entry.path().extension() == ".RMP") samples.push_back(entry.path());
  samples.push_back(fs::path(RMP_SOURCE_DIR) / "tests" / "fixtures" / "golden.rmp");
  ASSERT_GE(samples.size(), 3u);
  for (const fs::path& p : samples) {
    SCOPED_TRACE(p.string());
    const std::string bytes = read_file(p);
    ASSERT_EQ(load_channel_bytes(bytes), load_result::ok);
    commit_channel_settings();
    const std::string csv = csv_text(channel_list);
    new_channel_list();
    const csv_import back = read_csv(csv);
    ASSERT_EQ(back.error, "");
    EXPECT_EQ(back.report, std::vector<std::string>{});
    for (int i = 0; i < channel_count; ++i) replace_channel(i, back.rows[size_t(i)].c_str());
    EXPECT_EQ(channel_file_text(), bytes);
  }
  EXPECT_TRUE(recorder.errors.empty());
}

// Lines put together from good and bad values of every column. Whatever the reader takes in is
// a table a channel file holds, and it comes back from the writer unchanged.
TEST_F(CsvFiles, WhateverIsImportedIsATableTheRadioHolds) {
  std::mt19937 rng(31);
  auto pick = [&](unsigned n) { return unsigned(rng() % n); };
  struct number {
    std::string text;
    unsigned long long hz;  // what the text says
  };
  auto mhz = [&](unsigned low, unsigned span) {
    // low + a random part of span MHz, on a 100 Hz, a 6.25 kHz or a 1 Hz grid, written with 0
    // to 6 decimals (fewer than the value needs cut it) or with a seventh, zero decimal.
    const unsigned grid = pick(3) == 0 ? 6250 : pick(3) == 0 ? 1 : 100;
    const unsigned long long hz =
        1000000ull * low + (unsigned long long)(rng() % (span * (1000000ull / grid))) * grid;
    const int decimals = int(pick(8)), kept = std::min(decimals, 6);
    unsigned long long fraction = hz % 1000000, scale = 1;
    for (int k = kept; k < 6; ++k) fraction /= 10, scale *= 10;
    char text[40];
    if (decimals == 0)
      std::snprintf(text, sizeof text, "%llu", hz / 1000000);
    else
      std::snprintf(text, sizeof text, "%llu.%0*llu%s", hz / 1000000, kept, fraction,
                    decimals == 7 ? "0" : "");
    return number{text, hz / 1000000 * 1000000 + fraction * scale};
  };
  auto tone = [&] {
    const char* odd[] = {"", "69.3", "100", "254.1", "x", "88.50", "-67.0"};
    if (pick(3) == 0) return std::string(odd[pick(std::size(odd))]);
    std::string t = tone_list[pick(tone_count)];  // " 67.0": taken with its space or without
    if (pick(2)) t.erase(0, t.find_first_not_of(' '));
    return t;
  };
  const char* const duplex[] = {"", "+", "-", "split", "off", "SPLIT", "x", " + "};
  const char* const modes[] = {"", "FM", "NFM", "AM", "DV", "WFM", "nfm"};
  const char* const tones[] = {"", "Tone", "TSQL", "DTCS", "DTCS-R", "TSQL-R", "Cross", "tsql", "?"};
  // The receive and transmit frequency of a row, in Hz.
  auto row_hz = [](const std::string& r) {
    const unsigned long long rx = std::stoull(r.substr(10, 3)) * 1000000 + std::stoull(r.substr(14, 4)) * 100;
    const unsigned long long off = std::stoull(r.substr(23, 2)) * 1000000 + std::stoull(r.substr(26, 4)) * 100;
    return std::pair{rx, r[22] == '-' ? rx - off : rx + off};
  };

  for (int round = 0; round < 1000; ++round) {
    std::string bytes = "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,Mode\n";
    std::multimap<int, std::pair<unsigned long long, unsigned long long>> sent;  // rx, tx by channel
    for (unsigned line = pick(300); line > 0; --line) {
      const int n = pick(10) ? int(pick(215)) : -3;
      const std::string location = n >= 0 || pick(2) ? std::to_string(n) : "x";
      const number rx = pick(4) ? mhz(129, 46) : mhz(0, 999);
      const std::string d = duplex[pick(std::size(duplex))];
      const number off = d == "split" ? mhz(128, 48) : mhz(0, 17);
      // Duplex in any case and with spaces around it.
      const std::string dx = d == " + " ? "+" : d == "SPLIT" ? "split" : d;
      const unsigned long long tx = dx == "split" ? off.hz
                                    : dx == "-"   ? rx.hz - off.hz
                                    : dx == "+"   ? rx.hz + off.hz
                                                  : rx.hz;
      sent.insert({n, {rx.hz, tx}});
      bytes += location + ",," + rx.text + "," + d + "," + off.text + "," +
               tones[pick(std::size(tones))] + "," + tone() + "," + tone() + "," +
               modes[pick(std::size(modes))] + "\n";
    }
    const csv_import first = read_csv(bytes);
    ASSERT_EQ(first.error, "");
    ASSERT_EQ(first.rows.size(), size_t(channel_count));

    // Each channel that came in holds the frequencies of a line for it, exactly; of each channel
    // that did not, the report speaks.
    for (int n = 0; n < channel_count; ++n) {
      const auto [from, to] = sent.equal_range(n);
      const std::string& r = first.rows[size_t(n)];
      if (is_blank_channel(r.c_str())) {
        const std::string lead = "Location " + std::to_string(n) + ":";
        const bool told = std::any_of(first.report.begin(), first.report.end(),
                                      [&](const std::string& l) { return l.starts_with(lead); });
        EXPECT_TRUE(from == to || told) << "round " << round << ": channel " << n << "\n" << bytes;
      } else {
        const auto hz = row_hz(r);
        EXPECT_TRUE(std::any_of(from, to, [&](const auto& line) { return line.second == hz; }))
            << "round " << round << ": " << r << "\n" << bytes;
      }
    }

    // Through a channel file: every row loads and the rows come back as they were.
    for (int i = 0; i < channel_count; ++i) replace_channel(i, first.rows[size_t(i)].c_str());
    const std::string file = channel_file_text();
    ASSERT_EQ(load_channel_bytes(file), load_result::ok) << "round " << round << "\n" << bytes;
    for (int i = 0; i < channel_count; ++i) ASSERT_EQ(channel_list[i], first.rows[size_t(i)]) << i;

    // Through the writer: the same rows, nothing to report but an empty table.
    const csv_import second = read_csv(csv_of(first.rows));
    const bool none = std::all_of(first.rows.begin(), first.rows.end(),
                                  [](const std::string& r) { return is_blank_channel(r.c_str()); });
    ASSERT_EQ(second.report, none ? std::vector<std::string>{"no channels in the list"}
                                  : std::vector<std::string>{})
        << "round " << round;
    ASSERT_EQ(second.rows, first.rows) << "round " << round;
    if (HasFailure()) return;
  }
}

// A table through a channel file and CSV and back, both ways round: a channel file written,
// read, written as CSV and read again gives the same bytes; so does a CSV list read, written as
// a channel file, read and written as CSV.
TEST_F(CsvFiles, RandomTablesSurviveChannelFilesAndCsv) {
  std::mt19937 rng(2412);
  for (int round = 0; round < 1000; ++round) {
    const std::vector<std::string> table = random_table(rng, unsigned(rng() % 3) + 1);
    for (int i = 0; i < channel_count; ++i) replace_channel(i, table[size_t(i)].c_str());
    const std::string file = channel_file_text();

    ASSERT_EQ(load_channel_bytes(file), load_result::ok) << "round " << round;
    const std::string csv = csv_text(channel_list);
    new_channel_list();
    const csv_import list = read_csv(csv);
    ASSERT_EQ(list.report, std::vector<std::string>{}) << "round " << round;
    for (int i = 0; i < channel_count; ++i) replace_channel(i, list.rows[size_t(i)].c_str());
    ASSERT_EQ(channel_file_text(), file) << "round " << round;

    ASSERT_EQ(load_channel_bytes(file), load_result::ok) << "round " << round;
    ASSERT_EQ(csv_text(channel_list), csv) << "round " << round;
  }
  EXPECT_TRUE(recorder.errors.empty());
}

// A list of 5 MB: every line read, the report as long as the file asks.
TEST(Csv, FiveMegabytes) {
  // Rounds of 250 lines: channels 0-199, each round on another frequency, then 200-249, which
  // are out of range. Every line and its fate is known here.
  std::string bytes = header;
  std::vector<std::string> report;
  std::map<int, std::string> rows;
  for (int line = 0; bytes.size() < 5u << 20; ++line) {
    const int n = line % 250, round = line / 250;
    const unsigned mhz = 131 + unsigned(round % 42);  // its transmit frequency 0.6 MHz below
    char frequency[16];
    std::snprintf(frequency, sizeof frequency, "%u.5%u00", mhz, unsigned(n % 10));
    bytes += std::to_string(n) + ",\"Repeater, " + std::to_string(line) + "\"," + frequency +
             "00,-,0.600000,TSQL,88.5,100.0,023,NN,023,Tone->Tone,FM\r\n";
    if (n >= 200) {
      report.push_back("Location " + std::to_string(n) + ": outside 0-199, not imported");
      continue;
    }
    if (round > 0)
      report.push_back("Location " + std::to_string(n) + ": listed again, this line replaces the earlier one");
    rows[n] = row(n, frequency, "-00.6000", "T/TSQ", "100.0");
  }
  report.push_back(not_kept);
  const csv_import r = read_csv(bytes);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(filled(r), rows);
  EXPECT_EQ(r.report, report);
}

}  // namespace
