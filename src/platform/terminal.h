// The terminal backend: the video buffer shown on a real terminal (xterm and its relatives, tmux,
// the Linux console) and keys read from it.
//
// The terminal is driven directly: terminfo says what the terminal is and how its alternate
// screen, keypad and cursor are switched, and a small ANSI writer sends only the cells that
// changed since the last present, in one write. Keys are read raw and decoded by keydecode.h.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/video.h"

// Takes over the terminal on standard input and output: alternate screen, raw keys, keypad
// transmit, signal handlers. False, with error saying why, when standard input or output is no
// terminal or TERM names no usable terminal; the terminal is then left untouched.
bool terminal_open(std::string& error);

// Gives the terminal back as it was found: the user's screen, cooked mode, a visible cursor.
// Safe to call more than once, when the terminal was never opened, and from a signal handler;
// also run at exit.
void terminal_close();

// The backend to hand to set_screen_backend; null while the terminal is not open.
screen_backend* terminal_screen();

// Bytes sent to the terminal since the program started.
uint64_t terminal_bytes_written();

// ---- Mouse reports ----

// Whether terminal_open asks the terminal for mouse reports (button presses and releases, the
// wheel, in the SGR form). On unless turned off; set before terminal_open.
void set_terminal_mouse(bool wanted);
// True when a terminal of this type can report the mouse: its terminfo entry says so (kmous or
// XM), or TERM names a terminal of the xterm family, which all can.
bool terminal_can_report_mouse(const char* term, bool has_kmous, bool has_xm);
// True while the open terminal sends mouse reports.
bool terminal_mouse_on();

// ---- The screen writer: frames in, terminal bytes out ----

// What the writer may send, taken from terminfo when the terminal is opened.
struct terminal_caps {
  int colors = 8;             // colours the terminal has; with fewer than 16 bold gives the bright half
  bool mono = false;          // draw with bold, underline and reverse only (no colours, or NO_COLOR)
  bool wrap_scrolls = false;  // writing the bottom-right cell scrolls (auto-margin, no xenl glitch)
  std::string hide;           // civis
  std::string show;           // cnorm: visible, normal shape
  std::string very_visible;   // cvvis: the block-like cursor where there is no DECSCUSR
  std::string shape_block;    // DECSCUSR for a block cursor, empty without it
  std::string shape_underline;  // DECSCUSR for an underline cursor, empty without it
  // Ways to paint the bottom-right cell where writing it would scroll (wrap_scrolls): auto
  // margins off and on again (rmam/smam), else insert one character (ich1 or ich 1), else insert
  // mode (smir/rmir). All empty: that one cell is left unpainted.
  std::string no_margins, margins;
  std::string insert_char;
  std::string insert_on, insert_off;
};

// Keeps track of what the terminal shows and turns each new frame into the bytes that bring it up
// to date: only the cells that differ, only the attribute changes needed, the cursor last.
struct screen_writer {
  explicit screen_writer(terminal_caps caps = {});

  // The terminal's size, when first known and after every change; the next frame repaints
  // everything (or shows the too-small notice).
  void set_size(int rows, int cols);
  // Forgets what the terminal shows: the next frame repaints everything.
  void invalidate();
  // True while the terminal is smaller than the least screen and shows only the notice.
  bool too_small() const { return rows_ < least_rows || cols_ < least_cols; }
  // The lines of the too-small notice for the terminal's size, each no wider than the terminal.
  std::vector<std::string> notice_lines() const;

  // Appends to out what makes the terminal show cells (rows x cols, row-major) and cursor. A
  // terminal smaller than the cells shows the part around focus; one larger shows them in its
  // top-left corner, the rest in its own colours.
  void frame(const screen_element* cells, int rows, int cols, const cursor_state& cursor,
             std::string& out, const screen_focus& focus = {});
  // The same for the video buffer at its size now.
  void frame(const screen_element* cells, const cursor_state& cursor, std::string& out) {
    frame(cells, screen_rows, screen_cols, cursor, out, video_focus);
  }
  // The cell of the screen at the terminal's top-left corner in the last frame.
  int origin_row() const { return origin_row_; }
  int origin_col() const { return origin_col_; }

 private:
  // How one cell is drawn: what an attribute byte becomes on this terminal.
  struct rendition {
    int fg = -1, bg = -1;  // ANSI colour numbers (fg 0-15), -1 for the terminal's default
    bool bold = false, blink = false, underline = false, reverse = false;
    bool operator==(const rendition&) const = default;
  };
  rendition rendition_of(uint8_t attr) const;
  void move_to(int row, int col, std::string& out);
  void set_rendition(const rendition& r, std::string& out);
  void place_cursor(const cursor_state& cursor, std::string& out);
  void show_notice(std::string& out);
  void put_cell(const screen_element& cell, std::string& out);
  void paint_corner(const screen_element* cells, int row, int col, std::string& out);

  terminal_caps caps_;
  int rows_ = design_rows, cols_ = design_cols;  // the terminal's size
  bool shown_valid_ = false;                     // shown_ is what the terminal shows
  bool notice_shown_ = false;                    // the too-small notice is up
  int shown_rows_ = 0, shown_cols_ = 0;          // the size of the screen shown_ holds
  int origin_row_ = 0, origin_col_ = 0;          // the screen's cell at the terminal's (0, 0)
  screen_element shown_[most_rows * most_cols];  // row-major, shown_cols_ a row
  int row_ = -1, col_ = -1;     // where the terminal's cursor is; -1 when unknown
  bool pen_valid_ = false;      // pen_ is the terminal's current rendition
  rendition pen_;
  int cursor_visible_ = -1;     // 1 shown, 0 hidden, -1 unknown
  int cursor_block_ = -1;       // 1 block, 0 underline, -1 unknown
};
