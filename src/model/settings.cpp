// The radio settings record and its dial-code validators.
#include "model/settings.h"

#include <cstring>

#include "stdpanel/panels.h"

int printer_port = 1;
int lcd_display = 1;
int write_protect = 1;

int ani_timing = 4;
char ani_memory[dial_string_length + 1] = "";
int c1wait = 1;
int bptime = 1;
int c1tran = 1;
int dtmfcall = 1;
char self_code[4] = "000";
char middle_code[2] = "#";
int groupcall = 1;
int aof = 1;
int answer = 1;

int bcl = 2;
int bs = 1;
int tot = 1;
int transfer = 1;
int monitor = 1;
int ctcss = 1;
int scan = 1;
int beep = 1;
char auto_dialer_memory[auto_dialer_count][dial_string_length + 1] = {};
char env_code[4] = "000";
int power = 1;

int channel_start = 1;
int channel_select = 1;
int is_saved = 0;

void reset_radio_settings() {
  printer_port = 1;
  lcd_display = 1;
  write_protect = 1;
  ani_timing = 4;
  ani_memory[0] = '\0';
  c1wait = bptime = c1tran = dtmfcall = 1;
  std::strcpy(self_code, "000");
  std::strcpy(middle_code, "#");
  groupcall = aof = answer = 1;
  bcl = 2;
  bs = tot = transfer = monitor = ctcss = scan = beep = 1;
  for (auto& memory : auto_dialer_memory) memory[0] = '\0';
  std::strcpy(env_code, "000");
  power = 1;
}

namespace {

namespace settings_messages {
constexpr const char* dial_codes = "Expecting dial codes <0>-<9>,<A>-<D>,<*>,<#>";
constexpr const char* decimal_codes = "Expecting 3 columns decimal codes <0>-<9>";
}  // namespace settings_messages

// Raises a-f in place (so a refused e or f shows upper case), then tests for a DTMF digit.
bool take_dial_code(char& c) {
  if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'D') || c == '*' || c == '#';
}

}  // namespace

int validate_ani_memory(char* text) {
  for (char* p = text; *p; ++p) {
    if (*p == '\n') {
      *p = '\0';
      return 1;
    }
    if (!take_dial_code(*p)) {
      error_panel(settings_messages::dial_codes);
      return 0;
    }
  }
  return 1;
}

int validate_self_code(const char* text) {
  // The terminator is no digit, so a shorter text stops the loop before reading past it.
  for (int i = 0; i < 3; ++i) {
    if (text[i] < '0' || text[i] > '9') {
      error_panel(settings_messages::decimal_codes);
      return 0;
    }
  }
  return 1;
}

int validate_middle_code(char* text) {
  if (!take_dial_code(text[0])) {
    error_panel(settings_messages::dial_codes);
    return 0;
  }
  return 1;
}
