#include "app/main_window.h"

#include "model/guard.h"
#include "ui/keys.h"
#include "ui/tcua.h"

// Until the channel list is in place the main window only waits for Alt-X.
void run_app(const char*) {
  for (;;) {
    key_code k = my_getch_at(24, 79);
    if (k == keys::alt_x && are_you_sure_dialog()) return;
  }
}
