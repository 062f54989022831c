#include "harness.h"

#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/cp437.h"
#include "model/channel.h"
#include "model/settings.h"
#include "platform/keys.h"
#include "ui/mouse.h"
#include "ui/tcua.h"
#include "ui/window.h"

headless_session::headless_session(bool monochrome) {
  backend.mono = monochrome;
  set_screen_size(design_rows, design_cols);
  std::memset(video_buffer, 0, sizeof video_buffer);
  video_cursor = cursor_state{};
  set_screen_backend(&backend);
  set_virtual_clock(true);
  set_speaker_bell(false);
  init_tcua(2, 0);
  exploding_boxes = 0;
  default_insert_mode = 1;
  insert_status = 1;
  dialog_level = 0;
  clear_critical_key_list();
  forget_unread_key();
}

headless_session::~headless_session() {
  clear_critical_key_list();
  dialog_level = 0;
  set_screen_backend(nullptr);
}

void headless_session::keys(std::initializer_list<uint16_t> codes) {
  for (uint16_t k : codes) backend.keys.push_back(k);
}

void headless_session::type(const std::string& text) {
  for (char c : text) backend.keys.push_back(ascii_key(c));
}

void headless_session::click(int row, int col) {
  backend.push_mouse(mouse_press(row, col));
  backend.push_mouse(mouse_release(row, col));
}

void headless_session::double_click(int row, int col) {
  click(row, col);
  backend.push_mouse(mouse_press(row, col, true));
  backend.push_mouse(mouse_release(row, col));
}

void headless_session::wheel(int row, int col, bool down, int steps) {
  for (int i = 0; i < steps; ++i) backend.push_mouse(mouse_wheel(row, col, down));
}

std::vector<const char*> pointers(const std::vector<std::string>& items) {
  std::vector<const char*> p;
  for (const auto& s : items) p.push_back(s.c_str());
  return p;
}

std::string screen_text(int row, int col, int n) {
  std::string s;
  for (int i = 0; i < n && col + i < screen_cols; ++i)
    s += char(video_buffer[row * screen_cols + col + i].ch);
  return s;
}

std::string screen_row(int row) { return screen_text(row, 0, screen_cols); }

uint8_t attr_at(int row, int col) { return video_buffer[row * screen_cols + col].attr; }

bool screen_contains(const std::string& text) {
  for (int r = 0; r < screen_rows; ++r)
    if (screen_row(r).find(text) != std::string::npos) return true;
  return false;
}

std::string screen_dump() {
  std::string out;
  for (int r = 0; r < screen_rows; ++r) {
    for (int c = 0; c < screen_cols; ++c) out += cp437_utf8(video_buffer[r * screen_cols + c].ch);
    out += '\n';
  }
  return out;
}

std::string settings_text() {
  char s[512];
  std::snprintf(s, sizeof s,
                "%d %d %d %d [%s] %d %d %d %d [%s] [%s] %d %d %d %d %d %d %d %d %d %d %d [%s] %d",
                printer_port, lcd_display, write_protect, ani_timing, ani_memory, c1wait, bptime,
                c1tran, dtmfcall, self_code, middle_code, groupcall, aof, answer, bcl, bs, tot,
                transfer, monitor, ctcss, scan, beep, env_code, power);
  std::string all = s;
  for (const auto& m : auto_dialer_memory) all += std::string(" [") + m + "]";
  return all;
}

std::vector<std::string> channel_rows() { return {channel_list, channel_list + channel_count}; }

void script_paste(headless_backend& backend, const std::string& text) {
  backend.keys.push_back(keys::paste);
  backend.pastes.push_back(text);
}
