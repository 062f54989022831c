// The machine's parallel ports through libieee1284 (ppdev underneath): LPT1-LPT3 are the first,
// second and third port it finds, unless --port names another.
//
// ieee1284_find_ports lists the three legacy addresses through /dev/port even where no port
// exists, so a port counts as present only when it opens. The one exception is a ppdev device
// the user may not open: it exists, and claiming it says why it cannot be used.
#include <ieee1284.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/in_use.h"
#include "platform/message.h"
#include "platform/port.h"

namespace {

// A claimed port. The data register is kept as a shadow byte read once at claim time: ppdev can
// read the data latch, but every read is a system call, and the link reads before every write.
struct ieee1284_device : port_device {
  parport* port = nullptr;
  uint8_t shadow = 0;  // what the data register holds

  void write_data(uint8_t value) override {
    ieee1284_write_data(port, value);
    shadow = value;
  }
  uint8_t read_data() override { return shadow; }
  uint8_t read_status() override {
    int s = ieee1284_read_status(port);
    if (s < 0) return 0xFF;  // a status the port cannot give reads as a floating bus
    // libieee1284 gives signal levels; the PC register has BUSY inverted.
    return uint8_t(s ^ S1284_INVERTED);
  }
};

struct lpt_entry {
  parport* port = nullptr;  // null: no such port
  uint16_t base = 0;
};

std::string port_label(const parport* p) {
  return p->name ? p->name : (p->filename ? p->filename : "port");
}

// True when the port's device file exists but this user may not open it.
bool permission_denied(const parport* p) {
  if (!p->filename || std::strcmp(p->filename, "/dev/port") == 0) return false;
  return access(p->filename, R_OK | W_OK) != 0 && (errno == EACCES || errno == EPERM);
}

struct ieee1284_backend : port_backend {
  parport_list list{};
  bool listed = false;
  std::string names[3];        // --port overrides, empty when LPTn is the n-th port found
  lpt_entry lpt[3];            // the current mapping
  ieee1284_device device;      // the claimed port, when device.port is set

  ~ieee1284_backend() override {
    if (device.port) {
      ieee1284_release(device.port);
      ieee1284_close(device.port);
    }
    if (listed) ieee1284_free_ports(&list);
  }

  // Lists the ports again (a USB adapter may have come or gone) and maps LPT1-LPT3.
  void refresh() {
    if (device.port) return;  // the list owns the claimed port
    if (listed) ieee1284_free_ports(&list);
    listed = ieee1284_find_ports(&list, 0) == E1284_OK;
    if (!listed) list = parport_list{};

    std::vector<parport*> present;
    for (int i = 0; i < list.portc; ++i)
      if (usable(list.portv[i])) present.push_back(list.portv[i]);

    for (int n = 0; n < 3; ++n) {
      lpt[n] = lpt_entry{};
      if (!names[n].empty()) {
        lpt[n].port = find_named(names[n]);
      } else if (size_t(n) < present.size()) {
        lpt[n].port = present[n];
      }
    }
    // The link addresses ports by base; a port without a known 16-bit base gets one of its own.
    for (int n = 0; n < 3; ++n) {
      if (!lpt[n].port) continue;
      unsigned long b = lpt[n].port->base_addr;
      bool taken = false;
      for (int m = 0; m < n; ++m)
        if (lpt[m].port && lpt[m].base == b && lpt[m].port != lpt[n].port) taken = true;
      lpt[n].base = (b == 0 || b > 0xFFF0 || taken) ? uint16_t(0xFF00 + 0x10 * n) : uint16_t(b);
    }
  }

  static bool usable(parport* p) {
    int caps = 0;
    if (ieee1284_open(p, 0, &caps) == E1284_OK) {
      ieee1284_close(p);
      return true;
    }
    return permission_denied(p);
  }

  parport* find_named(const std::string& name) {
    for (int i = 0; i < list.portc; ++i) {
      parport* p = list.portv[i];
      if ((p->name && name == p->name) || (p->filename && name == p->filename)) return p;
    }
    return nullptr;
  }

  uint16_t lpt_base(int n, std::string& why) override {
    refresh();
    const lpt_entry& e = lpt[n - 1];
    if (e.port) return e.base;
    if (!names[n - 1].empty())
      why = message_fill(port_messages::no_port_named, {std::to_string(n), names[n - 1]});
    else
      why = message_fill(port_messages::not_found, {std::to_string(n)});
    return 0;
  }

  port_device* claim(uint16_t base, std::string& error) override {
    parport* p = nullptr;
    for (const lpt_entry& e : lpt)
      if (e.port && e.base == base) p = e.port;
    if (!p) {
      error = port_messages::no_port_at_address;
      return nullptr;
    }
    int caps = 0;
    int r = ieee1284_open(p, F1284_EXCL, &caps);
    if (r != E1284_OK) {
      if (permission_denied(p))
        error = message_fill(port_messages::permission_denied, {port_label(p)});
      else if (r == E1284_NOMEM)
        error = message_fill(port_messages::out_of_memory, {port_label(p)});
      else
        error = message_fill(port_messages::cannot_open, {port_label(p), std::to_string(r)});
      return nullptr;
    }
    if (ieee1284_claim(p) != E1284_OK) {
      ieee1284_close(p);
      error = in_use_message(port_label(p) + ": Port");
      return nullptr;
    }
    ieee1284_data_dir(p, 0);  // forward: the writer is driven from the data lines
    device.port = p;
    int d = ieee1284_read_data(p);
    device.shadow = d < 0 ? 0 : uint8_t(d);
    return &device;
  }

  bool release(port_device* d, std::string&) override {
    if (d == &device && device.port) {
      ieee1284_release(device.port);
      ieee1284_close(device.port);
      device.port = nullptr;
    }
    return true;
  }
};

ieee1284_backend& backend() {
  static ieee1284_backend b;
  return b;
}

}  // namespace

port_backend& real_port_backend() { return backend(); }

std::vector<parallel_port_info> list_parallel_ports() {
  ieee1284_backend& b = backend();
  b.refresh();
  std::vector<parallel_port_info> found;
  for (int n = 0; n < 3; ++n) {
    const parport* p = b.lpt[n].port;
    if (!p) continue;
    found.push_back({n + 1, p->name ? p->name : "", p->filename ? p->filename : ""});
  }
  return found;
}

bool set_port_name(int n, const std::string& name, std::string& error) {
  if (n < 1 || n > 3) {
    error = "--port names LPT1, LPT2 or LPT3";
    return false;
  }
  if (name.empty()) {
    error = "--port LPT" + std::to_string(n) + "= needs a port name";
    return false;
  }
  backend().names[n - 1] = name;
  return true;
}
