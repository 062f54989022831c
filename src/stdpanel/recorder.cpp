#include "stdpanel/panels.h"

namespace {
panel_recorder* current = nullptr;  // not owned; installed by tests
}

void set_panel_recorder(panel_recorder* recorder) { current = recorder; }
panel_recorder* get_panel_recorder() { return current; }
