// Test harness: runs the real UI code on the headless backend with a scripted key list and the
// virtual clock, and reads text and attributes back from the video buffer.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "stdpanel/panels.h"

struct headless_session {
  headless_backend backend;
  explicit headless_session(bool monochrome = false);
  ~headless_session();
  headless_session(const headless_session&) = delete;
  headless_session& operator=(const headless_session&) = delete;

  // Appends keys to the script.
  void keys(std::initializer_list<uint16_t> codes);
  // Appends the BIOS codes of typing `text` on a US keyboard.
  void type(const std::string& text);
  // Appends mouse events: one event; a left click (press and release) on a cell; a double click
  // (two clicks, the second press marked as the double click); wheel steps over a cell.
  void mouse(const mouse_event& e) { backend.push_mouse(e); }
  void click(int row, int col);
  void double_click(int row, int col);
  void wheel(int row, int col, bool down, int steps = 1);
  // Keys left unread in the script.
  size_t keys_left() const { return backend.keys.size(); }
};

// Appends to a script one paste of `text`, as a terminal with bracketed paste sends it.
void script_paste(headless_backend& backend, const std::string& text);

// The items as the array of C strings a list box reads; valid while `items` is unchanged.
std::vector<const char*> pointers(const std::vector<std::string>& items);

// Raw CP437 characters of n cells from (row, col).
std::string screen_text(int row, int col, int n);
// A whole row of 80 characters.
std::string screen_row(int row);
// The attribute byte at (row, col).
uint8_t attr_at(int row, int col);
// True when any row contains `text`.
bool screen_contains(const std::string& text);
// Every radio setting as one printable line, so that two moments can be compared.
std::string settings_text();
// The 200 rows of the channel table, copied.
std::vector<std::string> channel_rows();
// The screen as 25 lines (CP437 shown as UTF-8, NUL as a blank), for failure messages.
std::string screen_dump();
