#include "model/guard.h"

#include <string>

#include "model/channel.h"
#include "model/settings.h"
#include "stdpanel/panels.h"

namespace {

// Every setting a channel file or the radio keeps (not the printer port, which RMP.CFG keeps), as
// one comparable text.
std::string settings_text() {
  std::string s;
  for (int v : {lcd_display, write_protect, ani_timing, c1wait, bptime, c1tran, dtmfcall,
                groupcall, aof, answer, bcl, bs, tot, transfer, monitor, ctcss, scan, beep, power})
    s += std::to_string(v) + ',';
  for (const char* t : {ani_memory, self_code, middle_code, env_code}) s += std::string(t) + ',';
  for (const char* t : auto_dialer_memory) s += std::string(t) + ',';
  return s;
}

// The settings last loaded, saved or read; at start the values at load.
std::string kept_settings = settings_text();
unsigned remember_count = 0;  // calls of remember_settings

}  // namespace

void remember_settings() {
  kept_settings = settings_text();
  ++remember_count;
}

unsigned settings_remembered() { return remember_count; }

int are_you_sure_dialog() {
  if (is_saved == 1) return 1;
  // Blanking the last channel of a file leaves nothing to lose when the settings are the file's.
  if (is_blank_channel_list() && settings_text() == kept_settings) return 1;
  if (!confirmation_panel(8, "Channel Table Not Saved.  Are You Sure?")) return 0;
  is_saved = 1;
  return 1;
}
