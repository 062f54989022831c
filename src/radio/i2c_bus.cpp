#include "radio/i2c_bus.h"

#include <algorithm>

#include "platform/message.h"
#include "stdpanel/panels.h"

std::string i2c_bus::label() const {
  return adapter.fd >= 0 || adapter.lost ? adapter.label : i2c_label(i2c_device_path(device));
}

int i2c_bus::claim() {
  i2c_close(adapter);
  last_error.clear();
  claim_error.clear();
  failure_said = false;
  reset_power_asks();
  std::string error;
  if (!i2c_open(device, adapter, error)) {
    error_panel(error.c_str());
    claim_error = error;
    return 0;
  }
  return 1;
}

int i2c_bus::release() {
  ask_off_if_stopped();
  i2c_close(adapter);
  return 1;
}

bus_status i2c_bus::result(i2c_result r, const std::string& error) {
  switch (r) {
    case i2c_result::ok:
      return bus_status::ok;
    case i2c_result::nack:
      return bus_status::no_ack;
    case i2c_result::failed:
      break;
  }
  last_error = error;
  if (!failure_said) {
    failure_said = true;
    error_panel(error.c_str());
  }
  return bus_status::failed;
}

bus_status i2c_bus::write(unsigned addr, const uint8_t* data, unsigned len) {
  addr %= 2048;
  if (len < 1 || len > 16 || (addr % 16) + len > 16)
    return result(i2c_result::failed, message_fill(i2c_messages::cannot_transfer, {label()}));
  uint8_t out[17];
  out[0] = uint8_t(addr & 0xFF);
  std::copy(data, data + len, out + 1);
  std::string error;
  return result(i2c_transfer(adapter, adapter_address(addr), out, len + 1, nullptr, 0, error),
                error);
}

bus_status i2c_bus::read(unsigned addr, uint8_t* data, unsigned len) {
  if (len < 1 || len > 2048)
    return result(i2c_result::failed, message_fill(i2c_messages::cannot_transfer, {label()}));
  // A sequential read in pieces the adapter takes, each addressed anew: the chip's counter would
  // have run on to the same bytes.
  for (unsigned done = 0; done < len;) {
    const unsigned at = (addr + done) % 2048;
    const unsigned n = std::min<unsigned>(unsigned(i2c_max_message), len - done);
    const uint8_t word = uint8_t(at & 0xFF);
    std::string error;
    bus_status s =
        result(i2c_transfer(adapter, adapter_address(at), &word, 1, data + done, n, error), error);
    if (s != bus_status::ok) {
      began = done > 0;
      return s;
    }
    done += n;
  }
  return bus_status::ok;
}

bus_status i2c_bus::poll(unsigned addr) {
  // A one-byte read at the device address: the chip acknowledges it unless it is busy or not
  // there, and a read changes nothing but the chip's counter.
  uint8_t ignored = 0;
  std::string error;
  return result(
      i2c_transfer(adapter, adapter_address(addr % 2048), nullptr, 0, &ignored, 1, error), error);
}
