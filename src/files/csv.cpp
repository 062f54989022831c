// CSV channel lists: the record reader (RFC 4180 quoting), the mapping of one line onto a channel
// row with the reasons a line is left out or changed, and the writer.
#include "files/csv.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/channel.h"
#include "model/frequency.h"
#include "platform/message.h"

// What refuses a CSV list, and why a file is neither kind (after the channel file's own refusal).
namespace csv_messages {
constexpr const char* unclosed_quote = "CSV File Has An Unclosed Quote; Line %s";
constexpr const char* no_location = "CSV File Has No Location Column";
constexpr const char* no_frequency = "CSV File Has No Frequency Column";
constexpr const char* utf16 = "Not a CSV List Either: It Is UTF-16 Text; Save It as UTF-8";
constexpr const char* binary = "Not a CSV List Either: It Holds Binary Data, Not Text";
constexpr const char* other_separator =
    "Not a CSV List Either: sep=%s but the Header Is Split by %s";
constexpr const char* header_further_down =
    "Not a CSV List Either: Its Header Is on Line %s, Not the First";
constexpr const char* no_header =
    "Not a CSV List Either: No Location or Frequency Column in Its First Line";
}  // namespace csv_messages

namespace {

// ---- records ---------------------------------------------------------------------------------

struct record {
  std::vector<std::string> fields;  // reused from line to line; only the first `count` count
  size_t count = 0;
  int line = 0;  // line of the file the record starts on, from 1
};

// Where the records of a list start and what separates their fields.
struct list_layout {
  std::string_view text;  // from the header line on (a byte-order mark and a sep= line skipped)
  char separator = ',';
  int line = 1;           // the line of the file `text` starts on
};

// Splits the text into records. Fields may be quoted, with "" for a quote; a quoted field may hold
// separators and line ends. A record ends at LF, CR LF or a lone CR (each is one line end);
// empty lines are skipped.
class record_reader {
 public:
  explicit record_reader(const list_layout& layout)
      : text_(layout.text), line_(layout.line), separator_(layout.separator),
        plain_end_{separator_, '\r', '\n'} {}

  // The next record, or false at the end of the text.
  bool next(record& r) {
    while (pos_ < text_.size() && line_end()) {}  // empty lines
    if (pos_ >= text_.size()) return false;

    r.line = line_;
    r.count = 0;
    std::string* f = &new_field(r);
    bool field_start = true;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (field_start && c == '"') {
        ++pos_;
        read_quoted(*f);
        field_start = false;
        continue;
      }
      field_start = false;
      if (c == separator_) {
        ++pos_;
        f = &new_field(r);
        field_start = true;
      } else if (line_end()) {
        break;
      } else {
        // A run of plain characters up to the next separator or line end.
        size_t end = text_.find_first_of(std::string_view(plain_end_, sizeof plain_end_), pos_ + 1);
        if (end == std::string_view::npos) end = text_.size();
        f->append(text_.substr(pos_, end - pos_));
        pos_ = end;
      }
    }
    return true;
  }

  // True once a quoted field ran to the end of the text without its closing quote.
  bool unclosed() const { return unclosed_; }

 private:
  static std::string& new_field(record& r) {
    if (r.count == r.fields.size()) r.fields.emplace_back();
    std::string& f = r.fields[r.count++];
    f.clear();
    return f;
  }

  // Passes one line end (LF, CR LF or CR) at pos_, counting it; false when there is none.
  bool line_end() {
    if (text_[pos_] == '\n') {
      ++pos_;
    } else if (text_[pos_] == '\r') {
      pos_ += text_.substr(pos_, 2) == "\r\n" ? 2 : 1;
    } else {
      return false;
    }
    ++line_;
    return true;
  }

  // Pre: the opening quote has just been read. Text after the closing quote, up to the next
  // separator or line end, is kept as it is.
  void read_quoted(std::string& f) {
    for (;;) {
      const size_t quote = text_.find('"', pos_);
      const size_t end = quote == std::string_view::npos ? text_.size() : quote;
      const std::string_view part = text_.substr(pos_, end - pos_);
      // The line ends inside are kept as written and counted as the file's lines.
      for (size_t i = 0; i < part.size(); ++i)
        line_ += part[i] == '\n' || (part[i] == '\r' && (i + 1 == part.size() || part[i + 1] != '\n'));
      f.append(part);
      if (quote == std::string_view::npos) {
        pos_ = text_.size();
        unclosed_ = true;
        return;
      }
      pos_ = quote + 1;
      if (pos_ < text_.size() && text_[pos_] == '"') {
        f.push_back('"');
        ++pos_;
        continue;
      }
      return;
    }
  }

  std::string_view text_;
  size_t pos_ = 0;
  int line_;
  char separator_;
  const char plain_end_[3];  // what ends a run of plain characters
  bool unclosed_ = false;
};

// ---- columns ---------------------------------------------------------------------------------

enum column {
  location, name, frequency, duplex, offset, tone, rtone_freq, ctone_freq, dtcs_code,
  dtcs_polarity, rx_dtcs_code, cross_mode, mode, tstep, skip, power, comment, urcall, rpt1call,
  rpt2call, dvcode, column_count
};

// In the order the writer writes them.
constexpr std::array<const char*, column_count> column_names = {
    "Location", "Name",     "Frequency", "Duplex",     "Offset",   "Tone",
    "rToneFreq", "cToneFreq", "DtcsCode", "DtcsPolarity", "RxDtcsCode", "CrossMode",
    "Mode",     "TStep",    "Skip",      "Power",      "Comment",  "URCALL",
    "RPT1CALL", "RPT2CALL", "DVCODE"};

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool same_word(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Where each known column is in the header; -1 for a column the file does not have. The first
// of two columns with the same name counts.
using column_map = std::array<int, column_count>;

column_map map_columns(const record& header) {
  column_map at;
  at.fill(-1);
  for (size_t i = 0; i < header.count; ++i)
    for (int c = 0; c < column_count; ++c)
      if (at[c] < 0 && same_word(trimmed(header.fields[i]), column_names[c])) at[c] = int(i);
  return at;
}

int known_columns(const column_map& at) {
  int n = 0;
  for (int i : at) n += i >= 0;
  return n;
}

// The separators a header line is tried with, in the order a tie is given to.
constexpr char separators[] = {',', ';', '\t'};

// Spreadsheets in locales with a decimal comma separate the fields with semicolons, some write
// tabs, and Excel may put "sep=;" (any one character) before the header to say which. Without
// such a line the separator is the one that makes the most columns of the header known.
list_layout find_layout(std::string_view bytes) {
  list_layout layout;
  layout.text = bytes;
  if (layout.text.starts_with("\xEF\xBB\xBF")) layout.text.remove_prefix(3);
  const std::string_view t = layout.text;
  if (t.size() >= 5 && same_word(t.substr(0, 4), "sep=") && t[4] != '"' && t[4] != '\r' &&
      t[4] != '\n' && (t.size() == 5 || t[5] == '\r' || t[5] == '\n')) {
    layout.separator = t[4];
    size_t skip = 5;
    if (t.substr(skip, 2) == "\r\n") skip += 2;
    else if (skip < t.size()) ++skip;
    layout.text.remove_prefix(skip);
    layout.line = 2;
    return layout;
  }
  int best = 0;
  for (char separator : separators) {
    list_layout tried = layout;
    tried.separator = separator;
    record_reader reader(tried);
    record header;
    if (!reader.next(header)) break;
    const int known = known_columns(map_columns(header));
    if (known > best) {
      best = known;
      layout.separator = separator;
    }
  }
  return layout;
}

// ---- numbers ---------------------------------------------------------------------------------

// A decimal number of MHz, held in Hz.
struct decimal {
  bool ok = false;        // the text is a number
  bool negative = false;
  bool whole_hz = true;   // no non-zero digit past the sixth decimal
  bool huge = false;      // more than six integer digits; hz is then meaningless
  uint64_t hz = 0;
};

// `decimal_comma`: a comma is the decimal point as well (a list not separated by commas).
decimal parse_mhz(std::string_view text, bool decimal_comma = false) {
  decimal d;
  text = trimmed(text);
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    d.negative = text.front() == '-';
    text.remove_prefix(1);
  }
  size_t i = 0;
  int integer_digits = 0;
  uint64_t mhz = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (mhz == 0 && text[i] == '0') continue;  // leading zeros do not count
    if (++integer_digits > 6) {
      d.huge = true;
      continue;
    }
    mhz = mhz * 10 + uint64_t(text[i] - '0');
  }
  const size_t integer_end = i;
  uint64_t micro = 0;
  int decimals = 0;
  if (i < text.size() && (text[i] == '.' || (decimal_comma && text[i] == ','))) {
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++decimals) {
      if (decimals < 6)
        micro = micro * 10 + uint64_t(text[i] - '0');
      else if (text[i] != '0')
        d.whole_hz = false;
    }
  }
  for (int k = decimals; k < 6; ++k) micro *= 10;
  // Something must be there, digits on at least one side of the point, and nothing after.
  d.ok = i == text.size() && (integer_end > 0 || decimals > 0);
  d.hz = mhz * 1000000 + micro;
  return d;
}

// Whole numbers of 100 Hz as the frequency rules hold them: MHz and the four decimals.
struct mhz_khz {
  unsigned mhz, khz;
};
mhz_khz split_100hz(uint64_t units) { return {unsigned(units / 10000), unsigned(units % 10000)}; }

std::string format_mhz(uint64_t hz) {
  char text[40];
  if (hz % 100 == 0)
    std::snprintf(text, sizeof text, "%llu.%04llu", (unsigned long long)(hz / 1000000),
                  (unsigned long long)(hz % 1000000 / 100));
  else
    std::snprintf(text, sizeof text, "%llu.%06llu", (unsigned long long)(hz / 1000000),
                  (unsigned long long)(hz % 1000000));
  return text;
}

// A field's text as a report line may show it: printable ASCII only, and not too long.
std::string shown(std::string_view text) {
  constexpr size_t longest = 24;
  std::string s;
  for (size_t i = 0; i < text.size() && i < longest; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    s.push_back(c >= 0x20 && c < 0x7F ? char(c) : '?');
  }
  if (text.size() > longest) s += "...";
  return s;
}

constexpr const char* range_text = "130.0000-173.9950";

// Why a frequency in Hz is not one the radio can hold, or "" when it is.
std::string frequency_fault(uint64_t hz) {
  const std::string mhz = format_mhz(hz);
  if (hz < 130000000 || hz >= 174000000) return mhz + " MHz is outside " + range_text;
  const mhz_khz f = split_100hz(hz / 100);
  if (hz % 100 != 0 || !is_valid_frequency(f.mhz, f.khz))
    return mhz + " MHz is not on the 5/12.5 kHz raster";
  return "";
}

// The tone list entry for a frequency in Hz as the layout writes it ("88.5"), 1-38, or 0.
int tone_index(std::string_view text, bool decimal_comma) {
  const decimal d = parse_mhz(text, decimal_comma);  // the same digits, read as a number of Hz
  if (!d.ok || d.negative || d.huge || !d.whole_hz || d.hz % 100000 != 0) return 0;
  const unsigned tenths = unsigned(d.hz / 100000);
  for (int i = 0; i < tone_count; ++i) {
    unsigned t = 0;
    for (const char* p = tone_list[i]; *p; ++p)
      if (*p >= '0' && *p <= '9') t = t * 10 + unsigned(*p - '0');
    if (t == tenths) return i + 1;
  }
  return 0;
}

// The tone list entry as the layout writes it: " 88.5" -> "88.5".
std::string_view tone_text(int tone_select) {
  return trimmed(tone_list[tone_select - 1]);
}

// ---- one line --------------------------------------------------------------------------------

struct line_result {
  bool imported = false;
  int number = -1;           // the channel, when the Location was usable
  char row[channel_row_size];
  std::string note;          // what the report says about the line, or ""
};

class line_mapper {
 public:
  line_mapper(const column_map& at, bool decimal_comma) : at_(at), comma_(decimal_comma) {}

  line_result map(const record& r) {
    line_result out;
    r_ = &r;
    const std::string_view where = trimmed(field(location));
    const decimal loc = parse_mhz(where, comma_);
    const std::string line_prefix = "Line " + std::to_string(r.line) + ": ";
    if (where.empty()) return refused(out, line_prefix + "no Location, not imported");
    if (!loc.ok || loc.hz % 1000000 != 0 || where.find_first_of(".,") != std::string_view::npos)
      return refused(out, line_prefix + "Location \"" + shown(where) + "\" is not a number, not imported");
    const std::string prefix = "Location " + shown(where) + ": ";
    if (loc.negative || loc.huge || loc.hz / 1000000 >= uint64_t(channel_count))
      return refused(out, prefix + "outside 0-199, not imported");
    out.number = int(loc.hz / 1000000);
    const std::string lead = "Location " + std::to_string(out.number) + ": ";

    // Fields past the header's columns mean the line does not line up with it (a comma in an
    // unquoted name, say); empty ones are only a trailing comma.
    for (size_t i = header_count_; i < r.count; ++i)
      if (!trimmed(r.fields[i]).empty()) return refused(out, lead + "more fields than the header, not imported");

    const std::string_view m = trimmed(field(mode));
    if (!m.empty() && !same_word(m, "FM") && !same_word(m, "NFM"))
      return refused(out, lead + "mode " + shown(m) + " not supported, not imported");

    // Receive frequency.
    const std::string_view f = trimmed(field(frequency));
    if (f.empty()) return refused(out, lead + "no frequency, not imported");
    const decimal rx = parse_mhz(f, comma_);
    if (!rx.ok)
      return refused(out, lead + "frequency \"" + shown(f) + "\" is not a number, not imported");
    if (rx.huge || rx.negative)
      return refused(out, lead + shown(f) + " MHz is outside " + range_text + ", not imported");
    if (!rx.whole_hz)
      return refused(out, lead + shown(f) + " MHz is not on the 5/12.5 kHz raster, not imported");
    if (std::string fault = frequency_fault(rx.hz); !fault.empty())
      return refused(out, lead + fault + ", not imported");
    const mhz_khz receive = split_100hz(rx.hz / 100);

    // Offset, from Duplex and Offset.
    char sign = ' ';
    uint64_t offset_units = 0;  // 100 Hz
    const std::string_view dx = trimmed(field(duplex));
    const std::string_view o = trimmed(field(offset));
    if (same_word(dx, "off")) return refused(out, lead + "transmit inhibited, not imported");
    if (dx == "+" || dx == "-") {
      const decimal od = o.empty() ? parse_mhz("0") : parse_mhz(o, comma_);
      if (!od.ok)
        return refused(out, lead + "offset \"" + shown(o) + "\" is not a number, not imported");
      // A signed offset is its size in the Duplex's direction; a sign against it is a
      // contradiction the list must settle.
      const char offset_sign = !o.empty() && (o.front() == '-' || o.front() == '+') ? o.front() : 0;
      if (offset_sign && offset_sign != dx[0] && od.hz != 0)
        return refused(out, lead + "offset " + shown(o) + " against duplex " + std::string(dx) +
                                ", not imported");
      if (od.huge || od.hz >= 16000000)
        return refused(out, lead + "offset " + shown(o) + " MHz is above 15.9999, not imported");
      if (!od.whole_hz || od.hz % 100 != 0)
        return refused(out, lead + "offset " + shown(o) + " MHz is not a whole number of 100 Hz, not imported");
      offset_units = od.hz / 100;
      if (offset_units != 0) sign = dx[0];
    } else if (same_word(dx, "split")) {
      if (o.empty()) return refused(out, lead + "split without a transmit frequency, not imported");
      const decimal tx = parse_mhz(o, comma_);
      if (!tx.ok || tx.negative)
        return refused(out, lead + "transmit frequency \"" + shown(o) + "\" is not a number, not imported");
      if (tx.huge) return refused(out, lead + "transmit " + shown(o) + " MHz is outside " + range_text + ", not imported");
      if (!tx.whole_hz || tx.hz % 100 != 0)
        return refused(out, lead + "transmit " + shown(o) + " MHz is not on the 5/12.5 kHz raster, not imported");
      const uint64_t a = rx.hz / 100, b = tx.hz / 100;
      const uint64_t apart = a > b ? a - b : b - a;
      if (apart > 159999)
        return refused(out, lead + "split " + format_mhz(rx.hz) + "/" + format_mhz(tx.hz) +
                                " MHz is more than 15.9999 MHz apart, not imported");
      offset_units = apart;
      if (apart != 0) sign = b > a ? '+' : '-';
    } else if (!dx.empty()) {
      return refused(out, lead + "duplex \"" + shown(dx) + "\" not supported, not imported");
    }
    const mhz_khz off = split_100hz(offset_units);
    if (!validate_both(receive.mhz, receive.khz, sign, off.mhz, off.khz)) {
      const uint64_t t = sign == '-' ? rx.hz - offset_units * 100 : rx.hz + offset_units * 100;
      return refused(out, lead + "transmit " + frequency_fault(t) + ", not imported");
    }

    // CTCSS.
    int ctcss_select = 1, tone_select = 1;
    const std::string_view t = trimmed(field(tone));
    std::string dropped;  // what the report says of the tone setting left out
    if (t.empty()) {
    } else if (same_word(t, "Tone") || same_word(t, "TSQL")) {
      const bool encode_only = same_word(t, "Tone");
      // A list with one of the two tone columns holds the tone for both modes in it.
      const column own = encode_only ? rtone_freq : ctone_freq;
      const column other = encode_only ? ctone_freq : rtone_freq;
      const std::string_view hz = trimmed(field(at_[own] >= 0 ? own : other));
      if (int i = tone_index(hz, comma_)) {
        ctcss_select = encode_only ? 2 : 3;
        tone_select = i;
      } else {
        dropped = hz.empty() ? std::string(encode_only ? "Tone" : "TSQL") + " without a tone frequency"
                             : "tone " + shown(hz) + " not supported";
      }
    } else if (same_word(t, "DTCS") || same_word(t, "DTCS-R")) {
      dropped = with_value(shown(t), field(dtcs_code)) + " not supported";
    } else if (same_word(t, "TSQL-R")) {
      dropped = with_value("TSQL-R", field(ctone_freq)) + " not supported";
    } else if (same_word(t, "Cross")) {
      dropped = with_value("Cross", field(cross_mode)) + " not supported";
    } else {
      dropped = "tone mode \"" + shown(t) + "\" not supported";
    }
    if (!dropped.empty()) out.note = lead + dropped + ", imported without tone";

    char rx_text[frequency_text_size], offset_text[frequency_text_size];
    std::snprintf(rx_text, sizeof rx_text, "%03u.%04u", receive.mhz, receive.khz);
    std::snprintf(offset_text, sizeof offset_text, "%c%02u.%04u", sign, off.mhz, off.khz);
    // Every valid frequency, and every difference of two, ends in 00, 25, 50 or 75.
    merge_channel(out.row, out.number, rx_text, int(receive.khz % 100 / 25) + 1, offset_text,
                  int(off.khz % 100 / 25) + 1, ctcss_select, tone_select);
    out.imported = true;
    return out;
  }

  void set_header_count(size_t n) { header_count_ = n; }

  // True when the line carries text the table cannot keep: a name or a comment.
  bool has_free_text(const record& r) {
    r_ = &r;
    return !trimmed(field(name)).empty() || !trimmed(field(comment)).empty();
  }

 private:
  std::string_view field(column c) const {
    const int i = at_[c];
    return i >= 0 && size_t(i) < r_->count ? std::string_view(r_->fields[size_t(i)]) : std::string_view();
  }

  // "Cross DTCS->Tone", or "Cross" alone when its column is empty or missing.
  static std::string with_value(const std::string& what, std::string_view value) {
    value = trimmed(value);
    return value.empty() ? what : what + " " + shown(value);
  }

  static line_result& refused(line_result& out, std::string note) {
    out.imported = false;
    out.note = std::move(note);
    return out;
  }

  const column_map& at_;
  const bool comma_;  // numbers may have a decimal comma
  size_t header_count_ = 0;
  const record* r_ = nullptr;  // the line being mapped
};

}  // namespace

bool is_csv_header(std::string_view bytes) {
  record_reader reader(find_layout(bytes));
  record header;
  if (!reader.next(header)) return false;
  const column_map at = map_columns(header);
  return at[location] >= 0 || at[frequency] >= 0;
}

namespace {
// A byte-order mark of UTF-16, or text whose every other byte is NUL (ASCII in UTF-16 without one).
bool is_utf16(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) return true;
  const size_t n = std::min<size_t>(bytes.size(), 64) & ~size_t(1);
  if (n < 4) return false;
  for (int zero_at : {0, 1}) {
    bool all = true;
    for (size_t i = 0; i < n && all; i += 2)
      all = bytes[i + size_t(zero_at)] == '\0' && bytes[i + 1 - size_t(zero_at)] != '\0';
    if (all) return true;
  }
  return false;
}
}  // namespace

std::string not_csv_reason(std::string_view bytes) {
  if (is_utf16(bytes)) return csv_messages::utf16;
  if (bytes.substr(0, 512).find('\0') != std::string_view::npos) return csv_messages::binary;
  const list_layout layout = find_layout(bytes);
  // A sep= line that names another separator than the header's.
  if (layout.line == 2) {
    for (char separator : separators) {
      list_layout tried = layout;
      tried.separator = separator;
      record_reader reader(tried);
      record header;
      if (separator != layout.separator && reader.next(header) &&
          known_columns(map_columns(header)) > 0) {
        const char* name = separator == '\t' ? "Tabs" : separator == ';' ? "Semicolons" : "Commas";
        return message_fill(csv_messages::other_separator,
                            {std::string(1, layout.separator), name});
      }
    }
  }
  // A header further down, under a title or notes: the lines above it must go.
  size_t at = 0;
  for (int line = 1; line < 10 && at < layout.text.size(); ++line) {
    const size_t end = layout.text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) break;
    at = end + (layout.text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    if (is_csv_header(layout.text.substr(at)))
      return message_fill(csv_messages::header_further_down, {std::to_string(layout.line + line)});
  }
  return csv_messages::no_header;
}

bool has_csv_extension(std::string_view name) {
  return name.size() >= 4 && same_word(name.substr(name.size() - 4), ".csv");
}

csv_import read_csv(std::string_view bytes) {
  csv_import result;
  const list_layout layout = find_layout(bytes);
  record_reader reader(layout);
  record r;
  const bool has_header = reader.next(r);
  const column_map at = has_header ? map_columns(r) : column_map{};
  if (reader.unclosed()) {
    result.error = message_fill(csv_messages::unclosed_quote, {std::to_string(r.line)});
    return result;
  }
  if (!has_header || at[location] < 0) {
    result.error = csv_messages::no_location;
    return result;
  }
  if (at[frequency] < 0) {
    result.error = csv_messages::no_frequency;
    return result;
  }

  line_mapper mapper(at, layout.separator != ',');
  mapper.set_header_count(r.count);
  result.rows.resize(channel_count);
  std::vector<bool> taken(channel_count, false);
  for (int i = 0; i < channel_count; ++i) {
    char blank[channel_row_size];
    make_blank_channel(blank, i);
    result.rows[size_t(i)] = blank;
  }
  bool free_text = false;
  int lines = 0;
  while (reader.next(r)) {
    ++lines;
    if (reader.unclosed()) {
      // Whatever follows the quote is one field; the lines it swallowed cannot be told apart.
      result = csv_import{};
      result.error = message_fill(csv_messages::unclosed_quote, {std::to_string(r.line)});
      return result;
    }
    line_result line = mapper.map(r);
    if (!line.note.empty()) result.report.push_back(std::move(line.note));
    if (!line.imported) continue;
    const size_t n = size_t(line.number);
    if (taken[n])
      result.report.push_back("Location " + std::to_string(line.number) +
                              ": listed again, this line replaces the earlier one");
    taken[n] = true;
    result.rows[n].assign(line.row, channel_row_length);
    ++result.imported;
    free_text = free_text || mapper.has_free_text(r);
  }
  // A header alone is a list, but one that empties the table: that is said, never silent.
  if (lines == 0) result.report.emplace_back("no channels in the list");
  if (free_text)
    result.report.push_back("Name, Comment and the other columns are not kept by the radio");
  return result;
}

std::string csv_text(const char* const* rows) {
  std::string out;
  out.reserve(200 + size_t(channel_count) * 110);
  for (int c = 0; c < column_count; ++c) {
    if (c) out += ',';
    out += column_names[size_t(c)];
  }
  out += "\r\n";
  for (int n = 0; n < channel_count; ++n) {
    const char* row = rows[n];
    if (is_blank_channel(row)) continue;
    char frequency[frequency_text_size] = "000.0000", offset[frequency_text_size] = " 00.0000";
    int frequency_select = 1, offset_select = 1, ctcss_select = 1, tone_select = 1;
    split_channel(row, frequency, frequency_select, offset, offset_select, ctcss_select,
                  tone_select);
    if (tone_select < 1 || tone_select > tone_count) tone_select = 8;
    const bool zero = std::strcmp(offset + 1, "00.0000") == 0;
    // A blank sign with a non-zero offset transmits above, as the frequency rules take it.
    const char* dx = offset[0] == '-' ? "-" : offset[0] == '+' || !zero ? "+" : "";
    const unsigned offset_mhz = unsigned((offset[1] - '0') * 10 + (offset[2] - '0'));
    const std::string_view neutral = "88.5";
    const std::string_view r_tone = ctcss_select == 2 ? tone_text(tone_select) : neutral;
    const std::string_view c_tone = ctcss_select == 3 ? tone_text(tone_select) : neutral;
    const char* tone_mode = ctcss_select == 2 ? "Tone" : ctcss_select == 3 ? "TSQL" : "";
    // The 5 kHz raster where the frequency is on it, else 12.5 kHz.
    const unsigned khz = unsigned(std::atoi(frequency + 4));
    const char* step = khz % 50 == 0 ? "5.00" : "12.50";

    char line[256];
    std::snprintf(line, sizeof line, "%d,,%.8s00,%s,%u.%.4s00,%s,%.*s,%.*s,023,NN,023,Tone->Tone,FM,%s,,,,,,,\r\n",
                  n, frequency, dx, offset_mhz, offset + 4, tone_mode, int(r_tone.size()),
                  r_tone.data(), int(c_tone.size()), c_tone.data(), step);
    out += line;
  }
  return out;
}
