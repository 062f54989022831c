#include "platform/port.h"

namespace {
port_backend* installed = nullptr;   // null: the real ports
port_device* claimed = nullptr;      // the port of the running command
port_backend* claimed_from = nullptr;  // whose port it is, so it goes back to the right backend
uint16_t claimed_base = 0;           // its data register; status is the next address
}  // namespace

port_backend& get_port_backend() { return installed ? *installed : real_port_backend(); }

void set_port_backend(port_backend* backend) {
  std::string ignored;
  port_release(ignored);
  installed = backend;
}

uint16_t printer_port_base(int n, std::string& why) {
  if (n < 1 || n > 3) {
    why = port_messages::not_lpt;
    return 0;
  }
  return get_port_backend().lpt_base(n, why);
}

bool port_claim(uint16_t base, std::string& error) {
  if (claimed && !port_release(error)) return false;
  if (base == 0) {
    error = port_messages::none_selected;
    return false;
  }
  port_backend& backend = get_port_backend();
  port_device* device = backend.claim(base, error);
  if (!device) return false;
  claimed = device;
  claimed_from = &backend;
  claimed_base = base;
  return true;
}

bool port_release(std::string& error) {
  if (!claimed) return true;
  port_device* device = claimed;
  port_backend* backend = claimed_from;
  claimed = nullptr;
  claimed_from = nullptr;
  claimed_base = 0;
  return backend->release(device, error);
}

bool port_claimed() { return claimed != nullptr; }

void port_out(uint16_t address, uint8_t value) {
  if (claimed && address == claimed_base) claimed->write_data(value);
}

uint8_t port_in(uint16_t address) {
  if (!claimed) return 0xFF;
  if (address == claimed_base) return claimed->read_data();
  if (address == uint16_t(claimed_base + 1)) return claimed->read_status();
  return 0xFF;
}
