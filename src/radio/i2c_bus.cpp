#include "radio/i2c_bus.h"

#include <algorithm>

#include "platform/clock.h"
#include "stdpanel/panels.h"

std::string i2c_bus::label() const {
  return adapter.fd >= 0 || adapter.lost ? adapter.label : i2c_label(i2c_device_path(device));
}

int i2c_bus::claim() {
  i2c_close(adapter);
  last_error.clear();
  claim_error.clear();
  failure_said = false;
  off_asked = false;
  std::string error;
  if (!i2c_open(device, adapter, error)) {
    error_panel(error.c_str());
    claim_error = error;
    return 0;
  }
  return 1;
}

int i2c_bus::release() {
  // A Write stopped half-way leaves the radio off on the writer: here the user switches it off.
  if (off_asked) error_panel("Switch the Radio Off: It Must Not Run on a Write Stopped Half-Way");
  off_asked = false;
  i2c_close(adapter);
  return 1;
}

void i2c_bus::power_off() { off_asked = true; }

void i2c_bus::power_on() {
  if (!off_asked) return;
  off_asked = false;
  error_panel("Switch the Radio Off and On: It Starts With Its New Memory");
}

void i2c_bus::bring_up() {
  // The radio is already on when its chip answers: no wait at all then.
  if (poll(0) != bus_status::no_ack) return;
  const std::string ask = label() + " Cannot Switch the Radio On: Switch It On Now";
  error_panel(ask.c_str());
  const uint64_t until = clock_now_ms() + i2c_find_chip_ms;
  while (clock_now_ms() < until) {
    delay_ms(i2c_find_chip_every_ms);
    if (poll(0) != bus_status::no_ack) return;
  }
  // Still silent: the transfers that follow find no acknowledge, and the command says so.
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
    return result(i2c_result::failed, label() + ": The Adapter Cannot Make This Transfer");
  uint8_t out[17];
  out[0] = uint8_t(addr & 0xFF);
  std::copy(data, data + len, out + 1);
  std::string error;
  return result(i2c_transfer(adapter, adapter_address(addr), out, len + 1, nullptr, 0, error),
                error);
}

bus_status i2c_bus::read(unsigned addr, uint8_t* data, unsigned len) {
  if (len < 1 || len > 2048)
    return result(i2c_result::failed, label() + ": The Adapter Cannot Make This Transfer");
  // A sequential read in pieces the adapter takes, each addressed anew: the chip's counter would
  // have run on to the same bytes.
  for (unsigned done = 0; done < len;) {
    const unsigned at = (addr + done) % 2048;
    const unsigned n = std::min<unsigned>(unsigned(i2c_max_message), len - done);
    const uint8_t word = uint8_t(at & 0xFF);
    std::string error;
    bus_status s =
        result(i2c_transfer(adapter, adapter_address(at), &word, 1, data + done, n, error), error);
    if (s != bus_status::ok) return s;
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
