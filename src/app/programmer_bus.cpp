#include "app/programmer_bus.h"

#include "platform/usb.h"
#include "radio/ch341a_bus.h"

std::unique_ptr<hand_powered_bus> make_programmer_bus(const usb_programmer& programmer,
                                                      unsigned khz, std::string& error) {
  if (programmer.kind == "ch341a") return std::make_unique<ch341a_bus>(programmer, khz);
  // The FT232H's MPSSE interface is being built beside this one.
  error = usb_label(programmer.kind) + " " + programmer.path + ": not built yet in this version";
  return nullptr;
}
