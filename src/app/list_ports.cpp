#include "app/list_ports.h"

#include "platform/gpio.h"
#include "platform/i2c.h"

namespace {
std::string hex(unsigned a) {
  char b[8];
  std::snprintf(b, sizeof b, "0x%02X", a);
  return b;
}
}  // namespace

std::string probe_adapter(const std::string& device, uint8_t first) {
  i2c_adapter adapter;
  std::string error;
  if (!i2c_open(device, adapter, error)) return error;
  const std::string range = hex(first) + "-" + hex(first + 7u);
  std::string answering;
  int answers = 0;
  for (unsigned b = 0; b < 8; ++b) {
    // A one-byte read: it moves nothing but the chip's address counter.
    uint8_t ignored = 0;
    i2c_result r = i2c_transfer(adapter, uint8_t(first + b), nullptr, 0, &ignored, 1, error);
    if (r == i2c_result::failed) {
      i2c_close(adapter);
      return error;
    }
    if (r == i2c_result::ok) {
      answering += (answers++ ? " " : "") + hex(first + b);
    }
  }
  i2c_close(adapter);
  if (answers == 8) return "24C16 answers at " + range;
  if (answers == 0) return "no answer at " + range;
  return "answers at " + answering + " of " + range + ": not a 24C16";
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
