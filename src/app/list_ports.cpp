#include "app/list_ports.h"

#include "app/programmer_bus.h"
#include "platform/gpio.h"
#include "platform/i2c.h"
#include "platform/usb.h"
#include "stdpanel/panels.h"

namespace {
std::string hex(unsigned a) {
  char b[8];
  std::snprintf(b, sizeof b, "0x%02X", a);
  return b;
}
}  // namespace

std::string probe_answers(const bool answered[8], uint8_t first) {
  const std::string range = hex(first) + "-" + hex(first + 7u);
  std::string answering;
  int answers = 0;
  for (unsigned b = 0; b < 8; ++b)
    if (answered[b]) answering += (answers++ ? " " : "") + hex(first + b);
  if (answers == 8) return "24C16 answers at " + range;
  if (answers == 0) return "no answer at " + range;
  return "answers at " + answering + " of " + range + ": not a 24C16";
}

std::string probe_adapter(const std::string& device, uint8_t first) {
  i2c_adapter adapter;
  std::string error;
  if (!i2c_open(device, adapter, error)) return error;
  bool answered[8]{};
  for (unsigned b = 0; b < 8; ++b) {
    // A one-byte read: it moves nothing but the chip's address counter.
    uint8_t ignored = 0;
    i2c_result r = i2c_transfer(adapter, uint8_t(first + b), nullptr, 0, &ignored, 1, error);
    if (r == i2c_result::failed) {
      i2c_close(adapter);
      return error;
    }
    answered[b] = r == i2c_result::ok;
  }
  i2c_close(adapter);
  return probe_answers(answered, first);
}

namespace {
std::string said;  // the first message of a programmer probed without the screen
void keep_message(const char* m) {
  if (said.empty()) said = m;
}

std::string probe_programmer(const usb_programmer& p, unsigned khz) {
  std::string error;
  std::unique_ptr<hand_powered_bus> bus = make_programmer_bus(p, khz, error);
  if (!bus) return error;
  said.clear();
  set_message_route(keep_message);
  bool answered[8]{};
  if (bus->claim()) {
    // Block b of the chip answers at 0x50 + b: one look at each of the eight.
    for (unsigned b = 0; b < 8 && said.empty(); ++b)
      answered[b] = bus->poll(b * 256) == bus_status::ok;
    bus->release();
  }
  set_message_route(nullptr);
  return said.empty() ? probe_answers(answered, 0x50) : said;
}
}  // namespace

int list_programmers(bool probe, unsigned khz, std::FILE* out) {
  const std::vector<usb_programmer> found = usb_find_programmers();
  for (const usb_programmer& p : found) {
    std::fprintf(out, "%s\t%s:%s\t%s", usb_label(p.kind).c_str(), p.kind.c_str(), p.path.c_str(),
                 p.serial.empty() ? "-" : p.serial.c_str());
    if (probe) std::fprintf(out, "\t%s", probe_programmer(p, khz).c_str());
    std::fputc('\n', out);
  }
  int serial_mode = 0;
  for (const usb_programmer& p : get_usb_library().devices())
    if (p.vendor == usb_kinds[0].vendor && p.product == ch341a_serial_mode_product) {
      ++serial_mode;
      std::fprintf(out, "CH341A\t-\t%s in serial mode (1a86:5523): set its jumper to I2C/SPI\n",
                   p.path.c_str());
    }
  if (found.empty() && serial_mode == 0) std::fputs("no USB programmer found\n", out);
  return 0;
}

int list_ports(const std::vector<parallel_port_info>& parallel, const std::string& sysfs,
               bool probe, uint8_t first, std::FILE* out) {
  if (parallel.empty()) std::fputs("no parallel port found\n", out);
  for (const parallel_port_info& p : parallel)
    std::fprintf(out, "LPT%d\t%s\t%s\n", p.lpt, p.device.empty() ? "-" : p.device.c_str(),
                 p.name.c_str());
  const std::vector<i2c_adapter_info> adapters = i2c_list_adapters(sysfs);
  if (adapters.empty())
    std::fputs("no I2C adapter found (is the i2c-dev module loaded?)\n", out);
  for (const i2c_adapter_info& a : adapters) {
    std::fprintf(out, "I2C-%d\t%s\t%s", a.bus, a.device.c_str(),
                 a.name.empty() ? "(no name)" : a.name.c_str());
    if (probe) std::fprintf(out, "\t%s", probe_adapter(a.device, first).c_str());
    std::fputc('\n', out);
  }
  const std::vector<gpio_chip_info> chips = gpio_list_chips(sysfs);
  if (chips.empty()) std::fputs("no GPIO chip found\n", out);
  for (const gpio_chip_info& c : chips) {
    std::fprintf(out, "%s\t%s\t%s", c.name.c_str(), c.device.c_str(), c.label.c_str());
    if (c.opened) std::fprintf(out, "\t%u lines", c.lines);
    std::fputc('\n', out);
  }
  return 0;
}
