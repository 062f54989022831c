// The terminal backend. The screen writer's output is replayed on a small terminal model and
// compared with the frames it was given; the backend itself runs in a child process on a pty,
// where its way in and every way out can be watched from the other side.
#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/keys.h"
#include "platform/mouse.h"
#include "platform/signals.h"
#include "platform/video.h"
#include "ui/tcua.h"
#include "ui/window.h"

namespace {

// ---- A terminal model ----

// Enough of an ANSI terminal to replay what the writer sends. Anything it does not understand is
// recorded in `unknown`, so the writer cannot slip a sequence past the tests.
struct model_terminal {
  struct cell {
    char32_t ch = ' ';
    int fg = -1, bg = -1;
    bool bold = false, blink = false, underline = false, reverse = false;
  };
  int rows, cols;
  bool xenl;                    // the pending-wrap state of xterm and the console
  std::vector<cell> grid;
  cell pen;
  int row = 0, col = 0;
  bool pending_wrap = false;
  bool cursor_visible = true;
  int decscusr = -1;            // last DECSCUSR parameter
  int console_cursor = -1;      // last Linux console cursor type (ESC [ ? n c)
  bool alternate = false;
  bool autowrap = true;         // DECAWM (CSI ? 7 h / l)
  bool insert = false;          // IRM (CSI 4 h / l)
  int scrolled = 0;
  int glyphs = 0;               // characters printed by the last feed
  std::string unknown;

  model_terminal(int r = design_rows, int c = design_cols, bool x = true)
      : rows(r), cols(c), xenl(x), grid(size_t(r * c)) {}

  cell& at(int r, int c) { return grid[size_t(r * cols + c)]; }

  void clear() {
    for (cell& c : grid) c = cell{};
  }

  void put(char32_t u) {
    ++glyphs;
    if (pending_wrap) {
      pending_wrap = false;
      col = 0;
      newline();
    }
    cell c = pen;
    c.ch = u;
    if (insert) insert_blanks(1);
    at(row, col) = c;
    if (col + 1 < cols) {
      ++col;
    } else if (!autowrap) {
      // The cursor stays on the last column; the next character overwrites it.
    } else if (xenl) {
      pending_wrap = true;
    } else {
      col = 0;
      newline();
    }
  }

  // ICH: the rest of the row moves right by n from the cursor; what passes the edge is lost.
  void insert_blanks(int n) {
    for (int c = cols - 1; c >= col; --c) at(row, c) = c - n >= col ? at(row, c - n) : cell{};
  }

  void newline() {
    if (row + 1 < rows) {
      ++row;
      return;
    }
    ++scrolled;
    grid.erase(grid.begin(), grid.begin() + cols);
    grid.resize(size_t(rows * cols));
  }

  void sgr(const std::vector<int>& ps) {
    if (ps.empty()) pen = cell{};
    for (int p : ps) {
      if (p == 0) pen = cell{};
      else if (p == 1) pen.bold = true;
      else if (p == 4) pen.underline = true;
      else if (p == 5) pen.blink = true;
      else if (p == 7) pen.reverse = true;
      else if (p == 22) pen.bold = false;
      else if (p == 24) pen.underline = false;
      else if (p == 25) pen.blink = false;
      else if (p == 27) pen.reverse = false;
      else if (p >= 30 && p <= 37) pen.fg = p - 30;
      else if (p >= 90 && p <= 97) pen.fg = p - 90 + 8;
      else if (p >= 40 && p <= 47) pen.bg = p - 40;
      else unknown += "SGR " + std::to_string(p) + "; ";
    }
  }

  void csi(const std::string& params, const std::string& inter, char final) {
    bool priv = !params.empty() && params[0] == '?';
    std::vector<int> ps;
    std::string body = priv ? params.substr(1) : params;
    size_t i = 0;
    while (i <= body.size() && !body.empty()) {
      size_t j = body.find(';', i);
      if (j == std::string::npos) j = body.size();
      ps.push_back(j > i ? std::stoi(body.substr(i, j - i)) : 0);
      i = j + 1;
      if (j == body.size()) break;
    }
    auto p = [&](size_t k, int def) { return k < ps.size() && ps[k] ? ps[k] : def; };
    pending_wrap = pending_wrap && (final == 'm');
    if (!inter.empty()) {
      if (inter == " " && final == 'q') decscusr = p(0, 0);
      else unknown += "CSI " + params + inter + final + "; ";
      return;
    }
    if (priv) {
      for (int v : ps) {
        if ((final == 'h' || final == 'l') && v == 25) cursor_visible = final == 'h';
        else if ((final == 'h' || final == 'l') && v == 1049) alternate = final == 'h';
        else if ((final == 'h' || final == 'l') && v == 7) autowrap = final == 'h';
        else if ((final == 'h' || final == 'l') && (v == 1 || v == 12)) {
        } else if (final == 'c') console_cursor = v;
        else unknown += "CSI ?" + std::to_string(v) + final + "; ";
      }
      return;
    }
    switch (final) {
      case 'H':
        row = std::min(p(0, 1), rows) - 1;
        col = std::min(p(1, 1), cols) - 1;
        break;
      case 'C':
        col = std::min(col + p(0, 1), cols - 1);
        break;
      case 'J':
        if (p(0, 0) == 2) clear();
        else unknown += "CSI J; ";
        break;
      case 'm':
        sgr(ps);
        break;
      case 'h':
      case 'l':
        if (p(0, 0) == 4) insert = final == 'h';
        // Otherwise tmux's cursor visibility modes (34); harmless here.
        break;
      case '@':
        insert_blanks(p(0, 1));
        break;
      default:
        unknown += std::string("CSI ") + params + final + "; ";
    }
  }

  void feed(const std::string& bytes) {
    glyphs = 0;
    for (size_t i = 0; i < bytes.size();) {
      unsigned char b = bytes[i];
      if (b == 0x1B) {
        if (i + 1 < bytes.size() && bytes[i + 1] == '[') {
          size_t j = i + 2;
          std::string params, inter;
          while (j < bytes.size() && bytes[j] >= 0x30 && bytes[j] <= 0x3F) params += bytes[j++];
          while (j < bytes.size() && bytes[j] >= 0x20 && bytes[j] <= 0x2F) inter += bytes[j++];
          if (j == bytes.size()) {
            unknown += "torn CSI; ";
            return;
          }
          csi(params, inter, bytes[j]);
          i = j + 1;
        } else if (i + 1 < bytes.size() && (bytes[i + 1] == '=' || bytes[i + 1] == '>')) {
          i += 2;  // keypad modes
        } else if (i + 2 < bytes.size() && bytes[i + 1] == '(') {
          i += 3;  // character set
        } else {
          unknown += "ESC; ";
          ++i;
        }
        continue;
      }
      if (b == 0x0F) {  // shift in
        ++i;
        continue;
      }
      if (b < 0x20) {
        unknown += "C0 " + std::to_string(b) + "; ";
        ++i;
        continue;
      }
      char32_t u;
      size_t n;
      if (b < 0x80) u = b, n = 1;
      else if (b < 0xE0) u = b & 0x1F, n = 2;
      else if (b < 0xF0) u = b & 0x0F, n = 3;
      else u = b & 0x07, n = 4;
      for (size_t k = 1; k < n && i + k < bytes.size(); ++k) u = u << 6 | (bytes[i + k] & 0x3F);
      put(u);
      i += n;
    }
  }
};

constexpr int bios_of_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The attribute byte a colour cell of the model shows, read back from its colours. Bold means
// bright only on a terminal with fewer than 16 colours; elsewhere it would thicken the letters.
int attribute_shown(const model_terminal::cell& c, bool bright_by_bold = false) {
  if (c.fg < 0 || c.bg < 0 || c.underline || c.reverse) return -1;
  if (c.bold && (!bright_by_bold || c.fg >= 8)) return -1;
  int fg = bios_of_ansi[c.fg & 7] | ((c.fg >= 8 || c.bold) ? 8 : 0);
  return fg | bios_of_ansi[c.bg] << 4 | (c.blink ? 0x80 : 0);
}

terminal_caps xterm_caps(int colors) {
  terminal_caps c;
  c.colors = colors;
  c.hide = "\033[?25l";
  c.show = "\033[?12l\033[?25h";
  c.very_visible = "\033[?12;25h";
  c.shape_block = "\033[1 q";
  c.shape_underline = "\033[3 q";
  return c;
}

terminal_caps console_caps() {
  terminal_caps c;
  c.colors = 8;
  c.hide = "\033[?25l\033[?1c";
  c.show = "\033[?25h\033[?0c";
  c.very_visible = "\033[?25h\033[?8c";
  return c;
}

struct frame_data {
  screen_element cells[design_rows * design_cols];
  cursor_state cursor;
};

void fill_busy(frame_data& f, uint32_t seed) {
  std::mt19937 rng(seed);
  for (screen_element& e : f.cells) e = {uint8_t(rng()), uint8_t(rng())};
}

// Checks that the model shows the frame, colour by colour and glyph by glyph.
void expect_shows(model_terminal& t, const frame_data& f, bool bright_by_bold) {
  ASSERT_EQ(t.unknown, "");
  ASSERT_EQ(t.scrolled, 0);
  int wrong = 0;
  for (int r = 0; r < design_rows; ++r) {
    for (int c = 0; c < design_cols; ++c) {
      const screen_element& e = f.cells[r * design_cols + c];
      const model_terminal::cell& got = t.at(r, c);
      if (got.ch != cp437_to_unicode(e.ch) || attribute_shown(got, bright_by_bold) != e.attr) {
        if (++wrong <= 5)
          ADD_FAILURE() << "cell " << r << "," << c << ": want ch " << int(e.ch) << " attr "
                        << int(e.attr) << ", shows U+" << std::hex << int(got.ch) << " attr "
                        << attribute_shown(got, bright_by_bold);
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

// ---- The screen writer ----

TEST(ScreenWriter, EveryFrameIsShownAndOnlyChangedCellsAreSent) {
  struct setup {
    const char* what;
    terminal_caps caps;
    bool xenl;
  };
  terminal_caps scrolls = xterm_caps(8);
  scrolls.wrap_scrolls = true;
  const setup setups[] = {
      {"256 colours", xterm_caps(256), true},
      {"8 colours, bright by bold", xterm_caps(8), true},
      {"Linux console", console_caps(), true},
      {"auto-margins without xenl", scrolls, false},
  };
  for (const setup& s : setups) {
    SCOPED_TRACE(s.what);
    screen_writer w(s.caps);
    model_terminal t(design_rows, design_cols, s.xenl);
    frame_data f;
    fill_busy(f, 1);
    if (s.caps.wrap_scrolls) f.cells[design_rows * design_cols - 1] = {' ', 0x07};
    // The model starts with the bottom-right cell the writer must leave alone.
    t.at(design_rows - 1, design_cols - 1).fg = 7;
    t.at(design_rows - 1, design_cols - 1).bg = 0;
    std::string out;
    w.frame(f.cells, f.cursor, out);
    t.feed(out);
    if (s.caps.wrap_scrolls) t.at(design_rows - 1, design_cols - 1) = {' ', 7, 0};
    bool by_bold = s.caps.colors < 16;
    expect_shows(t, f, by_bold);

    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
      int changes = int(rng() % 6);
      for (int k = 0; k < changes; ++k) {
        int i = int(rng() % (design_rows * design_cols - 1));
        f.cells[i] = {uint8_t(rng()), uint8_t(rng())};
      }
      f.cursor.row = int(rng() % design_rows);
      f.cursor.col = int(rng() % design_cols);
      out.clear();
      // The cells that really differ from what the model shows (a change may restore a cell).
      int changed = 0;
      for (int i = 0; i < design_rows * design_cols - 1; ++i) {
        const model_terminal::cell& got = t.grid[size_t(i)];
        if (got.ch != cp437_to_unicode(f.cells[i].ch) ||
            attribute_shown(got, by_bold) != f.cells[i].attr)
          ++changed;
      }
      w.frame(f.cells, f.cursor, out);
      t.feed(out);
      ASSERT_NO_FATAL_FAILURE(expect_shows(t, f, by_bold)) << "round " << round;
      EXPECT_EQ(t.glyphs, changed) << "round " << round;
      EXPECT_EQ(t.row, f.cursor.row);
      EXPECT_EQ(t.col, f.cursor.col);
    }
  }
}

// On a terminal that scrolls when its bottom-right cell is written, that cell is still painted by
// whatever the terminal offers, and the screen never scrolls. (A terminal offering none of these
// keeps that cell as it was: see the auto-margins case above.)
TEST(ScreenWriter, TheBottomRightCellIsPaintedWhereWritingItWouldScroll) {
  struct way {
    const char* what;
    void (*offer)(terminal_caps&);
  };
  const way ways[] = {
      {"margins switched off (vt100)",
       [](terminal_caps& c) { c.no_margins = "\033[?7l", c.margins = "\033[?7h"; }},
      {"insert one character (ansi)", [](terminal_caps& c) { c.insert_char = "\033[1@"; }},
      {"insert mode", [](terminal_caps& c) { c.insert_on = "\033[4h", c.insert_off = "\033[4l"; }},
  };
  const int corner = design_rows * design_cols - 1;
  for (const way& w : ways) {
    SCOPED_TRACE(w.what);
    terminal_caps caps = xterm_caps(8);
    caps.wrap_scrolls = true;
    w.offer(caps);
    screen_writer writer(caps);
    model_terminal t(design_rows, design_cols, false);
    frame_data f;
    fill_busy(f, 11);
    std::mt19937 rng(5);
    for (int round = 0; round < 100; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      // The corner, the cell before it and a few others change.
      for (int i : {corner, corner - 1, int(rng() % corner)})
        if (round == 0 || rng() % 2) f.cells[i] = {uint8_t(rng() % 200 + 32), uint8_t(rng())};
      std::string out;
      writer.frame(f.cells, f.cursor, out);
      t.feed(out);
      ASSERT_EQ(t.scrolled, 0);
      ASSERT_TRUE(t.autowrap);
      ASSERT_FALSE(t.insert);
      ASSERT_NO_FATAL_FAILURE(expect_shows(t, f, true));
    }
  }
}

// However small the terminal, the notice says what size it needs: the whole sentence wrapped at
// its spaces where there are rows enough, a shorter form where there are not.
TEST(ScreenWriter, TheTooSmallNoticeIsWrappedSoTheSizeStaysReadable) {
  struct size_case {
    int rows, cols;
    const char* says;  // the notice's words, lines joined by spaces
  };
  const size_case cases[] = {
      {24, 79, "The terminal must be at least 80 x 24 (it is 79 x 24)"},
      {23, 80, "The terminal must be at least 80 x 24 (it is 80 x 23)"},
      {10, 30, "The terminal must be at least 80 x 24 (it is 30 x 10)"},
      {4, 16, "The terminal must be at least 80 x 24 (it is 16 x 4)"},
      {3, 16, "Needs at least 80 x 24 (is 16 x 3)"},
      {2, 13, "Needs 80 x 24"},
      {1, 13, "Needs 80 x 24"},
      {1, 8, "80x24"},
      {1, 5, "80x24"},
      {1, 3, "80x"},
  };
  frame_data f;
  fill_busy(f, 2);
  for (const size_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cols) + " x " + std::to_string(c.rows));
    screen_writer w(xterm_caps(256));
    w.set_size(c.rows, c.cols);
    std::string out;
    w.frame(f.cells, f.cursor, out);
    model_terminal t(c.rows, c.cols);
    t.feed(out);
    ASSERT_EQ(t.unknown, "");
    EXPECT_EQ(t.scrolled, 0);
    std::string said;
    for (int r = 0; r < c.rows; ++r) {
      std::string line;
      for (int col = 0; col < c.cols; ++col) line += char(t.at(r, col).ch);
      while (!line.empty() && line.back() == ' ') line.pop_back();
      if (line.empty()) continue;
      if (!said.empty()) said += ' ';
      said += line;
    }
    EXPECT_EQ(said, c.says);
    for (const std::string& line : w.notice_lines()) EXPECT_LE(int(line.size()), c.cols);
  }
}

TEST(ScreenWriter, AnUnchangedFrameSendsNothingAndOneCellAFewDozenBytes) {
  screen_writer w(xterm_caps(256));
  frame_data f;
  fill_busy(f, 2);
  f.cursor = {3, 4, 0x0607};
  std::string out;
  w.frame(f.cells, f.cursor, out);
  out.clear();
  w.frame(f.cells, f.cursor, out);
  EXPECT_EQ(out, "");
  f.cells[12 * design_cols + 40] = {0xC4, uint8_t(f.cells[12 * design_cols + 40].attr ^ 0x11)};
  w.frame(f.cells, f.cursor, out);
  EXPECT_GT(out.size(), 0u);
  EXPECT_LE(out.size(), 40u) << out;
}

TEST(ScreenWriter, MonochromeDrawsTheAdaptersLooks) {
  struct mono_case {
    uint8_t attr;
    bool bold, underline, reverse, blink, blank;
  };
  const mono_case cases[] = {
      {0x07, false, false, false, false, false},  // normal
      {0x0F, true, false, false, false, false},   // bright
      {0x70, false, false, true, false, false},   // reverse
      {0x01, false, true, false, false, false},   // underline
      {0x09, true, true, false, false, false},    // bright underline
      {0x87, false, false, false, true, false},   // blinking
      {0x00, false, false, false, false, true},   // black on black shows nothing
  };
  terminal_caps caps = xterm_caps(256);
  caps.mono = true;
  screen_writer w(caps);
  model_terminal t;
  frame_data f;
  for (screen_element& e : f.cells) e = {'x', 0x07};
  for (size_t i = 0; i < std::size(cases); ++i) f.cells[i * 2] = {'A', cases[i].attr};
  std::string out;
  w.frame(f.cells, f.cursor, out);
  t.feed(out);
  ASSERT_EQ(t.unknown, "");
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(int(cases[i].attr));
    const model_terminal::cell& c = t.at(0, int(i * 2));
    EXPECT_EQ(c.ch, cases[i].blank ? U' ' : U'A');
    EXPECT_EQ(c.fg, -1);
    EXPECT_EQ(c.bg, -1);
    EXPECT_EQ(c.bold, cases[i].bold);
    EXPECT_EQ(c.underline, cases[i].underline);
    EXPECT_EQ(c.reverse, cases[i].reverse);
    EXPECT_EQ(c.blink, cases[i].blink);
  }
}

TEST(ScreenWriter, CursorIsMovedShapedAndHidden) {
  struct shape_case {
    unsigned shape;
    bool visible, block;
  };
  const shape_case cases[] = {
      {0x0607, true, false}, {0x0007, true, true}, {0x2000, false, false},
      {0x0B0C, true, false}, {0x000C, true, true}, {0x0607, true, false},
      {0x2000, false, false}, {0x000C, true, true},
  };
  for (bool decscusr : {true, false}) {
    SCOPED_TRACE(decscusr ? "DECSCUSR" : "Linux console");
    screen_writer w(decscusr ? xterm_caps(256) : console_caps());
    model_terminal t;
    frame_data f;
    for (screen_element& e : f.cells) e = {' ', 0x07};
    std::string out;
    int n = 0;
    for (const shape_case& c : cases) {
      SCOPED_TRACE(c.shape);
      f.cursor = {n % design_rows, (n * 7) % design_cols, c.shape};
      ++n;
      out.clear();
      w.frame(f.cells, f.cursor, out);
      t.feed(out);
      ASSERT_EQ(t.unknown, "");
      EXPECT_EQ(t.cursor_visible, c.visible);
      if (!c.visible) continue;
      EXPECT_EQ(t.row, f.cursor.row);
      EXPECT_EQ(t.col, f.cursor.col);
      if (decscusr)
        EXPECT_EQ(t.decscusr, c.block ? 1 : 3);
      else
        EXPECT_EQ(t.console_cursor, c.block ? 8 : 0);
    }
  }
}

TEST(ScreenWriter, ASmallTerminalShowsANoticeUntilEnlarged) {
  screen_writer w(xterm_caps(256));
  frame_data f;
  fill_busy(f, 3);
  std::string out;
  w.set_size(20, 60);
  w.frame(f.cells, f.cursor, out);
  model_terminal small(20, 60);
  small.feed(out);
  ASSERT_EQ(small.unknown, "");
  std::string row0;
  for (int c = 0; c < 60; ++c) row0 += char(small.at(0, c).ch);
  EXPECT_NE(row0.find("80 x 24"), std::string::npos) << row0;
  EXPECT_FALSE(small.cursor_visible);
  EXPECT_LE(small.glyphs, 60);
  EXPECT_TRUE(w.too_small());

  // Further frames while small leave the notice alone.
  f.cells[0] = {'Q', 0x1F};
  out.clear();
  w.frame(f.cells, f.cursor, out);
  EXPECT_EQ(out, "");

  // Enlarged past the screen: everything comes back, the margin in the terminal's colours.
  w.set_size(30, 100);
  EXPECT_FALSE(w.too_small());
  out.clear();
  w.frame(f.cells, f.cursor, out);
  model_terminal big(30, 100);
  for (auto& c : big.grid) c.ch = '#';
  big.feed(out);
  ASSERT_EQ(big.unknown, "");
  for (int r = 0; r < design_rows; ++r)
    for (int c = 0; c < design_cols; ++c) {
      const screen_element& e = f.cells[r * design_cols + c];
      ASSERT_EQ(big.at(r, c).ch, cp437_to_unicode(e.ch)) << r << "," << c;
      ASSERT_EQ(attribute_shown(big.at(r, c)), e.attr) << r << "," << c;
    }
  EXPECT_EQ(big.at(27, 90).ch, U' ');
  EXPECT_EQ(big.at(27, 90).bg, -1);
}

// ---- The backend on a pty ----

// A child process with a pty as its controlling terminal. The parent keeps the slave open too,
// so it can read the terminal's modes after the child is gone.
struct pty_child {
  int master = -1, slave = -1;
  int report_rd = -1;
  pid_t pid = -1;
  std::string output;  // what the child sent to its terminal
  std::string report;  // what the child said through the report pipe
  int status = 0;
  bool exited = false;
  // The terminal's modes before the child ran: read once it runs, they may already be its own.
  termios initial{};

  // body runs in the child with the report pipe's write end; env is set before it runs. Without
  // `controlling` the pty is not the child's controlling terminal: closing the master then ends
  // its input with no SIGHUP from the kernel, so only the input says the terminal is gone.
  pty_child(std::function<void(int)> body, std::vector<std::pair<const char*, const char*>> env,
            int rows = design_rows, int cols = design_cols, bool controlling = true) {
    winsize ws{};
    ws.ws_row = uint16_t(rows);
    ws.ws_col = uint16_t(cols);
    if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) {
      ADD_FAILURE() << "openpty: " << std::strerror(errno);
      return;
    }
    tcgetattr(slave, &initial);
    int p[2];
    if (pipe(p) != 0) std::abort();
    pid = fork();
    if (pid == 0) {
      close(master);
      close(p[0]);
      setsid();
      if (controlling) ioctl(slave, TIOCSCTTY, 0);
      dup2(slave, 0);
      dup2(slave, 1);
      if (slave > 2) close(slave);
      rlimit none{0, 0};
      setrlimit(RLIMIT_CORE, &none);  // the crash cases must not leave core files behind
      unsetenv("NO_COLOR");
      for (auto& [k, v] : env) {
        if (v)
          setenv(k, v, 1);
        else
          unsetenv(k);
      }
      try {
        body(p[1]);
      } catch (...) {
        _exit(99);
      }
      _exit(0);
    }
    close(p[1]);
    report_rd = p[0];
  }

  ~pty_child() {
    if (pid > 0 && !exited) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    for (int fd : {master, slave, report_rd})
      if (fd >= 0) close(fd);
  }

  // Reads whatever the child sends for up to ms milliseconds, or until done() holds.
  void pump(int ms, const std::function<bool()>& done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (!exited && waitpid(pid, &status, WNOHANG) == pid) exited = true;
      pollfd p[2] = {{master, POLLIN, 0}, {report_rd, POLLIN, 0}};
      int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                         until - std::chrono::steady_clock::now())
                         .count());
      if (left <= 0) return;
      poll(p, 2, std::min(left, 20));
      char buf[4096];
      if (master >= 0 && (p[0].revents & POLLIN)) {
        ssize_t n = read(master, buf, sizeof buf);
        if (n > 0) output.append(buf, size_t(n));
      }
      if (report_rd >= 0 && (p[1].revents & (POLLIN | POLLHUP))) {
        ssize_t n = read(report_rd, buf, sizeof buf);
        if (n > 0) report.append(buf, size_t(n));
        if (n == 0) {
          close(report_rd);
          report_rd = -1;
        }
      }
      if (exited && (p[0].revents & POLLIN) == 0 && (report_rd < 0 || !(p[1].revents & POLLIN)))
        return;
    }
  }

  bool wait_report(const std::string& text, int ms = 5000) {
    pump(ms, [&] { return report.find(text) != std::string::npos; });
    return report.find(text) != std::string::npos;
  }
  bool wait_output(const std::string& text, int ms = 5000) {
    pump(ms, [&] { return output.find(text) != std::string::npos; });
    return output.find(text) != std::string::npos;
  }
  void send(const std::string& bytes) { ASSERT_EQ(write(master, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  // Waits for the child to end; its wait status.
  int finish(int ms = 5000) {
    pump(ms, [&] { return exited; });
    // The child may have ended with output still in the pty: take all of it.
    for (char buf[4096];;) {
      pollfd p{master, POLLIN, 0};
      if (master < 0 || poll(&p, 1, 50) <= 0 || !(p.revents & POLLIN)) break;
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      output.append(buf, size_t(n));
    }
    return status;
  }
  termios modes() const {
    termios t{};
    tcgetattr(slave, &t);
    return t;
  }
};

void say(int fd, const std::string& s) {
  ssize_t n = write(fd, s.data(), s.size());
  (void)n;
}

std::string hex4(unsigned v) {
  char b[8];
  std::snprintf(b, sizeof b, "%04X", v);
  return b;
}

const char enter_alternate[] = "\033[?1049h";
const char leave_alternate[] = "\033[?1049l";

// The modes set at start beside the alternate screen, each put back after the last time it was
// set: xterm's Alt-sends-Esc (its own setting saved and restored) and bracketed paste.
void expect_modes_set_and_restored(const std::string& output) {
  struct mode {
    const char* set;
    const char* reset;
  };
  const mode modes[] = {{"\033[?1036s\033[?1036h", "\033[?1036r"}, {"\033[?2004h", "\033[?2004l"}};
  for (const mode& m : modes) {
    SCOPED_TRACE(m.set + 1);
    size_t set = output.rfind(m.set), reset = output.rfind(m.reset);
    ASSERT_NE(set, std::string::npos);
    ASSERT_NE(reset, std::string::npos);
    EXPECT_LT(set, reset);
    EXPECT_LT(reset, output.rfind(leave_alternate));
  }
}

TEST(TerminalBackend, OpenDrawChangeOneCellClose) {
  pty_child child(
      [](int rep) {
        std::string error;
        if (!terminal_open(error)) {
          say(rep, "open failed: " + error + "\n");
          return;
        }
        set_screen_backend(terminal_screen());
        for (int i = 0; i < design_rows * design_cols; ++i)
          video_buffer[i] = {uint8_t(0xB0 + i % 40), uint8_t(0x17 + i % 7)};
        video_cursor = {5, 10, 0x0607};
        uint64_t start = terminal_bytes_written();
        platform_present();
        uint64_t full = terminal_bytes_written() - start;
        video_buffer[7 * design_cols + 33] = {'Z', 0x4F};
        platform_present();
        uint64_t one = terminal_bytes_written() - start - full;
        terminal_close();
        terminal_close();  // a second close changes nothing
        say(rep, "full " + std::to_string(full) + " one " + std::to_string(one) + " total " +
                     std::to_string(terminal_bytes_written()) + "\n");
      },
      {{"TERM", "xterm-256color"}});
  const termios before = child.initial;
  ASSERT_EQ(WEXITSTATUS(child.finish()), 0) << child.report;
  unsigned long full = 0, one = 0, total = 0;
  ASSERT_EQ(std::sscanf(child.report.c_str(), "full %lu one %lu total %lu", &full, &one, &total), 3)
      << child.report;
  EXPECT_GT(full, 2000u);
  EXPECT_GT(one, 0u);
  EXPECT_LE(one, 40u);
  EXPECT_EQ(total, child.output.size());  // the counter counts what the terminal got

  size_t in = child.output.find(enter_alternate), out = child.output.rfind(leave_alternate);
  ASSERT_NE(in, std::string::npos);
  ASSERT_NE(out, std::string::npos);
  EXPECT_LT(in, out);
  EXPECT_EQ(child.output.find(enter_alternate, in + 1), std::string::npos);
  // Left once, and nothing drawn after it (xterm's rmcup also pops the window title).
  EXPECT_EQ(child.output.substr(out), "\033[?1049l\033[23;0;0t");
  expect_modes_set_and_restored(child.output);

  termios after = child.modes();
  EXPECT_TRUE(after.c_lflag & ECHO);
  EXPECT_TRUE(after.c_lflag & ICANON);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

TEST(TerminalBackend, MonochromeWhenTheTerminalHasNoColoursOrNoColorIsSet) {
  struct mono_case {
    const char* term;
    const char* no_color;  // null: unset
    bool mono;
  };
  const mono_case cases[] = {
      {"xterm-256color", nullptr, false}, {"xterm-256color", "1", true},
      {"xterm-256color", "", false},      {"tmux-256color", "yes", true},
      {"linux", nullptr, false},          {"vt100", nullptr, true},
  };
  for (const mono_case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " NO_COLOR=" + (c.no_color ? c.no_color : "(unset)"));
    pty_child child(
        [](int rep) {
          std::string error;
          if (!terminal_open(error)) {
            say(rep, "open failed: " + error);
            return;
          }
          bool mono = terminal_screen()->monochrome();
          terminal_close();
          say(rep, mono ? "mono" : "colour");
        },
        {{"TERM", c.term}, {"NO_COLOR", c.no_color}});
    child.finish();
    EXPECT_EQ(child.report, c.mono ? "mono" : "colour");
  }
}

TEST(TerminalBackend, OpeningFailsClearlyAndTouchesNothing) {
  struct failure_case {
    const char* what;
    int redirect;  // descriptor sent to /dev/null first, or -1
    const char* term;
    const char* message;
  };
  const failure_case cases[] = {
      {"stdin not a terminal", 0, "xterm-256color", "standard input is not a terminal"},
      {"stdout not a terminal", 1, "xterm-256color", "standard output is not a terminal"},
      {"TERM unset", -1, nullptr, "TERM is not set"},
      {"TERM unknown", -1, "no-such-terminal-type", "unknown terminal type \"no-such-terminal-type\""},
      {"TERM dumb", -1, "dumb", "cannot address its cursor"},
  };
  for (const failure_case& c : cases) {
    SCOPED_TRACE(c.what);
    int redirect = c.redirect;
    pty_child child(
        [redirect](int rep) {
          if (redirect >= 0) {
            int null = open("/dev/null", O_RDWR);
            dup2(null, redirect);
          }
          std::string error;
          bool ok = terminal_open(error);
          say(rep, ok ? "opened" : error);
          terminal_close();
        },
        {{"TERM", c.term}});
    const termios before = child.initial;
    child.finish();
    EXPECT_NE(child.report.find(c.message), std::string::npos) << child.report;
    EXPECT_EQ(child.output, "");
    EXPECT_EQ(child.modes().c_lflag, before.c_lflag);
  }
}

// The child reads keys and reports each one until it reads F10.
void report_keys(int rep) {
  std::string error;
  if (!terminal_open(error)) {
    say(rep, "open failed: " + error);
    return;
  }
  set_screen_backend(terminal_screen());
  say(rep, "ready\n");
  for (;;) {
    uint16_t k = platform_get_key();
    say(rep, hex4(k) + "\n");
    if (k == 0x4400) break;
  }
  terminal_close();
}

TEST(TerminalBackend, KeysArriveAsBiosCodes) {
  pty_child child(report_keys, {{"TERM", "tmux-256color"}});
  ASSERT_TRUE(child.wait_report("ready\n"));
  struct sent {
    std::string bytes;
    const char* code;
  };
  const sent keys_sent[] = {
      {"\033OP", "3B00"},    {"\r", "1C0D"},      {"\033OM", "E00D"}, {"\003", "2E03"},
      {"\033x", "2D00"},     {"\033[1;5A", "8DE0"}, {"\177", "0E08"},  {"\b", "0E7F"},
      {"\033", "011B"},      {"q", "1071"},        {"\032", "2C1A"},
      // The list's editing keys: Shift-Down, Ctrl-Del, Alt-Up, Ctrl-V.
      {"\033[1;2B", "5001"}, {"\033[3;5~", "9300"}, {"\033[1;3A", "9800"}, {"\026", "2F16"},
  };
  for (const sent& s : keys_sent) {
    SCOPED_TRACE(s.code);
    size_t before = child.report.size();
    child.send(s.bytes);
    ASSERT_TRUE(child.wait_report(std::string(s.code) + "\n"));
    EXPECT_EQ(child.report.substr(before), std::string(s.code) + "\n");
  }
  child.send("\033[21~");
  int st = child.finish();
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
}

TEST(TerminalBackend, EveryWayOutRestoresTheTerminal) {
  struct way_out {
    const char* what;
    int sig;          // sent to the child; 0: the terminal hangs up instead
    int dies_of;
    bool hook;        // the shutdown hook runs
  };
  const way_out cases[] = {
      {"SIGTERM", SIGTERM, SIGTERM, true}, {"SIGHUP", SIGHUP, SIGHUP, true},
      {"SIGINT", SIGINT, SIGINT, true},    {"hang-up", 0, SIGHUP, true},
  };
  for (const way_out& w : cases) {
    SCOPED_TRACE(w.what);
    pty_child child(
        [](int rep) {
          set_shutdown_hook([rep] { say(rep, "hook\n"); });
          report_keys(rep);
        },
        {{"TERM", "xterm-256color"}});
    ASSERT_TRUE(child.wait_report("ready\n"));
    termios raw = child.modes();
    EXPECT_FALSE(raw.c_lflag & ECHO);
    if (w.sig) {
      kill(child.pid, w.sig);
    } else {
      close(child.master);
      child.master = -1;
    }
    int st = child.finish();
    ASSERT_TRUE(WIFSIGNALED(st)) << st;
    EXPECT_EQ(WTERMSIG(st), w.dies_of);
    EXPECT_EQ(child.report.find("hook") != std::string::npos, w.hook) << child.report;
    // After a hang-up there is no terminal left to restore.
    if (w.sig) {
      termios after = child.modes();
      EXPECT_TRUE(after.c_lflag & ECHO);
      EXPECT_TRUE(after.c_lflag & ICANON);
      EXPECT_NE(child.output.find(leave_alternate), std::string::npos);
      expect_modes_set_and_restored(child.output);
    }
  }
}

// While a radio command holds the end off, a termination signal or a hang-up only waits: screen
// updates go on, a key wait answers Esc and a discard of the input returns, so no panel holds the
// command up; a second signal changes nothing, nor does the end of an inner hold. Once the last
// hold ends, the hook runs and the program dies of the first signal with the terminal restored.
TEST(TerminalBackend, ASignalDuringAHeldCommandEndsTheProgramWhenTheCommandIsOver) {
  struct way_out {
    const char* what;
    int sig;     // sent to the child; 0: the terminal hangs up instead
    int second;  // raised by the child while the first waits; 0 for none
    int dies_of;
    bool controlling = true;  // false: a hang-up comes without the kernel's SIGHUP
  };
  const way_out cases[] = {
      {"SIGTERM", SIGTERM, 0, SIGTERM},
      {"SIGHUP", SIGHUP, 0, SIGHUP},
      {"hang-up", 0, 0, SIGHUP},
      {"hang-up seen only as the input's end", 0, 0, SIGHUP, false},
      {"SIGHUP, then SIGTERM", SIGHUP, SIGTERM, SIGHUP},
      {"SIGTERM twice", SIGTERM, SIGTERM, SIGTERM},
  };
  for (const way_out& w : cases) {
    SCOPED_TRACE(w.what);
    const int second = w.second;
    pty_child child(
        [second](int rep) {
          set_shutdown_hook([rep] { say(rep, "hook\n"); });
          std::string error;
          if (!terminal_open(error)) return say(rep, "open failed: " + error);
          set_screen_backend(terminal_screen());
          {
            shutdown_held command;
            {
              shutdown_held inner;
              say(rep, "ready\n");
              for (int i = 0; i < 1000 && !shutdown_waiting(); ++i) {
                platform_present();
                platform_poll_key();  // where a hang-up is seen
                usleep(5000);
              }
              say(rep, shutdown_waiting() ? "waiting\n" : "never told\n");
              video_buffer[0] = {'X', 0x17};
              platform_present();
              say(rep, "key " + hex4(platform_get_key()) + "\n");
              platform_discard_input();
              if (second) raise(second);
              say(rep, "inner over\n");
            }
            say(rep, "command over\n");
          }
          say(rep, "went on\n");
        },
        {{"TERM", "xterm-256color"}}, design_rows, design_cols, w.controlling);
    ASSERT_TRUE(child.wait_report("ready\n"));
    if (w.sig) {
      kill(child.pid, w.sig);
    } else {
      close(child.master);
      child.master = -1;
    }
    const int st = child.finish();
    ASSERT_TRUE(WIFSIGNALED(st)) << st << " " << child.report;
    EXPECT_EQ(WTERMSIG(st), w.dies_of);
    EXPECT_EQ(child.report, "ready\nwaiting\nkey 011B\ninner over\ncommand over\nhook\n");
    if (w.sig) {
      termios after = child.modes();
      EXPECT_TRUE(after.c_lflag & ECHO);
      EXPECT_NE(child.output.find(leave_alternate), std::string::npos);
      // The update made while the end waited was still sent.
      EXPECT_NE(child.output.find('X'), std::string::npos);
    }
  }
}

// A handler the program had before the terminal was opened (a sanitizer's, say).
int earlier_report = -1;
void earlier_handler(int) {
  // Whether the terminal was already given back when the crash reached this handler.
  termios t{};
  tcgetattr(0, &t);
  say(earlier_report, (t.c_lflag & ECHO) ? "earlier handler, terminal restored\n"
                                          : "earlier handler, terminal still raw\n");
  _exit(42);
}

TEST(TerminalBackend, ACrashRestoresTheTerminalAndStillCrashes) {
  struct crash {
    const char* what;
    int sig;
    bool earlier;  // a handler was installed before the terminal was opened
  };
  const crash cases[] = {
      {"segmentation fault", SIGSEGV, false}, {"abort", SIGABRT, false},
      {"bus error", SIGBUS, false},           {"arithmetic", SIGFPE, false},
      {"segmentation fault, earlier handler", SIGSEGV, true},
      {"abort, earlier handler", SIGABRT, true},
  };
  for (const crash& c : cases) {
    SCOPED_TRACE(c.what);
    int sig = c.sig;
    bool earlier = c.earlier;
    pty_child child(
        [sig, earlier](int rep) {
          earlier_report = rep;
          // The default action, or ours; whatever a sanitizer put there is not what is tested.
          signal(sig, earlier ? earlier_handler : SIG_DFL);
          std::string error;
          if (!terminal_open(error)) return;
          set_screen_backend(terminal_screen());
          platform_present();
          say(rep, "ready\n");
          if (sig == SIGABRT)
            std::abort();
          else
            raise(sig);
        },
        {{"TERM", "xterm-256color"}});
    int st = child.finish();
    if (c.earlier) {
      ASSERT_TRUE(WIFEXITED(st)) << st;
      EXPECT_EQ(WEXITSTATUS(st), 42);
      EXPECT_NE(child.report.find("earlier handler, terminal restored"), std::string::npos)
          << child.report;
    } else {
      ASSERT_TRUE(WIFSIGNALED(st)) << st;
      EXPECT_EQ(WTERMSIG(st), c.sig);
    }
    EXPECT_NE(child.output.find(leave_alternate), std::string::npos);
    expect_modes_set_and_restored(child.output);
    EXPECT_TRUE(child.modes().c_lflag & ECHO);
  }
}

// The terminal descriptions that scroll at the last cell still get it painted, each by what its
// terminfo entry offers.
TEST(TerminalBackend, TheLastCellIsPaintedByWhatTheTerminalOffers) {
  struct offer_case {
    const char* term;
    const char* painted_by;  // the bytes around the last cell's glyph
  };
  const offer_case cases[] = {
      {"ansi", "\033[1@"},   // insert one character
      {"pcansi", nullptr},    // nothing: the cell is left alone
  };
  for (const offer_case& c : cases) {
    SCOPED_TRACE(c.term);
    pty_child child(
        [](int rep) {
          std::string error;
          if (!terminal_open(error)) {
            say(rep, "open failed: " + error);
            return;
          }
          set_screen_backend(terminal_screen());
          for (int i = 0; i < design_rows * design_cols; ++i) video_buffer[i] = {'.', 0x07};
          video_buffer[design_rows * design_cols - 1] = {'Q', 0x07};
          platform_present();
          terminal_close();
        },
        {{"TERM", c.term}});
    child.finish();
    EXPECT_EQ(child.report, "");
    if (c.painted_by)
      EXPECT_NE(child.output.find(c.painted_by), std::string::npos);
    else
      EXPECT_EQ(child.output.find('Q'), std::string::npos);
  }
}

// A paste arrives as one keys::paste with its text beside it, however its bytes are split on
// the way; typing goes on as keys after it.
TEST(TerminalBackend, APasteIsOneEventWithItsText) {
  pty_child child(
      [](int rep) {
        std::string error;
        if (!terminal_open(error)) return;
        set_screen_backend(terminal_screen());
        say(rep, "ready\n");
        for (;;) {
          uint16_t k = platform_get_key();
          if (k == keys::paste)
            say(rep, "paste [" + platform_take_paste() + "]\n");
          else
            say(rep, hex4(k) + "\n");
          if (k == 0x4400) break;
        }
        terminal_close();
      },
      {{"TERM", "xterm-256color"}});
  ASSERT_TRUE(child.wait_report("ready\n"));
  child.send("\033[200~145.6");
  usleep(100 * 1000);  // the rest comes later, well within the paste's silence
  child.send("25\r\033[B\033[201~q");
  ASSERT_TRUE(child.wait_report("1071\n"));
  EXPECT_EQ(child.report, "ready\npaste [145.625\r\033[B]\n1071\n");
  // A paste whose end never comes ends after a second of silence; keys then work again.
  child.send("\033[200~lost end");
  ASSERT_TRUE(child.wait_report("paste [lost end]\n", 4000));
  child.send("\033[21~");
  int st = child.finish();
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
}

// A failure before the screen exists is reported on the user's own screen, after the terminal is
// given back, and nothing clears it away.
TEST(TerminalBackend, AFatalReportBeforeTheScreenStaysOnTheUsersScreen) {
  pty_child child(
      [](int rep) {
        std::string error;
        if (!terminal_open(error)) return;
        set_screen_backend(terminal_screen());
        beep_errors = 0;
        say(rep, "ready\n");
        tcua_assertfail("TALVERN SAA/CUA Library", "INIT", 164);
      },
      {{"TERM", "xterm-256color"}});
  int st = child.finish();
  ASSERT_TRUE(WIFEXITED(st)) << st;
  EXPECT_EQ(WEXITSTATUS(st), 1);
  size_t left = child.output.rfind(leave_alternate);
  size_t report = child.output.find("Unrecoverable Error: \"TALVERN SAA/CUA Library Assertion Failed\"");
  ASSERT_NE(left, std::string::npos);
  ASSERT_NE(report, std::string::npos) << child.output;
  EXPECT_LT(left, report);
  std::string after = child.output.substr(report);
  EXPECT_NE(after.find("Module: init, Line: 164"), std::string::npos);
  EXPECT_EQ(after.find("\033[2J"), std::string::npos);
  EXPECT_EQ(after.find(enter_alternate), std::string::npos);
  EXPECT_TRUE(child.modes().c_lflag & ECHO);
}

TEST(TerminalBackend, ResizeShowsTheNoticeDropsKeysAndRepaints) {
  pty_child child(
      [](int rep) {
        std::string error;
        if (!terminal_open(error)) return;
        set_screen_backend(terminal_screen());
        for (int i = 0; i < design_rows * design_cols; ++i) video_buffer[i] = {'M', 0x1E};
        say(rep, "ready\n");
        // The program hears of the new size as keys::resize, before the key typed after it.
        uint16_t k;
        bool resized = false;
        while ((k = platform_get_key()) == keys::resize) resized = true;
        say(rep, hex4(k) + (resized ? " resized" : "") + "\n");
        terminal_close();
      },
      {{"TERM", "xterm-256color"}});
  ASSERT_TRUE(child.wait_report("ready\n"));
  ASSERT_TRUE(child.wait_output("M"));
  auto resize = [&](int rows, int cols) {
    winsize ws{};
    ws.ws_row = uint16_t(rows);
    ws.ws_col = uint16_t(cols);
    ioctl(child.master, TIOCSWINSZ, &ws);
  };
  resize(20, 70);
  ASSERT_TRUE(child.wait_output("80 x 24 (it is 70 x 20)"));
  child.send("b");  // unseen screen: dropped
  child.pump(200, [] { return false; });
  size_t mark = child.output.size();
  resize(25, 80);
  child.pump(2000, [&] {
    return std::count(child.output.begin() + long(mark), child.output.end(), 'M') >= 2000;
  });
  EXPECT_EQ(std::count(child.output.begin() + long(mark), child.output.end(), 'M'), 2000);
  child.send("a");
  ASSERT_TRUE(child.wait_report("1E61 resized\n", 2000)) << child.report;
  EXPECT_EQ(child.report, "ready\n1E61 resized\n");
  child.finish();
}

// ---- Mouse reports ----

const char mouse_on_seq[] = "\033[?1000h\033[?1002h\033[?1006h";
const char mouse_off_seq[] = "\033[?1006l\033[?1002l\033[?1000l";

TEST(TerminalMouse, TerminalsThatCanReportTheMouse) {
  struct term_case {
    const char* term;
    bool kmous, xm;
    bool can;
  };
  const term_case cases[] = {
      {"xterm-256color", false, false, true}, {"tmux-256color", false, false, true},
      {"screen", false, false, true},         {"rxvt-unicode", false, false, true},
      {"linux", false, false, false},         {"linux", true, false, false},
      {"linux-16color", true, false, false},  {"vt100", false, false, false},
      {"dumb", false, false, false},          {"some-terminal", true, false, true},
      {"other-terminal", false, true, true},  {"", false, false, false},
  };
  for (const term_case& c : cases) {
    SCOPED_TRACE(c.term);
    EXPECT_EQ(terminal_can_report_mouse(c.term, c.kmous, c.xm), c.can);
  }
  EXPECT_FALSE(terminal_can_report_mouse(nullptr, false, false));
}

// The child opens the terminal (with or without the mouse), reports a mouse event, and leaves by
// the way given.
TEST(TerminalMouse, ReportsAreOnWhileOpenAndOffOnEveryWayOut) {
  struct mouse_case {
    const char* what;
    const char* term;
    bool wanted;
    int sig;  // 0: a normal close; else the signal the child gets (or raises, for a crash)
    bool on;
  };
  const mouse_case cases[] = {
      {"xterm, normal close", "xterm-256color", true, 0, true},
      {"xterm, --no-mouse", "xterm-256color", false, 0, false},
      {"the console", "linux", true, 0, false},
      {"a terminal without a mouse", "vt100", true, 0, false},
      {"tmux, SIGTERM", "tmux-256color", true, SIGTERM, true},
      {"xterm, SIGHUP", "xterm-256color", true, SIGHUP, true},
      {"xterm, crash", "xterm-256color", true, SIGSEGV, true},
  };
  for (const mouse_case& c : cases) {
    SCOPED_TRACE(c.what);
    bool wanted = c.wanted;
    int sig = c.sig;
    pty_child child(
        [wanted, sig](int rep) {
          set_terminal_mouse(wanted);
          // Not whatever a sanitizer put there: the crash handler must be ours.
          if (sig == SIGSEGV) signal(SIGSEGV, SIG_DFL);
          std::string error;
          if (!terminal_open(error)) {
            say(rep, "open failed: " + error);
            return;
          }
          set_screen_backend(terminal_screen());
          say(rep, std::string(terminal_mouse_on() ? "on" : "off") + "\n");
          if (sig == SIGSEGV) raise(SIGSEGV);
          for (int i = 0; i < 3; ++i) {
            uint16_t k = platform_get_key();
            const mouse_event& e = platform_mouse_event();
            say(rep, hex4(k) + " " + std::to_string(e.row) + "," + std::to_string(e.col) +
                         (e.action == mouse_action::release ? " up" : "") +
                         (e.double_click ? " double" : "") + "\n");
          }
          terminal_close();
        },
        {{"TERM", c.term}});
    ASSERT_TRUE(child.wait_report("\n")) << child.report;
    EXPECT_EQ(child.report, c.on ? "on\n" : "off\n");
    if (c.sig == SIGTERM || c.sig == SIGHUP) {
      kill(child.pid, c.sig);
    } else if (c.sig == 0) {
      // A press, split across two writes, and a second press on the same cell soon after.
      child.send("\033[<0;10");
      child.pump(10, [] { return false; });
      child.send(";5M\033[<0;10;5m");
      child.send("\033[<0;10;5M");
      ASSERT_TRUE(child.wait_report("double\n")) << child.report;
      EXPECT_EQ(child.report.substr(child.report.find('\n') + 1),
                "FD00 4,9\nFD00 4,9 up\nFD00 4,9 double\n");
    }
    child.finish();
    size_t on = child.output.find(mouse_on_seq), off = child.output.rfind(mouse_off_seq);
    if (!c.on) {
      EXPECT_EQ(on, std::string::npos);
      EXPECT_EQ(off, std::string::npos);
      continue;
    }
    ASSERT_NE(on, std::string::npos);
    ASSERT_NE(off, std::string::npos);
    EXPECT_LT(on, off);
    // Reports go off before the user's screen comes back, and nothing turns them on again.
    EXPECT_LT(off, child.output.rfind(leave_alternate));
    EXPECT_EQ(child.output.find(mouse_on_seq, off), std::string::npos);
  }
}

// A click means the screen's cell the terminal showed under the pointer, also while a terminal
// smaller than the screen shows the part around the panel in front; and a click the program
// dropped with the input it did not read (made while a radio command ran) is over: the next
// press on the same cell soon after is a click of its own, not the second of a double click.
TEST(TerminalMouse, AClickMeansTheCellUnderThePointer) {
  struct click_case {
    const char* what;
    int term_rows, term_cols;  // the terminal
    int rows, cols;            // the screen
    screen_focus focus;        // the panel in front
    int row, col;              // the screen's cell clicked, marked so that the pointer finds it
    bool dropped_first;        // a click on it first, dropped unread
  };
  const click_case cases[] = {
      {"the whole screen in view", 25, 80, 25, 80, {}, 4, 9, false},
      {"the view moved down and sideways to a panel", 24, 80, 40, 120, {25, 90, 12, 28}, 30, 100,
       false},
      {"the view moved sideways only", 40, 80, 40, 120, {5, 92, 10, 26}, 8, 101, false},
      {"the whole screen, a click dropped just before", 25, 80, 25, 80, {}, 4, 9, true},
      {"the view moved, a click dropped just before", 24, 80, 40, 120, {25, 90, 12, 28}, 30,
       100, true},
  };
  for (const click_case& c : cases) {
    SCOPED_TRACE(c.what);
    pty_child child(
        [c](int rep) {
          std::string error;
          if (!terminal_open(error)) return say(rep, "open failed: " + error);
          set_screen_backend(terminal_screen());
          set_screen_size(c.rows, c.cols);
          for (int i = 0; i < c.rows * c.cols; ++i) video_buffer[i] = {'.', 0x17};
          video_buffer[c.row * c.cols + c.col] = {'X', 0x1E};
          video_focus = c.focus;
          platform_present();
          say(rep, "ready\n");
          if (c.dropped_first) {
            while (!platform_poll_key()) usleep(2000);
            usleep(30000);  // its release too
            platform_discard_input();
            say(rep, "dropped\n");
          }
          uint16_t k;
          while ((k = platform_get_key()) == keys::resize) {
          }
          const mouse_event& e = platform_mouse_event();
          say(rep, hex4(k) + " " + std::to_string(e.row) + "," + std::to_string(e.col) +
                       (e.double_click ? " double" : "") + "\n");
          terminal_close();
        },
        {{"TERM", "xterm-256color"}}, c.term_rows, c.term_cols);
    ASSERT_TRUE(child.wait_report("ready\n")) << child.report;
    // The report may come before the terminal has read all the screen: the mark, at least.
    ASSERT_TRUE(child.wait_output("X")) << "the marked cell never reached the terminal";
    // Where the terminal shows the marked cell.
    model_terminal shown(c.term_rows, c.term_cols);
    shown.feed(child.output);
    int at_row = -1, at_col = -1;
    for (int r = 0; r < c.term_rows; ++r)
      for (int col = 0; col < c.term_cols; ++col)
        if (shown.at(r, col).ch == U'X') at_row = r, at_col = col;
    ASSERT_GE(at_row, 0) << "the marked cell is not in view";
    const std::string press = "\033[<0;" + std::to_string(at_col + 1) + ";" +
                              std::to_string(at_row + 1) + "M";
    const std::string release = press.substr(0, press.size() - 1) + "m";
    if (c.dropped_first) {
      child.send(press + release);
      ASSERT_TRUE(child.wait_report("dropped\n")) << child.report;
    }
    child.send(press);
    ASSERT_TRUE(child.wait_report("FD00")) << child.report;
    child.finish();
    EXPECT_EQ(child.report.substr(child.report.find("FD00")),
              "FD00 " + std::to_string(c.row) + "," + std::to_string(c.col) + "\n");
  }
}

}  // namespace

// ---- Screens of any size ----

// Whatever the screen's size and the terminal's, and however they change between frames, the
// terminal ends each frame showing what a full repaint would: the screen's cells from the origin
// the writer chose (the focus in view when it fits), the margin blank in the terminal's colours,
// the notice when the terminal is too small; never a scroll.
TEST(ScreenWriter, AnyScreenOnAnyTerminalLooksAsAFullRepaintWould) {
  std::mt19937 rng(2025);
  screen_writer w(xterm_caps(256));
  std::vector<screen_element> cells(size_t(most_rows * most_cols));
  for (screen_element& e : cells) e = {uint8_t(rng()), uint8_t(rng())};
  int rows = design_rows, cols = design_cols, term_rows = design_rows, term_cols = design_cols;
  auto model = std::make_unique<model_terminal>(term_rows, term_cols);
  w.set_size(term_rows, term_cols);
  screen_focus focus;
  for (int step = 0; step < 3000; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    switch (rng() % 8) {
      case 0: {  // the terminal resized: a real one keeps what it can of its old content
        const int pick = int(rng() % 10);
        term_rows = pick == 0 ? 1 + int(rng() % 30) : pick == 1 ? 101 + int(rng() % 40)
                                                                : least_rows + int(rng() % 70);
        term_cols = pick == 0 ? 1 + int(rng() % 90) : pick == 1 ? 301 + int(rng() % 40)
                                                                : least_cols + int(rng() % 200);
        auto resized = std::make_unique<model_terminal>(term_rows, term_cols);
        for (int r = 0; r < std::min(term_rows, model->rows); ++r)
          for (int c = 0; c < std::min(term_cols, model->cols); ++c)
            resized->at(r, c) = model->at(r, c);
        model = std::move(resized);
        w.set_size(term_rows, term_cols);
        break;
      }
      case 1:  // the screen laid out anew at another size
        rows = least_rows + int(rng() % (most_rows - least_rows + 1));
        cols = least_cols + int(rng() % (most_cols - least_cols + 1));
        break;
      case 2: {  // another panel in front
        const int h = 1 + int(rng() % 22), wd = 1 + int(rng() % 78);
        focus = {int(rng() % unsigned(rows - h + 1)), int(rng() % unsigned(cols - wd + 1)), h, wd};
        break;
      }
      default:  // a few cells change
        for (int n = int(rng() % 40); n-- > 0;)
          cells[rng() % unsigned(rows * cols)] = {uint8_t(rng()), uint8_t(rng())};
    }
    const cursor_state cursor{int(rng() % unsigned(rows)), int(rng() % unsigned(cols)), 0x0607};
    std::string out;
    w.frame(cells.data(), rows, cols, cursor, out, focus);
    model->feed(out);
    ASSERT_EQ(model->unknown, "");
    ASSERT_EQ(model->scrolled, 0);
    if (term_rows < least_rows || term_cols < least_cols) {
      const std::vector<std::string> lines = w.notice_lines();
      ASSERT_FALSE(lines.empty());
      for (size_t i = 0; i < lines.size(); ++i) {
        std::string shown;
        for (size_t c = 0; c < lines[i].size(); ++c) shown += char(model->at(int(i), int(c)).ch);
        ASSERT_EQ(shown, lines[i]);
      }
      continue;
    }
    const int oy = w.origin_row(), ox = w.origin_col();
    ASSERT_GE(oy, 0);
    ASSERT_GE(ox, 0);
    ASSERT_LE(oy, std::max(0, rows - term_rows));
    ASSERT_LE(ox, std::max(0, cols - term_cols));
    if (focus.height && focus.height <= term_rows && focus.row + focus.height <= rows) {
      ASSERT_GE(focus.row, oy);
      ASSERT_LE(focus.row + focus.height, oy + term_rows);
    }
    if (focus.width && focus.width <= term_cols && focus.col + focus.width <= cols) {
      ASSERT_GE(focus.col, ox);
      ASSERT_LE(focus.col + focus.width, ox + term_cols);
    }
    for (int r = 0; r < term_rows; ++r)
      for (int c = 0; c < term_cols; ++c) {
        const model_terminal::cell& got = model->at(r, c);
        if (r + oy < rows && c + ox < cols) {
          const screen_element& e = cells[size_t((r + oy) * cols + c + ox)];
          ASSERT_EQ(got.ch, cp437_to_unicode(e.ch)) << r << "," << c;
          ASSERT_EQ(attribute_shown(got), e.attr) << r << "," << c;
        } else {
          ASSERT_EQ(got.ch, U' ') << "margin " << r << "," << c;
          ASSERT_EQ(got.bg, -1) << "margin " << r << "," << c;
        }
      }
  }
}

// A move of the channel list's selection by one row costs the same whatever the screen's size:
// only the changed cells are sent.
TEST(ScreenWriter, TheBytesOfAChangeDoNotGrowWithTheScreen) {
  auto bytes_of_one_row = [](int rows, int cols) {
    screen_writer w(xterm_caps(256));
    w.set_size(rows, cols);
    std::vector<screen_element> cells(size_t(rows * cols), screen_element{0xB0, 0x17});
    std::string out;
    w.frame(cells.data(), rows, cols, {}, out);
    const size_t first = out.size();
    for (int c = 2; c < 50; ++c) cells[size_t(5 * cols + c)] = {'X', 0x30};
    out.clear();
    w.frame(cells.data(), rows, cols, {}, out);
    return std::pair{first, out.size()};
  };
  const auto [first_small, move_small] = bytes_of_one_row(25, 80);
  const auto [first_big, move_big] = bytes_of_one_row(60, 200);
  EXPECT_EQ(move_small, move_big);
  EXPECT_GT(first_big, first_small * 5);
}
