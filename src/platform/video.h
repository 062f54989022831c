// The text screen seam: a video buffer of CP437 cells with attributes as large as the terminal
// (80 x 24 up to a limit), a cursor, and the backend that shows them (a terminal, or nothing at
// all in tests).
//
// All drawing goes into video_buffer and nowhere else. The backend is brought up to date by
// platform_present(), which the keyboard and the clock call right before every blocking key read
// and every delay, so whatever the program drew is on the terminal while it waits.
#pragma once
#include <cstdint>
#include <string>

struct screen_element {
  uint8_t ch;    // character, code page 437
  uint8_t attr;  // bits 0-3 foreground, 4-6 background, 7 blink
};

// The size the screen is drawn for; a terminal that reports no size gets it.
constexpr int design_rows = 25, design_cols = 80;
// The least size the screen can be laid out in; a smaller terminal shows a notice instead.
constexpr int least_rows = 24, least_cols = 80;
// The largest screen; a larger terminal shows it in its top-left corner.
constexpr int most_rows = 100, most_cols = 300;

// The screen's size now: rows and columns of video_buffer.
extern int screen_rows, screen_cols;

// The adapter's memory: row-major, screen_cols cells a row, screen_rows rows.
extern screen_element video_buffer[most_rows * most_cols];

// The bytes of the screen's cells in video_buffer now.
inline unsigned long screen_bytes() {
  return sizeof(screen_element) * static_cast<unsigned long>(screen_rows * screen_cols);
}

// Gives the screen a new size, cut to [least, most]; every cell becomes a blank in light grey on
// black, for the owner of the screen to draw anew.
void set_screen_size(int rows, int cols);

// Cursor state, BIOS style: shape high byte = start scan line, low byte = end line; 0x2000 hides.
struct cursor_state {
  int row = 0;
  int col = 0;
  unsigned shape = 0x0607;
};
extern cursor_state video_cursor;

// The part of the screen the user works in now (the panel in front). A terminal too small for
// the whole screen shows the part around it.
struct screen_focus {
  int row = 0, col = 0, height = 0, width = 0;  // height 0: none, the top-left corner counts
};
extern screen_focus video_focus;

// A screen backend. present() shows the buffer (screen_rows x screen_cols) and the cursor; the
// backend decides how much of it has to be sent. Key input lives on the same object because a
// terminal is one device.
struct screen_backend {
  virtual ~screen_backend() = default;
  virtual void present(const screen_element* cells, const cursor_state& cursor) = 0;
  // Next key as a 16-bit BIOS code; blocks. keys::resize when the terminal's size changed.
  virtual uint16_t get_key() = 0;
  // The waiting key without removing it, or 0 when none is waiting.
  virtual uint16_t poll_key() = 0;
  // True when the backend shows no colours (the monochrome palette is used).
  virtual bool monochrome() const = 0;
  // The text of the paste that the last keys::paste stood for; empty when there is none.
  virtual std::string take_paste() { return {}; }
  // Drops every key, click and paste that has arrived and not been read yet.
  virtual void discard_input() {}
  // The size of the device the screen is shown on; 0 when it does not know.
  virtual void device_size(int& rows, int& cols) const {
    rows = design_rows;
    cols = design_cols;
  }
};

// The backend in use; null before start-up (drawing still works, nothing is shown).
void set_screen_backend(screen_backend* backend);
screen_backend* get_screen_backend();

// The size the screen should have on the backend now: the device's size cut to the most, or the
// design size when it reports none. False when the device is smaller than the least size (the
// screen keeps its size while the notice shows) or there is no backend.
bool platform_wanted_screen_size(int& rows, int& cols);

// Gives the user's own screen back (the terminal's modes as they were, the program's screen
// left) and stops showing the buffer; used for a report made before the screen exists.
void platform_console_restore();

// Brings the backend up to date with video_buffer and video_cursor.
void platform_present();
