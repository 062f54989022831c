#include "platform/terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <span>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "platform/keydecode.h"
#include "platform/keys.h"
#include "platform/mouse.h"
#include "platform/paste.h"
#include "platform/signals.h"

// ---- Screen writer ----

namespace {

// BIOS colour numbers (blue is 1, red 4) in ANSI order (red is 1, blue 4).
constexpr int ansi_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// UTF-8 glyphs of the 256 code page 437 characters, made once.
const std::string& glyph(uint8_t ch) {
  static const struct table {
    std::string g[256];
    table() {
      for (int i = 0; i < 256; ++i) g[i] = cp437_utf8(uint8_t(i));
    }
  } t;
  return t.g[ch];
}

void append_number(std::string& out, int n) {
  char b[12];
  int len = 0;
  do {
    b[len++] = char('0' + n % 10);
    n /= 10;
  } while (n);
  while (len) out += b[--len];
}

bool same_cell(const screen_element& a, const screen_element& b) {
  return a.ch == b.ch && a.attr == b.attr;
}

}  // namespace

screen_writer::screen_writer(terminal_caps caps) : caps_(std::move(caps)) {}

void screen_writer::set_size(int rows, int cols) {
  rows_ = rows > 0 ? rows : design_rows;
  cols_ = cols > 0 ? cols : design_cols;
  invalidate();
}

void screen_writer::invalidate() {
  shown_valid_ = false;
  notice_shown_ = false;
  pen_valid_ = false;
  row_ = col_ = -1;
  cursor_visible_ = cursor_block_ = -1;
}

screen_writer::rendition screen_writer::rendition_of(uint8_t attr) const {
  rendition r;
  r.blink = attr & 0x80;
  if (caps_.mono) {
    // The monochrome adapter's reading of an attribute: a background is reverse video,
    // foreground 1 on black is underlined, the intensity bit is bold.
    r.reverse = attr & 0x70;
    r.underline = !r.reverse && (attr & 0x07) == 1;
    r.bold = attr & 0x08;
    return r;
  }
  r.fg = ansi_colour[attr & 7];
  if (attr & 8) {
    if (caps_.colors >= 16)
      r.fg += 8;
    else
      r.bold = true;
  }
  r.bg = ansi_colour[(attr >> 4) & 7];
  return r;
}

void screen_writer::move_to(int row, int col, std::string& out) {
  if (row == row_ && col == col_) return;
  if (row == row_ && col_ >= 0 && col > col_) {
    out += "\033[";
    if (col - col_ > 1) append_number(out, col - col_);
    out += 'C';
  } else {
    out += "\033[";
    append_number(out, row + 1);
    if (col > 0) {
      out += ';';
      append_number(out, col + 1);
    }
    out += 'H';
  }
  row_ = row;
  col_ = col;
}

void screen_writer::set_rendition(const rendition& r, std::string& out) {
  if (pen_valid_ && r == pen_) return;
  std::string p;
  auto param = [&p](int n) {
    if (!p.empty()) p += ';';
    append_number(p, n);
  };
  if (!pen_valid_ || caps_.mono) {
    // From a known start. A monochrome terminal may not know the "off" forms, so it always
    // starts over.
    param(0);
    if (r.bold) param(1);
    if (r.underline) param(4);
    if (r.blink) param(5);
    if (r.reverse) param(7);
    if (r.fg >= 0) param(r.fg < 8 ? 30 + r.fg : 90 + r.fg - 8);
    if (r.bg >= 0) param(40 + r.bg);
  } else {
    if (r.bold != pen_.bold) param(r.bold ? 1 : 22);
    if (r.blink != pen_.blink) param(r.blink ? 5 : 25);
    if (r.fg != pen_.fg) param(r.fg < 8 ? 30 + r.fg : 90 + r.fg - 8);
    if (r.bg != pen_.bg) param(40 + r.bg);
  }
  out += "\033[";
  out += p;
  out += 'm';
  pen_ = r;
  pen_valid_ = true;
}

void screen_writer::place_cursor(const cursor_state& cursor, std::string& out) {
  const int row = cursor.row - origin_row_, col = cursor.col - origin_col_;
  bool visible = !(cursor.shape & 0x2000) && cursor.row < shown_rows_ &&
                 cursor.col < shown_cols_ && row >= 0 && row < rows_ && col >= 0 && col < cols_;
  if (!visible) {
    if (cursor_visible_ != 0) out += caps_.hide;
    cursor_visible_ = 0;
    return;
  }
  move_to(row, col, out);
  // BIOS shape: start scan line high, end line low. A cursor starting in the upper half of
  // the cell is a block (0x0007, 0x000C), one in the lower half an underline (0x0607, 0x0B0C).
  int start = (cursor.shape >> 8) & 0x1F, end = cursor.shape & 0x1F;
  int block = start * 2 <= end ? 1 : 0;
  bool reshow = cursor_visible_ != 1;
  if (reshow) out += caps_.show;
  // Showing may reset the shape (xterm stops the blinking, tmux and the console go back to the
  // normal cursor), so the shape follows every show.
  if (reshow || block != cursor_block_) {
    if (!caps_.shape_block.empty())
      out += block ? caps_.shape_block : caps_.shape_underline;
    else if (block)
      out += caps_.very_visible;
    else if (!reshow)
      out += caps_.show;
  }
  cursor_visible_ = 1;
  cursor_block_ = block;
}

namespace {

// Breaks text into lines of at most width characters at its spaces; a word longer than a line
// is cut where the line ends.
std::vector<std::string> wrap_words(const std::string& text, int width) {
  std::vector<std::string> lines;
  std::string line;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(at, end - at);
    at = end + 1;
    while (int(word.size()) > width) {
      if (!line.empty()) lines.push_back(std::move(line)), line.clear();
      lines.push_back(word.substr(0, size_t(width)));
      word.erase(0, size_t(width));
    }
    if (word.empty()) continue;
    if (!line.empty() && int(line.size() + 1 + word.size()) > width)
      lines.push_back(std::move(line)), line.clear();
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

}  // namespace

std::vector<std::string> screen_writer::notice_lines() const {
  std::string is;
  append_number(is, cols_);
  is += " x ";
  append_number(is, rows_);
  // The full sentence where it fits, wrapped; shorter forms where it does not, so the size it
  // needs stays readable on any terminal.
  const std::string forms[] = {
      "The terminal must be at least 80 x 24 (it is " + is + ")",
      "Needs at least 80 x 24 (is " + is + ")",
      "Needs 80 x 24",
      "80x24",
  };
  std::vector<std::string> lines;
  for (const std::string& f : forms) {
    lines = wrap_words(f, cols_);
    if (int(lines.size()) <= rows_) break;
  }
  if (int(lines.size()) > rows_) lines.resize(size_t(rows_));
  return lines;
}

void screen_writer::show_notice(std::string& out) {
  out += "\033[0m\033[H\033[2J";
  int row = 0;
  for (const std::string& line : notice_lines()) {
    out += "\033[";
    append_number(out, ++row);
    out += "H";
    out += line;
  }
  out += caps_.hide;
  notice_shown_ = true;
  pen_valid_ = false;
  row_ = col_ = -1;
  cursor_visible_ = 0;
}

namespace {

// Where a terminal of `shown` cells starts on a screen of `size` cells, so that the focus
// (`from`, `length`; length 0 for none) is in view, as near the middle as the edges allow.
int view_origin(int shown, int size, int from, int length) {
  if (shown >= size || length <= 0) return 0;
  int origin = std::clamp(from + length / 2 - shown / 2, 0, size - shown);
  if (length <= shown) origin = std::clamp(origin, from + length - shown, from);
  return std::clamp(origin, 0, size - shown);
}

}  // namespace

void screen_writer::frame(const screen_element* cells, int rows, int cols,
                          const cursor_state& cursor, std::string& out,
                          const screen_focus& focus) {
  if (too_small()) {
    if (!notice_shown_) show_notice(out);
    shown_valid_ = false;
    return;
  }
  const int origin_row = view_origin(rows_, rows, focus.row, focus.height);
  const int origin_col = view_origin(cols_, cols, focus.col, focus.width);
  if (rows != shown_rows_ || cols != shown_cols_ || origin_row != origin_row_ ||
      origin_col != origin_col_)
    shown_valid_ = false;
  shown_rows_ = rows;
  shown_cols_ = cols;
  origin_row_ = origin_row;
  origin_col_ = origin_col;
  if (!shown_valid_) {
    out += "\033[0m\033[H\033[2J";  // the margin beyond the screen in the terminal's own colours
    pen_valid_ = false;
    row_ = col_ = -1;
  }
  const int view_rows = std::min(rows_, rows - origin_row);
  const int view_cols = std::min(cols_, cols - origin_col);
  // With auto-margins and no pending-wrap state the terminal's bottom-right cell would scroll.
  const bool corner_scrolls = caps_.wrap_scrolls && view_rows == rows_ && view_cols == cols_;
  for (int r = 0; r < view_rows; ++r) {
    const int row = r + origin_row;
    for (int c = 0; c < view_cols; ++c) {
      const int i = row * cols + c + origin_col;
      if (shown_valid_ && same_cell(cells[i], shown_[i])) continue;
      shown_[i] = cells[i];
      if (corner_scrolls && r == rows_ - 1 && c == cols_ - 1) {
        paint_corner(cells, row, c + origin_col, out);
        continue;
      }
      move_to(r, c, out);
      put_cell(cells[i], out);
    }
  }
  shown_valid_ = true;
  place_cursor(cursor, out);
}

void screen_writer::put_cell(const screen_element& cell, std::string& out) {
  set_rendition(rendition_of(cell.attr), out);
  // The monochrome adapter shows nothing for black on black.
  bool invisible = caps_.mono && (cell.attr & 0x77) == 0;
  out += invisible ? glyph(' ') : glyph(cell.ch);
  // Past the last column the terminal's cursor is in a state not worth predicting.
  if (++col_ >= cols_) row_ = col_ = -1;
}

// The bottom-right cell on a terminal that scrolls when it is written (the screen's cell at row,
// col): with the margins off for that one character; else written one cell to the left and
// pushed into place by inserting the cell before it, which is then written again
// (insert-character or insert mode). A terminal with none of these keeps that one cell as it was.
void screen_writer::paint_corner(const screen_element* cells, int row, int col,
                                 std::string& out) {
  const int last = rows_ - 1, corner = row * shown_cols_ + col;
  if (!caps_.no_margins.empty()) {
    move_to(last, cols_ - 1, out);
    out += caps_.no_margins;
    put_cell(cells[corner], out);
    out += caps_.margins;
  } else if (!caps_.insert_char.empty() || !caps_.insert_on.empty()) {
    move_to(last, cols_ - 2, out);
    put_cell(cells[corner], out);
    row_ = col_ = -1;  // CUP back: a relative move from the last column is not safe everywhere
    move_to(last, cols_ - 2, out);
    if (!caps_.insert_char.empty()) {
      out += caps_.insert_char;
      put_cell(cells[corner - 1], out);
    } else {
      out += caps_.insert_on;
      put_cell(cells[corner - 1], out);
      out += caps_.insert_off;
    }
  } else {
    return;
  }
  row_ = col_ = -1;
}

// ---- The terminal ----

namespace {

struct terminal_backend final : screen_backend {
  screen_writer writer;
  bool mono = false;
  std::string out;                  // the bytes of one present, sent in one write
  std::string input;                // bytes read from the terminal, not yet decoded
  uint64_t input_at_ms = 0;         // when input last grew: the escape delay runs from there
  std::deque<decoded_key> ready;    // decoded keys (and mouse events) not yet taken
  click_tracker clicks;             // tells double clicks from single ones as reports arrive
  paste_reader paste;               // a bracketed paste being read
  std::deque<std::string> pastes;   // the text of each keys::paste in ready, in order
  screen_element last[most_rows * most_cols] = {};  // the last frame, for repainting
  int last_rows = 0, last_cols = 0;                 // its size
  screen_focus last_focus;
  cursor_state last_cursor;
  int rows = design_rows, cols = design_cols;       // the terminal's size
  bool resize_due = false;                          // get_key owes the program a keys::resize

  void present(const screen_element* cells, const cursor_state& cursor) override;
  uint16_t get_key() override;
  uint16_t poll_key() override;
  bool monochrome() const override { return mono; }
  std::string take_paste() override;
  void discard_input() override;
  void device_size(int& r, int& c) const override {
    r = rows;
    c = cols;
  }

  void check_window();
  int input_timeout() const;
  void decode_input();
  void read_input(int timeout_ms);
};

terminal_backend backend;
std::atomic<bool> is_open{false};   // lock-free, so the signal handlers may test it
struct termios saved_termios;       // the terminal's modes before we came, restored on close
char leave_seq[512];                // the bytes that give the terminal back, ready for a handler
size_t leave_len = 0;
uint64_t bytes_written = 0;
const int in_fd = STDIN_FILENO, out_fd = STDOUT_FILENO;

uint64_t now_ms() {
  using namespace std::chrono;
  return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Writes all of data to the terminal. A terminal that is gone takes nothing more; its input
// ends too, and the key wait shuts the program down.
void send(const char* data, size_t len) {
  while (len) {
    ssize_t n = write(out_fd, data, len);
    if (n > 0) {
      data += n;
      len -= size_t(n);
      bytes_written += uint64_t(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{out_fd, POLLOUT, 0};
      poll(&p, 1, 100);
    } else {
      return;
    }
  }
}

void terminal_size(int& rows, int& cols) {
  winsize ws{};
  if (ioctl(out_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row && ws.ws_col) {
    rows = ws.ws_row;
    cols = ws.ws_col;
  } else {
    rows = design_rows;
    cols = design_cols;
  }
}

// After SIGWINCH: the last frame shown anew at the terminal's new size at once (a flood of them
// costs repaints and nothing else), and the program told by the next key read, which is where
// the screen may be laid out anew.
void terminal_backend::check_window() {
  if (!take_window_resized()) return;
  int r, c;
  terminal_size(r, c);
  if (r == rows && c == cols) return;
  rows = r;
  cols = c;
  resize_due = true;
  writer.set_size(rows, cols);
  if (last_rows == 0) return;
  out.clear();
  writer.frame(last, last_rows, last_cols, last_cursor, out, last_focus);
  send(out.data(), out.size());
}

void terminal_backend::present(const screen_element* cells, const cursor_state& cursor) {
  if (!is_open) return;
  run_pending_shutdown();
  check_window();
  std::memcpy(last, cells, sizeof(screen_element) * size_t(screen_rows * screen_cols));
  last_rows = screen_rows;
  last_cols = screen_cols;
  last_focus = video_focus;
  last_cursor = cursor;
  out.clear();
  writer.frame(last, last_rows, last_cols, cursor, out, last_focus);
  if (!out.empty()) send(out.data(), out.size());
}

// Turns the bytes read so far into keys and pastes, as far as they go.
void terminal_backend::decode_input() {
  for (;;) {
    uint64_t quiet = now_ms() - input_at_ms;
    if (paste.active) {
      size_t used = paste.feed(input, quiet < uint64_t(paste_silence_ms));
      input.erase(0, used);
      if (paste.active) return;
      ready.push_back({decode_status::key, keys::paste, 0});
      pastes.push_back(std::move(paste.text));
      paste.text.clear();
      continue;
    }
    if (input.empty()) return;
    decoded_key d = decode_key(input, quiet < uint64_t(escape_delay_ms));
    if (d.status == decode_status::need_more) return;
    if (d.status == decode_status::key) {
      if (d.code == keys::mouse) clicks.observe(d.mouse, now_ms());
      ready.push_back(d);
    }
    if (d.status == decode_status::paste_begin) paste.begin();
    input.erase(0, d.used);
  }
}

std::string terminal_backend::take_paste() {
  if (pastes.empty()) return {};
  std::string t = std::move(pastes.front());
  pastes.pop_front();
  return t;
}

// How long the key wait may sleep before the bytes it holds must be looked at again: at once
// when nothing waits on a delay, else until the escape delay or the paste's silence runs out.
int terminal_backend::input_timeout() const {
  if (!paste.active && input.empty()) return -1;
  uint64_t limit = paste.active ? uint64_t(paste_silence_ms) : uint64_t(escape_delay_ms);
  uint64_t waited = now_ms() - input_at_ms;
  return waited >= limit ? 0 : int(limit - waited);
}

// Waits up to timeout_ms (-1: for ever) for input or a signal and reads what came.
void terminal_backend::read_input(int timeout_ms) {
  pollfd p[2] = {{in_fd, POLLIN, 0}, {signal_wake_fd(), POLLIN, 0}};
  int n = poll(p, p[1].fd >= 0 ? 2 : 1, timeout_ms);
  if (n <= 0) return;  // timeout, or a signal: the caller looks again
  if (p[1].revents) drain_signal_wake_fd();
  if (!p[0].revents) return;
  char buf[256];
  ssize_t got = read(in_fd, buf, sizeof buf);
  if (got > 0) {
    input.append(buf, size_t(got));
    input_at_ms = now_ms();
  } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
    terminal_hung_up();  // the terminal is gone
  }
}

uint16_t terminal_backend::get_key() {
  for (;;) {
    if (!is_open) return 0x011B;
    run_pending_shutdown();
    // Held off until a radio command is over: no question may keep it waiting for a user.
    if (shutdown_waiting()) return 0x011B;
    check_window();
    decode_input();
    // Keys typed while only the too-small notice shows would act on a screen nobody sees.
    if (writer.too_small()) ready.clear(), pastes.clear();
    if (resize_due) {
      resize_due = false;
      return keys::resize;
    }
    if (!ready.empty()) {
      decoded_key k = ready.front();
      ready.pop_front();
      if (k.code == keys::mouse) {
        // The terminal's cell, as a cell of the screen: they differ while it shows a part.
        k.mouse.row += writer.origin_row();
        k.mouse.col += writer.origin_col();
        platform_set_mouse_event(k.mouse);
      }
      return k.code;
    }
    read_input(input_timeout());
  }
}

void terminal_backend::discard_input() {
  if (!is_open) return;
  // Everything the terminal has sent so far, to the end of a key sequence or a paste under way,
  // so that no half of one is read as keys afterwards; a paste that never ends stops at its
  // silence.
  const uint64_t until = now_ms() + uint64_t(paste_silence_ms);
  for (;;) {
    if (shutdown_waiting()) break;  // the input may be gone for good: nothing is left to read
    pollfd p{in_fd, POLLIN, 0};
    const bool waiting = poll(&p, 1, 0) > 0 && p.revents;
    if (!waiting && ((input.empty() && !paste.active) || now_ms() >= until)) break;
    read_input(waiting ? 0 : input_timeout());
    decode_input();
  }
  ready.clear();
  pastes.clear();
  clicks = click_tracker{};  // a click after this one starts afresh, never a double click
}

uint16_t terminal_backend::poll_key() {
  if (!is_open) return 0;
  run_pending_shutdown();
  if (shutdown_waiting()) return 0x011B;
  check_window();
  read_input(0);
  decode_input();
  if (writer.too_small()) ready.clear(), pastes.clear();
  return ready.empty() ? 0 : ready.front().code;
}

// ---- Opening ----

// A terminfo string without its padding delays ("$<5>"), which only matter to real serial
// terminals and would otherwise be sent literally.
std::string strip_padding(const char* s) {
  std::string r;
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return r;
  for (const char* p = s; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* q = std::strchr(p, '>');
      if (q) {
        p = q;
        continue;
      }
    }
    r += *p;
  }
  return r;
}

void add_leave(const std::string& s) {
  if (leave_len + s.size() > sizeof leave_seq) return;
  std::memcpy(leave_seq + leave_len, s.data(), s.size());
  leave_len += s.size();
}

// A mode the program sets on the terminal at start and puts back on every way out. The table in
// describe_terminal lists them all: set in its order at start, undone in the reverse order.
struct terminal_mode {
  const char* what;
  std::string set;    // sent at start; empty: nothing to set
  std::string reset;  // sent on the way out
};

std::string enter_sequence(std::span<const terminal_mode> modes) {
  std::string s;
  for (const terminal_mode& m : modes) s += m.set;
  return s;
}

std::string leave_sequence(std::span<const terminal_mode> modes) {
  std::string s;
  for (size_t i = modes.size(); i-- > 0;) s += modes[i].reset;
  return s;
}

// What terminfo tells about the terminal, copied out before the entry is freed.
struct terminal_description {
  terminal_caps caps;
  std::string enter;  // alternate screen and keypad transmit on
  std::string leave;  // all of it undone
  bool mouse = false; // mouse reports are asked for: wanted, and the terminal can report them
};

// ---- Mouse reports ----

bool mouse_wanted = true;        // --no-mouse clears it
bool mouse_on = false;           // the open terminal was asked for reports

bool describe_terminal(const char* term, terminal_description& d, std::string& error);

}  // namespace

bool terminal_open(std::string& error) {
  if (is_open) return true;
  if (!isatty(in_fd)) {
    error = "standard input is not a terminal";
    return false;
  }
  if (!isatty(out_fd)) {
    error = "standard output is not a terminal";
    return false;
  }
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == 0) {
    error = "TERM is not set, so the terminal type is unknown";
    return false;
  }
  terminal_description d;
  if (!describe_terminal(term, d, error)) return false;
  const char* no_color = std::getenv("NO_COLOR");
  if (no_color && *no_color) d.caps.mono = true;

  struct termios raw;
  if (tcgetattr(in_fd, &saved_termios) != 0) {
    error = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
    return false;
  }
  raw = saved_termios;
  raw.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag = (raw.c_cflag & ~tcflag_t(CSIZE | PARENB)) | CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(in_fd, TCSANOW, &raw) != 0) {
    error = std::string("cannot set the terminal's modes: ") + std::strerror(errno);
    return false;
  }

  leave_len = 0;
  mouse_on = d.mouse;
  add_leave(d.leave);
  backend.writer = screen_writer(d.caps);
  backend.mono = d.caps.mono;
  backend.input.clear();
  backend.ready.clear();
  backend.pastes.clear();
  backend.paste = paste_reader{};
  terminal_size(backend.rows, backend.cols);
  backend.writer.set_size(backend.rows, backend.cols);
  backend.resize_due = false;
  backend.last_rows = backend.last_cols = 0;

  install_signal_handlers();
  take_window_resized();  // a change before now is in the size just read
  static bool at_exit = false;
  if (!at_exit) {
    std::atexit(terminal_close);
    at_exit = true;
  }
  is_open = true;
  send(d.enter.data(), d.enter.size());
  return true;
}

void terminal_close() {
  if (!is_open.exchange(false)) return;
  // Only write() and tcsetattr(): this runs inside signal handlers too.
  const char* p = leave_seq;
  size_t len = leave_len;
  while (len) {
    ssize_t n = write(out_fd, p, len);
    if (n > 0) {
      p += n;
      len -= size_t(n);
      bytes_written += uint64_t(n);
    } else if (!(n < 0 && errno == EINTR)) {
      break;
    }
  }
  tcsetattr(in_fd, TCSANOW, &saved_termios);
}

void set_terminal_mouse(bool wanted) { mouse_wanted = wanted; }

bool terminal_mouse_on() { return is_open && mouse_on; }

bool terminal_can_report_mouse(const char* term, bool has_kmous, bool has_xm) {
  std::string_view t = term ? term : "";
  // The Linux console lists kmous, but reports only in the old form, whose raw coordinate bytes
  // would arrive as typed characters; it knows nothing of the SGR form.
  if (t == "linux" || t.starts_with("linux-")) return false;
  if (has_kmous || has_xm) return true;
  // Entries that leave kmous out although the terminal reports the mouse.
  static constexpr std::string_view families[] = {"xterm", "tmux", "screen", "rxvt", "vte",
                                                  "gnome", "konsole", "alacritty", "kitty",
                                                  "foot", "wezterm", "st-", "putty"};
  for (std::string_view f : families)
    if (t.starts_with(f)) return true;
  return false;
}

screen_backend* terminal_screen() { return is_open ? &backend : nullptr; }

uint64_t terminal_bytes_written() { return bytes_written; }

// Last, so that the terminfo header's macros (it defines "lines", "columns", ...) stay out of
// the code above.
#include <curses.h>
#include <term.h>

namespace {

bool describe_terminal(const char* term, terminal_description& d, std::string& error) {
  int err = 0;
  TERMINAL* before = cur_term;
  if (setupterm(term, out_fd, &err) != OK) {
    error = err == -1 ? "the terminal database (terminfo) cannot be found"
                      : std::string("unknown terminal type \"") + term + "\" (TERM)";
    return false;
  }
  auto str = [](const char* cap) { return strip_padding(tigetstr(cap)); };
  bool usable = true;
  std::string cup = str("cup");
  // The writer speaks ANSI; a terminal that positions its cursor some other way cannot be used.
  if (tigetflag("hc") > 0 || cup.rfind("\033[", 0) != 0) {
    error = std::string("the terminal type \"") + term + "\" cannot address its cursor the ANSI way";
    usable = false;
  }
  if (usable) {
    terminal_caps& c = d.caps;
    c.colors = tigetnum("colors");
    c.mono = c.colors < 8;
    c.wrap_scrolls = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
    c.hide = str("civis");
    c.show = str("cnorm");
    if (c.show.empty()) c.show = "\033[?25h";
    c.very_visible = str("cvvis");
    const char* ss = tigetstr("Ss");
    if (ss && ss != reinterpret_cast<char*>(-1)) {
      // Blinking forms, as the hardware cursor blinks: 1 block, 3 underline.
      c.shape_block = strip_padding(tiparm(ss, 1));
      c.shape_underline = strip_padding(tiparm(ss, 3));
    }
    c.no_margins = str("rmam");
    c.margins = str("smam");
    if (c.no_margins.empty() || c.margins.empty()) c.no_margins.clear(), c.margins.clear();
    c.insert_char = str("ich1");
    if (c.insert_char.empty()) {
      const char* ich = tigetstr("ich");
      if (ich && ich != reinterpret_cast<char*>(-1)) c.insert_char = strip_padding(tiparm(ich, 1));
    }
    if (c.insert_char.empty() && !str("smir").empty() && !str("rmir").empty()) {
      c.insert_on = str("smir");
      c.insert_off = str("rmir");
    }
    // Shift with the cursor block, Ctrl-Del, Alt-Up and Alt-Down as the description spells
    // them, for a terminal that sends them unlike the decoder's tables.
    const std::pair<const char*, uint16_t> editing_keys[] = {
        {"kUP", keys::shift_up},    {"kri", keys::shift_up},    {"kDN", keys::shift_down},
        {"kind", keys::shift_down}, {"kHOM", keys::shift_home}, {"kEND", keys::shift_end},
        {"kPRV", keys::shift_pgup}, {"kNXT", keys::shift_pgdn}, {"kDC5", keys::ctrl_del},
        {"kUP3", keys::alt_up},     {"kDN3", keys::alt_down}};
    for (const auto& [cap, code] : editing_keys) add_described_key(str(cap), code);
    std::string rmcup = str("rmcup");
    // Without an alternate screen at least leave a clean one.
    if (rmcup.empty()) rmcup = "\033[H\033[2J";
    const char* xm = tigetstr("XM");
    d.mouse = mouse_wanted &&
              terminal_can_report_mouse(term, !str("kmous").empty(),
                                        xm && xm != reinterpret_cast<char*>(-1) && *xm);
    const terminal_mode modes[] = {
        {"alternate screen", str("smcup"), rmcup},
        {"keypad transmit, so keypad Enter is told from Enter", str("smkx"), str("rmkx")},
        // xterm sends Alt-letter as one 8-bit character unless told to send Esc first; its own
        // setting is saved and put back (XTSAVE / XTRESTORE).
        {"Alt sends Esc", "\033[?1036s\033[?1036h", "\033[?1036r"},
        {"bracketed paste", "\033[?2004h", "\033[?2004l"},
        {"cursor shape", "", str("Se")},
        {"cursor shown, plain attributes", "", "\033[0m" + c.show},
        // Normal tracking (1000: presses, releases, the wheel) with the moves made while a
        // button is held (1002, so a menu's highlight follows a drag), in the SGR form (1006),
        // which has no limit on coordinates and says which button was released. Last, so it
        // goes off first.
        {"mouse reports", d.mouse ? "\033[?1000h\033[?1002h\033[?1006h" : "",
         d.mouse ? "\033[?1006l\033[?1002l\033[?1000l" : ""},
    };
    d.enter = enter_sequence(modes);
    d.leave = leave_sequence(modes);
  }
  del_curterm(cur_term);
  set_curterm(before);
  return usable;
}

}  // namespace
