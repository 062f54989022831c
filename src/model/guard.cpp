#include "model/guard.h"

#include "model/channel.h"
#include "model/settings.h"
#include "stdpanel/panels.h"

int are_you_sure_dialog() {
  if (is_blank_channel_list() || is_saved == 1) return 1;
  if (!confirmation_panel(8, "Channel Table Not Saved.  Are You Sure?")) return 0;
  is_saved = 1;
  return 1;
}
