// Input made before a panel showed, while the program was busy with work that reads no keys.
#include "platform/keyboard.h"
#include "stdpanel/panels.h"

namespace {
int holders = 0;  // typed_input_dropped scopes alive; they nest
}  // namespace

typed_input_dropped::typed_input_dropped() { ++holders; }
typed_input_dropped::~typed_input_dropped() { --holders; }

void drop_typed_input() {
  if (holders > 0) platform_discard_input();
}
