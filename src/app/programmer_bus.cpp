#include "app/programmer_bus.h"

#include "platform/usb.h"
#include "radio/ch341a_bus.h"
#include "radio/ft232h_bus.h"

std::unique_ptr<hand_powered_bus> make_programmer_bus(const usb_programmer& programmer,
                                                      unsigned khz, std::string& error) {
  if (programmer.kind == "ch341a") return std::make_unique<ch341a_bus>(programmer, khz);
  if (programmer.kind == "ft232h") return std::make_unique<ft232h_bus>(programmer, khz);
  error = usb_label(programmer.kind) + " " + programmer.path + ": not built in this version";
  return nullptr;
}
