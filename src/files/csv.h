// Channel lists as CSV in the layout radio amateurs trade them in: a header line naming the
// columns, then one memory per line (Location, Frequency, Duplex, Offset, Tone, ...). The reader
// maps each line onto a channel row of the table as far as the radio can hold it and says in a
// report which lines it left out or changed; the writer turns the table into that layout. Both
// are pure: they work on bytes and rows, never on the live table, the settings or the screen.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// A list's fields are separated by commas, semicolons or tabs: the header line says which (the
// one that makes the most of its columns known), or a first line "sep=;" (any one character)
// does. Lines end in CR LF, LF or CR alike. Where the separator is not a comma, numbers may
// have a decimal comma ("145,5"). The writer always writes commas and CR LF.

// True when the first non-empty line of `bytes` (a UTF-8 byte-order mark and a sep= line
// skipped) is a CSV header: a record with a field named Location or Frequency. Such a file is
// read with read_csv, whatever its name.
bool is_csv_header(std::string_view bytes);

// Why `bytes`, which is_csv_header does not take, is no CSV list either, for the message that
// follows a channel file's refusal: UTF-16 text, a sep= line against the header's separator, a
// header under a title line, or no Location or Frequency column in the first line.
std::string not_csv_reason(std::string_view bytes);

// True when the name ends in ".csv", in any case: Save and Save As write CSV to such a name.
bool has_csv_extension(std::string_view name);

struct csv_import {
  // Empty when the file was read; else the message that refuses it (rows and report then empty).
  std::string error;
  // The whole table as it is to become: channel_count rows of the row format, blank where no
  // line came in.
  std::vector<std::string> rows;
  // One line for each line left out or changed, in file order ("Location 7: DTCS 023 not
  // supported, imported without tone"), then the notes that concern the whole file ("no channels
  // in the list" for a header alone). Empty when every line came in unchanged.
  std::vector<std::string> report;
  int imported = 0;  // lines taken into the table (a Location listed twice counts twice)
};

// Reads a CSV channel list. Lines whose Location, Frequency, Duplex, Offset or Mode the radio
// cannot hold are left out; a tone it lacks is dropped (CTCSS None). The later of two lines with
// the same Location wins.
csv_import read_csv(std::string_view bytes);

// The CSV for a table of channel_count rows: the header, then one line per non-blank row, with
// CR LF line ends.
std::string csv_text(const char* const* rows);
