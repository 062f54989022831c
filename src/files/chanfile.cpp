// Channel file reader and writer.
#include "files/chanfile.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "model/channel.h"
#include "model/frequency.h"
#include "model/guard.h"
#include "stdpanel/panels.h"

int new_lcd_display, new_write_protect;
int new_ani_timing, new_c1wait, new_bptime, new_c1tran, new_dtmfcall, new_groupcall, new_aof,
    new_answer;
int new_bcl, new_bs, new_tot, new_transfer, new_monitor, new_ctcss, new_scan, new_beep, new_power;
char new_ani_memory[dial_string_length + 2];
char new_self_code[5];
char new_middle_code[3];
char new_auto_dialer_memory[auto_dialer_count][dial_string_length + 1];
char new_env_code[4];

namespace {

// ---- the header, as data -------------------------------------------------------------------
// One entry per header line, in file order; the reader and the writer both walk it.

enum class line_kind {
  coded,      // a label and one of a list of value tokens
  dial,       // a label and a dial string
  decimal3,   // a label and exactly three decimal digits
  middle,     // a label and one dial character
  timeout,    // a label, whole seconds and "sec"
  empty,      // written empty, read unexamined
  columns,    // the column header
};

struct token_list {
  const char* const* tokens;
  int count;
};

struct header_line {
  line_kind kind;
  const char* label;
  int* live = nullptr;          // coded, timeout
  int* staged = nullptr;
  token_list values = {};       // coded
  char* live_text = nullptr;    // dial, decimal3, middle
  char* staged_text = nullptr;
};

const char* const lcd_values[] = {"Channel", "Frequency"};
const char* const yes_no[] = {"Yes", "No"};
const char* const ani_timing_values[] = {"PTT off->on", "PTT on->off", "PTT on<->off",
                                         "ANI disable"};
const char* const wait_values[] = {"0.1sec", "0.4sec", "0.7sec", "1.0sec"};
const char* const msec_values[] = {"50msec", "80msec", "160msec", "200msec"};
const char* const call_values[] = {"off", "3 columns", "7 columns", "7 col. & answer"};
const char* const on_off[] = {"on", "off"};
const char* const permitted[] = {"permitted", "not permitted"};
const char* const answer_values[] = {"self code", "environmental code", "single tone", "off"};
const char* const available[] = {"available", "not available"};
const char* const power_values[] = {"low", "high"};

template <size_t n>
constexpr token_list tokens(const char* const (&list)[n]) {
  return {list, static_cast<int>(n)};
}

header_line coded(const char* label, int& live, int& staged, token_list values) {
  header_line h{line_kind::coded, label};
  h.live = &live;
  h.staged = &staged;
  h.values = values;
  return h;
}

header_line text(line_kind kind, const char* label, char* live, char* staged) {
  header_line h{kind, label};
  h.live_text = live;
  h.staged_text = staged;
  return h;
}

const char column_header[] =
    "Channel \xB3 Frequency \xB3  Offset  \xB3 Tone  \xB3 CTCSS";
static_assert(sizeof column_header - 1 == channel_row_length);

// The blank row from column 5 on.
const char blank_tail[] = "   \xB3           \xB3          \xB3       \xB3      ";
static_assert(sizeof blank_tail - 1 == channel_row_length - 5);

const char* const dialer_labels[auto_dialer_count] = {
    "Auto dialer memory 1: ", "Auto dialer memory 2: ", "Auto dialer memory 3: ",
    "Auto dialer memory 4: ", "Auto dialer memory 5: ", "Auto dialer memory 6: ",
    "Auto dialer memory 7: "};

const std::vector<header_line>& header() {
  static const std::vector<header_line> lines = [] {
    std::vector<header_line> h;
    h.push_back(coded("LCD Display: ", lcd_display, new_lcd_display, tokens(lcd_values)));
    h.push_back(coded("Protect: ", write_protect, new_write_protect, tokens(yes_no)));
    h.push_back({line_kind::empty, ""});
    h.push_back(coded("ANI timing: ", ani_timing, new_ani_timing, tokens(ani_timing_values)));
    h.push_back(text(line_kind::dial, "ANI memory: ", ani_memory, new_ani_memory));
    h.push_back(coded("Wait for 1st column: ", c1wait, new_c1wait, tokens(wait_values)));
    h.push_back(coded("Burst/pause time: ", bptime, new_bptime, tokens(msec_values)));
    h.push_back(coded("1st column: ", c1tran, new_c1tran, tokens(msec_values)));
    h.push_back(coded("DTMF call mode: ", dtmfcall, new_dtmfcall, tokens(call_values)));
    h.push_back(text(line_kind::decimal3, "Self code: ", self_code, new_self_code));
    h.push_back(text(line_kind::middle, "Middle code: ", middle_code, new_middle_code));
    h.push_back(coded("Group call: ", groupcall, new_groupcall, tokens(on_off)));
    h.push_back(coded("Answer on/off: ", aof, new_aof, tokens(permitted)));
    h.push_back(coded("Answer: ", answer, new_answer, tokens(answer_values)));
    h.push_back({line_kind::empty, ""});
    h.push_back(coded("Busy channel lock out: ", bcl, new_bcl, tokens(on_off)));
    h.push_back(coded("Battery save: ", bs, new_bs, tokens(on_off)));
    header_line timer{line_kind::timeout, "PTT time out timer: "};
    timer.live = &tot;
    timer.staged = &new_tot;
    h.push_back(timer);
    h.push_back(coded("Change of transfer power: ", transfer, new_transfer, tokens(permitted)));
    h.push_back(coded("Monitor function: ", monitor, new_monitor, tokens(available)));
    h.push_back(coded("Change of CTCSS function: ", ctcss, new_ctcss, tokens(permitted)));
    h.push_back(coded("Scan function: ", scan, new_scan, tokens(available)));
    h.push_back(coded("Beep sound: ", beep, new_beep, tokens(on_off)));
    h.push_back({line_kind::empty, ""});
    for (int i = 0; i < auto_dialer_count; ++i)
      h.push_back(text(line_kind::dial, dialer_labels[i], auto_dialer_memory[i],
                       new_auto_dialer_memory[i]));
    h.push_back(text(line_kind::decimal3, "Environmental code: ", env_code, new_env_code));
    h.push_back(coded("Transfer power: ", power, new_power, tokens(power_values)));
    h.push_back({line_kind::empty, ""});
    h.push_back({line_kind::columns, ""});
    return h;
  }();
  return lines;
}

constexpr size_t basic_header_lines = 3;  // lines 1-3; the DTMF header is the rest

// ---- reading -------------------------------------------------------------------------------

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Reads one header line and stages its value; false when the line is missing or wrong (after
// the validator's own message where one refused the value).
bool parse_line(dos_text_reader& fp, const header_line& h) {
  std::string line;
  if (!fp.gets(line, channel_file_line_size)) return false;
  if (h.kind == line_kind::empty) return true;
  if (h.kind == line_kind::columns) return line.compare(0, channel_row_length, column_header) == 0;

  const size_t column = std::strlen(h.label);
  if (line.compare(0, column, h.label) != 0) return false;
  const std::string value = line.substr(column);

  switch (h.kind) {
    case line_kind::coded:
      for (int i = 0; i < h.values.count; ++i) {
        if (value.starts_with(h.values.tokens[i])) {
          *h.staged = i + 1;
          return true;
        }
      }
      return false;

    case line_kind::dial: {
      // The value ends one character before the end of the line, where its line end is.
      std::string dial = value.substr(0, value.empty() ? 0 : value.size() - 1);
      if (!validate_ani_memory(dial.data())) return false;
      const size_t length = std::strlen(dial.c_str());
      if (length > dial_string_length) return false;  // more than a setting holds
      std::memcpy(h.staged_text, dial.c_str(), length + 1);
      return true;
    }

    case line_kind::decimal3: {
      const std::string code = value.substr(0, 3);  // a shorter value fails at its end
      if (!validate_self_code(code.c_str())) return false;
      std::memcpy(h.staged_text, code.c_str(), 4);
      return true;
    }

    case line_kind::middle: {
      std::string code = value.substr(0, 1);
      if (!validate_middle_code(code.data())) return false;
      h.staged_text[0] = code[0];
      h.staged_text[1] = '\0';
      return true;
    }

    case line_kind::timeout: {
      // "<seconds>sec" and the line end; the last four characters are not looked at.
      if (value.size() < 4 || value.size() > 7) return false;
      const std::string number = value.substr(0, value.size() - 4);
      size_t i = 0;
      while (i < number.size() && is_blank(number[i])) ++i;
      bool negative = false;
      if (i < number.size() && (number[i] == '-' || number[i] == '+')) negative = number[i++] == '-';
      int seconds = 0;
      for (; i < number.size() && is_digit(number[i]); ++i) seconds = seconds * 10 + (number[i] - '0');
      if (negative) seconds = -seconds;
      if (seconds < 0 || seconds > 450 || seconds % 30 != 0) return false;
      *h.staged = seconds / 30 + 1;
      return true;
    }

    case line_kind::empty:
    case line_kind::columns:
      break;
  }
  return false;
}

bool parse_lines(dos_text_reader& fp, size_t from, size_t to) {
  const auto& lines = header();
  for (size_t i = from; i < to; ++i)
    if (!parse_line(fp, lines[i])) return false;
  return true;
}

// The message for a bad row, or null when the row is good and stored in `rows`.
const char* read_row(std::string line, int& last_ch, std::vector<std::string>& rows) {
  if (!line.empty() && line.back() == '\n') line.pop_back();
  // Everything past the end of a short line reads as spaces.
  const std::string text = line;
  if (line.size() < channel_row_length) line.resize(channel_row_length, ' ');

  if (!is_digit(line[2]) || !is_digit(line[3]) || !is_digit(line[4]))
    return chanfile_messages::bad_channel_number;
  const int n = (line[2] - '0') * 100 + (line[3] - '0') * 10 + (line[4] - '0');
  if (n <= last_ch) return chanfile_messages::out_of_sequence;
  if (n > channel_count - 1) return chanfile_messages::number_too_high;

  if (text.size() >= 5 && text.compare(5, std::string::npos, blank_tail) == 0) {
    char row[channel_row_size];
    make_blank_channel(row, n);
    rows[size_t(n)] = row;
    last_ch = n;
    return nullptr;
  }

  char frequency[frequency_text_size] = "", offset[frequency_text_size] = "";
  int frequency_select = 0, offset_select = 0, ctcss_select = 0, tone_select = 0;
  split_channel(line.c_str(), frequency, frequency_select, offset, offset_select, ctcss_select,
                tone_select);

  if (!is_digit(frequency[0]) || !is_digit(frequency[1]) || !is_digit(frequency[2]) ||
      frequency[3] != '.' || !is_digit(frequency[4]) || !is_digit(frequency[5]) ||
      frequency_select == 0)
    return chanfile_messages::bad_frequency;
  // The last two digits are one of the select endings, so all four fraction digits are digits.
  const unsigned mhz = static_cast<unsigned>((frequency[0] - '0') * 100 +
                                             (frequency[1] - '0') * 10 + (frequency[2] - '0'));
  const unsigned khz = static_cast<unsigned>((frequency[4] - '0') * 1000 +
                                             (frequency[5] - '0') * 100 +
                                             (frequency[6] - '0') * 10 + (frequency[7] - '0'));
  if (!is_valid_frequency(mhz, khz)) return chanfile_messages::illegal_frequency;

  const char sign = offset[0];
  if ((sign != ' ' && sign != '+' && sign != '-') || !is_digit(offset[1]) ||
      !is_digit(offset[2]) || offset[3] != '.' || !is_digit(offset[4]) || !is_digit(offset[5]) ||
      offset_select == 0)
    return chanfile_messages::bad_offset;
  const unsigned offset_mhz = static_cast<unsigned>((offset[1] - '0') * 10 + (offset[2] - '0'));
  const unsigned offset_khz = static_cast<unsigned>((offset[4] - '0') * 1000 +
                                                    (offset[5] - '0') * 100 +
                                                    (offset[6] - '0') * 10 + (offset[7] - '0'));
  // A blank sign with a value is what the edit panel makes of an offset typed after a space;
  // it counts as added, as validate_both takes it, and the row is kept as it stands.
  if (offset_mhz > max_offset_mhz) return chanfile_messages::bad_offset;
  if (!validate_both(mhz, khz, sign, offset_mhz, offset_khz))
    return chanfile_messages::illegal_combination;

  if (ctcss_select == 0) return chanfile_messages::bad_ctcss;
  if (tone_select == 0) return chanfile_messages::bad_tone;

  char row[channel_row_size];
  merge_channel(row, n, frequency, frequency_select, offset, offset_select, ctcss_select,
                tone_select);
  rows[size_t(n)] = row;
  last_ch = n;
  return nullptr;
}

// 200 blank rows.
std::vector<std::string> blank_rows() {
  std::vector<std::string> rows(channel_count);
  for (int n = 0; n < channel_count; ++n) {
    char row[channel_row_size];
    make_blank_channel(row, n);
    rows[size_t(n)] = row;
  }
  return rows;
}

// The rows after the header into `rows` (200 blank rows at first); 1 at the end of the file, or
// 0 after the first bad row's numbered message.
int read_rows(dos_text_reader& fp, std::vector<std::string>& rows) {
  int last_ch = -1;
  std::string line;
  for (int number = channel_file_first_row; fp.gets(line, channel_file_line_size); ++number) {
    if (const char* message = read_row(line, last_ch, rows)) {
      diagnostic_error(message, number);
      return 0;
    }
  }
  // A read error must not pass for the end of the file: the table would be cut short.
  return fp.failed() ? 0 : 1;
}

load_result read_all(dos_text_reader& fp, std::vector<std::string>& rows) {
  rows = blank_rows();
  const bool ok = parse_header(fp) && parse_dtmf_header(fp) && read_rows(fp, rows);
  if (ok) return load_result::ok;
  return fp.failed() ? load_result::cannot_open : load_result::bad_file;
}

void install_rows(const std::vector<std::string>& rows) {
  for (int n = 0; n < channel_count; ++n) replace_channel(n, rows[size_t(n)].c_str());
}

// Into the table: the table emptied first, and again on any failure.
load_result load(dos_text_reader& fp) {
  new_channel_list();
  std::vector<std::string> rows;
  const load_result r = read_all(fp, rows);
  if (r == load_result::ok) install_rows(rows);
  return r;
}

// ---- writing -------------------------------------------------------------------------------

const char* token_for(const token_list& values, int code) {
  // The last token stands for every code past the others.
  return code >= 1 && code < values.count ? values.tokens[code - 1]
                                          : values.tokens[values.count - 1];
}

}  // namespace

int parse_header(dos_text_reader& fp) {
  if (parse_lines(fp, 0, basic_header_lines)) return 1;
  // A read error is not the file's fault; the caller reports it.
  if (!fp.failed()) error_panel(chanfile_messages::not_rmp_file);
  return 0;
}

int parse_dtmf_header(dos_text_reader& fp) {
  if (parse_lines(fp, basic_header_lines, header().size())) return 1;
  if (!fp.failed()) error_panel(chanfile_messages::not_dtmf_file);
  return 0;
}

int read_channel_rows(dos_text_reader& fp) {
  std::vector<std::string> rows = blank_rows();
  if (!read_rows(fp, rows)) return 0;
  install_rows(rows);
  return 1;
}

load_result read_channel_bytes(std::string_view bytes, std::vector<std::string>& rows) {
  dos_text_reader fp(bytes);
  return read_all(fp, rows);
}

load_result load_channel_file(const char* path) {
  new_channel_list();
  fio_handle file = fio_open_read(path);
  if (!file) return load_result::cannot_open;
  dos_text_reader fp(*file);
  const load_result result = load(fp);
  fio_close(file);
  return result;
}

load_result load_channel_bytes(std::string_view bytes) {
  dos_text_reader fp(bytes);
  return load(fp);
}

void commit_channel_settings() {
  for (const header_line& h : header()) {
    switch (h.kind) {
      case line_kind::coded:
      case line_kind::timeout:
        *h.live = *h.staged;
        break;
      case line_kind::dial:
      case line_kind::decimal3:
      case line_kind::middle:
        std::strcpy(h.live_text, h.staged_text);
        break;
      case line_kind::empty:
      case line_kind::columns:
        break;
    }
  }
  remember_settings();
}

std::string channel_file_text() {
  self_code[3] = '\0';
  env_code[3] = '\0';
  std::string out;
  out.reserve(35 * 40 + channel_count * (channel_row_length + 2));
  for (const header_line& h : header()) {
    out += h.label;
    switch (h.kind) {
      case line_kind::coded:
        out += token_for(h.values, *h.live);
        break;
      case line_kind::timeout:
        out += std::to_string(30 * (*h.live - 1));
        out += "sec";
        break;
      case line_kind::dial:
      case line_kind::decimal3:
      case line_kind::middle:
        out += h.live_text;
        break;
      case line_kind::columns:
        out += column_header;
        break;
      case line_kind::empty:
        break;
    }
    out += "\r\n";
  }
  for (const char* row : channel_list) {
    if (is_blank_channel(row)) continue;
    out.append(row, channel_row_length);
    out += "\r\n";
  }
  return out;
}

int save_it(const char* path) { return save_bytes(path, channel_file_text()); }

namespace {
std::string save_cause;  // see last_save_cause

// The save failed with `message`: its cause is kept first, before the panel's keys and any
// file operation of its own can change errno.
int save_failed(const char* path, const char* message) {
  const int error = errno;
  const std::string& refused = fio_last_error();
  const std::string own = std::string(path) + ": ";
  if (!refused.empty())
    save_cause = refused.starts_with(own) ? refused.substr(own.size()) : refused;
  else
    save_cause = error ? std::strerror(error) : "";
  error_panel(message);
  return 0;
}
}  // namespace

const std::string& last_save_cause() { return save_cause; }

std::string with_save_cause(const std::string& message) {
  return save_cause.empty() ? message : message + " (" + save_cause + ")";
}

int save_bytes(const char* path, std::string_view bytes) {
  save_cause.clear();
  // An existing file the user may not write is refused, as opening it for output would be,
  // although replacing it through its directory would work.
  if (fio_is_directory(path)) {
    errno = EISDIR;
    return save_failed(path, chanfile_messages::cannot_open_output);
  }
  if (!fio_writable(path)) return save_failed(path, chanfile_messages::cannot_open_output);
  errno = 0;
  switch (fio_replace_file(path, bytes)) {
    case fio_replace_result::ok:
      is_saved = 1;
      remember_settings();
      return 1;
    case fio_replace_result::cannot_create:
      return save_failed(path, chanfile_messages::cannot_open_output);
    case fio_replace_result::write_failed:
      return save_failed(path, chanfile_messages::write_error);
    case fio_replace_result::damaged:
      return save_failed(path, chanfile_messages::old_contents_lost);
  }
  return 0;
}
