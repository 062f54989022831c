// The text screen seam: a 25 x 80 video buffer of CP437 cells with attributes, a cursor, and the
// backend that shows them (a terminal, or nothing at all in tests).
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

constexpr int screen_rows = 25;
constexpr int screen_cols = 80;

// The adapter's memory: row-major, 2000 cells.
extern screen_element video_buffer[screen_rows * screen_cols];

// Cursor state, BIOS style: shape high byte = start scan line, low byte = end line; 0x2000 hides.
struct cursor_state {
  int row = 0;
  int col = 0;
  unsigned shape = 0x0607;
};
extern cursor_state video_cursor;

// A screen backend. present() shows the buffer and the cursor; the backend decides how much of
// it has to be sent. Key input lives on the same object because a terminal is one device.
struct screen_backend {
  virtual ~screen_backend() = default;
  virtual void present(const screen_element* cells, const cursor_state& cursor) = 0;
  // Next key as a 16-bit BIOS code; blocks.
  virtual uint16_t get_key() = 0;
  // The waiting key without removing it, or 0 when none is waiting.
  virtual uint16_t poll_key() = 0;
  // True when the backend shows no colours (the monochrome palette is used).
  virtual bool monochrome() const = 0;
  // The text of the paste that the last keys::paste stood for; empty when there is none.
  virtual std::string take_paste() { return {}; }
  // Drops every key, click and paste that has arrived and not been read yet.
  virtual void discard_input() {}
};

// The backend in use; null before start-up (drawing still works, nothing is shown).
void set_screen_backend(screen_backend* backend);
screen_backend* get_screen_backend();

// Gives the user's own screen back (the terminal's modes as they were, the program's screen
// left) and stops showing the buffer; used for a report made before the screen exists.
void platform_console_restore();

// Brings the backend up to date with video_buffer and video_cursor.
void platform_present();
