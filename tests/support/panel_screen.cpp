#include "panel_screen.h"

#include "menus/menu_commands.h"
#include "model/settings.h"

std::vector<std::string> settings_panel_screen::help_calls;

void settings_panel_screen::SetUp() {
  reset_radio_settings();
  help_calls.clear();
  menu_commands = {};
  menu_commands.help = [](const char* context) { help_calls.emplace_back(context); };
  set_panel_recorder(&recorder);
}

void settings_panel_screen::TearDown() {
  set_panel_recorder(nullptr);
  menu_commands = {};
}

void settings_panel_screen::type(const std::vector<key_code>& ks) {
  for (key_code k : ks) session.keys({k});
}

std::vector<key_code> text(const std::string& s) {
  std::vector<key_code> v;
  for (char c : s) v.push_back(ascii_key(c));
  return v;
}

std::vector<key_code> operator+(std::vector<key_code> a, const std::vector<key_code>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
