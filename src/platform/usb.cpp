#include "platform/usb.h"

#include <libusb.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>

#include "platform/in_use.h"
#include "platform/message.h"

// What the USB programmers say; LABEL is the programmer's kind as people write it (CH341A),
// PATH its place on the bus (1-4.2).
namespace usb_messages {
constexpr const char* serial_mode =
    "CH341A %s Is in Serial Mode (1a86:5523): Set Its Jumper to I2C/SPI and Replug It";
constexpr const char* unknown_kind = "unknown programmer '%s' (the kinds: %s)";
constexpr const char* no_path = "%s: no USB path after '%s:' (such as %s:1-4.2)";
constexpr const char* other_device = "USB %s is %s, not a %s";
constexpr const char* none_at_path = "no %s at USB %s (rmp --list-ports lists the programmers)";
constexpr const char* none_plugged_in = "no %s plugged in";
constexpr const char* several = "%s %ss plugged in: choose one with --i2c";
constexpr const char* no_permission = "%s %s: No Permission (udev Rule, Replug, or Group plugdev)";
constexpr const char* not_there = "%s %s: Not There (Unplugged?)";
constexpr const char* cannot_open = "%s %s: Cannot Be Opened";
constexpr const char* gone = "%s: The Programmer Has Gone (Unplugged?)";
constexpr const char* short_reply = "%s: Short Reply (%s of %s Bytes)";
constexpr const char* timed_out = "%s: The Programmer Does Not Answer (Timed Out)";
constexpr const char* overflow = "%s: Malformed Reply (Longer Than Asked For)";
constexpr const char* stall = "%s: The Programmer Refused the Transfer (Stall)";
constexpr const char* failed = "%s: USB Transfer Failed";
constexpr const char* cannot_detach = "%s %s: Its Kernel Driver Cannot Be Detached%s";
constexpr const char* no_permission_note = " (No Permission)";
constexpr const char* not_given_back = "%s: Its Kernel Driver Was Not Given Back (Replug It)";
constexpr const char* not_open = "%s: Not Open";
}  // namespace usb_messages

// ---- libusb ------------------------------------------------------------------------------------
namespace {
usb_status status_of(int libusb_error) {
  switch (libusb_error) {
    case LIBUSB_SUCCESS: return usb_status::ok;
    case LIBUSB_ERROR_TIMEOUT: return usb_status::timeout;
    case LIBUSB_ERROR_NO_DEVICE: return usb_status::no_device;
    case LIBUSB_ERROR_ACCESS: return usb_status::access;
    case LIBUSB_ERROR_BUSY: return usb_status::busy;
    case LIBUSB_ERROR_NOT_FOUND: return usb_status::not_found;
    case LIBUSB_ERROR_PIPE: return usb_status::pipe;
    case LIBUSB_ERROR_OVERFLOW: return usb_status::overflow;
    case LIBUSB_ERROR_IO: return usb_status::io;
    default: return usb_status::other;
  }
}

usb_status status_of_transfer(libusb_transfer_status s) {
  switch (s) {
    case LIBUSB_TRANSFER_COMPLETED: return usb_status::ok;
    case LIBUSB_TRANSFER_TIMED_OUT:
    case LIBUSB_TRANSFER_CANCELLED: return usb_status::timeout;
    case LIBUSB_TRANSFER_NO_DEVICE: return usb_status::no_device;
    case LIBUSB_TRANSFER_STALL: return usb_status::pipe;
    case LIBUSB_TRANSFER_OVERFLOW: return usb_status::overflow;
    default: return usb_status::io;
  }
}

// The kernel's name of a port path: the bus, a dash, the ports from the root hub, dotted.
std::string port_path(libusb_device* dev) {
  uint8_t ports[8];
  const int n = libusb_get_port_numbers(dev, ports, sizeof ports);
  std::string path = std::to_string(libusb_get_bus_number(dev));
  for (int i = 0; i < n; ++i) path += (i == 0 ? "-" : ".") + std::to_string(ports[i]);
  return path;
}

// The serial number as the kernel read it at plugging in: no need to open the device (which the
// user may not be allowed to) to list it.
std::string sysfs_serial(const std::string& path) {
  std::ifstream f("/sys/bus/usb/devices/" + path + "/serial");
  std::string line;
  if (f) std::getline(f, line);
  while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
  return line;
}

bool known(uint16_t vendor, uint16_t product) {
  for (const usb_kind& k : usb_kinds)
    if (k.vendor == vendor && k.product == product) return true;
  return vendor == usb_kinds[0].vendor && product == ch341a_serial_mode_product;
}

// One exchange's two transfers and where they have got to.
struct exchange_state {
  libusb_transfer* out = nullptr;
  libusb_transfer* in = nullptr;
  bool out_done = false, in_done = false;
  usb_status out_status = usb_status::ok, in_status = usb_status::ok;
  uint8_t* in_buffer = nullptr;
  size_t in_len = 0, got = 0;
};

void LIBUSB_CALL out_finished(libusb_transfer* t) {
  auto* x = static_cast<exchange_state*>(t->user_data);
  x->out_done = true;
  x->out_status = status_of_transfer(t->status);
}

void LIBUSB_CALL in_finished(libusb_transfer* t) {
  auto* x = static_cast<exchange_state*>(t->user_data);
  x->in_status = status_of_transfer(t->status);
  if (x->in_status == usb_status::ok) x->got += size_t(t->actual_length);
  // A short packet ends a transfer: the replies of later packets come in another one.
  if (x->in_status == usb_status::ok && x->got < x->in_len) {
    t->buffer = x->in_buffer + x->got;
    t->length = int(x->in_len - x->got);
    if (libusb_submit_transfer(t) == 0) return;
    x->in_status = usb_status::io;
  }
  x->in_done = true;
}

struct libusb_host : usb_library {
  libusb_context* ctx = nullptr;
  libusb_device_handle* handle = nullptr;

  ~libusb_host() override { close(); }

  std::vector<usb_programmer> devices() override {
    std::vector<usb_programmer> found;
    libusb_context* c = nullptr;
    if (libusb_init(&c) != 0) return found;
    libusb_device** list = nullptr;
    const ssize_t n = libusb_get_device_list(c, &list);
    for (ssize_t i = 0; i < n; ++i) {
      libusb_device_descriptor d{};
      if (libusb_get_device_descriptor(list[i], &d) != 0) continue;
      usb_programmer p;
      p.vendor = d.idVendor;
      p.product = d.idProduct;
      p.bus = libusb_get_bus_number(list[i]);
      p.address = libusb_get_device_address(list[i]);
      p.path = port_path(list[i]);
      if (known(p.vendor, p.product) && d.iSerialNumber) p.serial = sysfs_serial(p.path);
      found.push_back(p);
    }
    if (n >= 0) libusb_free_device_list(list, 1);
    libusb_exit(c);
    return found;
  }

  usb_status open(int bus, int address) override {
    close();
    if (libusb_init(&ctx) != 0) {
      ctx = nullptr;
      return usb_status::other;
    }
    libusb_device** list = nullptr;
    const ssize_t n = libusb_get_device_list(ctx, &list);
    usb_status s = usb_status::no_device;
    for (ssize_t i = 0; i < n; ++i)
      if (libusb_get_bus_number(list[i]) == bus && libusb_get_device_address(list[i]) == address)
        s = status_of(libusb_open(list[i], &handle));
    if (n >= 0) libusb_free_device_list(list, 1);
    if (s != usb_status::ok) close();
    return s;
  }

  usb_status kernel_driver_active(int interface, bool& active) override {
    const int r = libusb_kernel_driver_active(handle, interface);
    active = r == 1;
    return r < 0 ? status_of(r) : usb_status::ok;
  }
  usb_status detach_kernel_driver(int i) override {
    return status_of(libusb_detach_kernel_driver(handle, i));
  }
  usb_status attach_kernel_driver(int i) override {
    return status_of(libusb_attach_kernel_driver(handle, i));
  }
  usb_status claim_interface(int i) override { return status_of(libusb_claim_interface(handle, i)); }
  usb_status release_interface(int i) override {
    return status_of(libusb_release_interface(handle, i));
  }

  usb_status exchange(uint8_t out_ep, const uint8_t* out, size_t out_len, uint8_t in_ep,
                      uint8_t* in, size_t in_len, size_t& got, unsigned timeout_ms) override {
    got = 0;
    if (!handle) return usb_status::no_device;
    exchange_state x;
    x.in_buffer = in;
    x.in_len = in_len;
    x.out = libusb_alloc_transfer(0);
    x.in = in_len ? libusb_alloc_transfer(0) : nullptr;
    // The reads are submitted first, so that no reply waits for want of a transfer to take it.
    if (x.in) {
      libusb_fill_bulk_transfer(x.in, handle, in_ep, in, int(in_len), in_finished, &x, 0);
      if (libusb_submit_transfer(x.in) != 0) x.in_done = true, x.in_status = usb_status::io;
    } else {
      x.in_done = true;
    }
    libusb_fill_bulk_transfer(x.out, handle, out_ep, const_cast<uint8_t*>(out), int(out_len),
                              out_finished, &x, 0);
    if (const int r = libusb_submit_transfer(x.out); r != 0)
      x.out_done = true, x.out_status = status_of(r);

    // Both transfers end by the deadline: what has not by then is cancelled and waited for.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    bool cancelled = false;
    while (!x.out_done || !x.in_done) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline && !cancelled) {
        if (!x.out_done) libusb_cancel_transfer(x.out);
        if (!x.in_done) libusb_cancel_transfer(x.in);
        cancelled = true;
      }
      timeval tv{0, 20000};
      if (libusb_handle_events_timeout_completed(ctx, &tv, nullptr) != 0 && cancelled) break;
      // A device gone before the cancel is taken: the transfers are given up on.
      if (cancelled && std::chrono::steady_clock::now() - deadline > std::chrono::seconds(2))
        break;
    }
    got = x.got;
    const bool finished = x.out_done && x.in_done;
    if (finished) {
      libusb_free_transfer(x.out);
      if (x.in) libusb_free_transfer(x.in);
    }
    if (!finished) return usb_status::timeout;  // left allocated: libusb may still hold them
    if (x.out_status != usb_status::ok) return x.out_status;
    if (x.in_status != usb_status::ok) return x.in_status;
    return got == in_len ? usb_status::ok : usb_status::timeout;
  }

  void close() override {
    if (handle) libusb_close(handle);
    handle = nullptr;
    if (ctx) libusb_exit(ctx);
    ctx = nullptr;
  }
};

libusb_host machine_library;
usb_library* installed_library = nullptr;
}  // namespace

void set_usb_library(usb_library* library) { installed_library = library; }
usb_library& get_usb_library() { return installed_library ? *installed_library : machine_library; }

// ---- kinds -------------------------------------------------------------------------------------
const usb_kind* usb_kind_named(const std::string& name) {
  for (const usb_kind& k : usb_kinds)
    if (name == k.name) return &k;
  return nullptr;
}

std::string usb_kind_list() {
  std::string s;
  for (const usb_kind& k : usb_kinds) s += (s.empty() ? "" : ", ") + std::string(k.name);
  return s;
}

std::string usb_label(const std::string& kind) {
  const usb_kind* k = usb_kind_named(kind);
  return k ? k->label : kind;
}

// ---- finding -----------------------------------------------------------------------------------
namespace {
const usb_kind* kind_of(const usb_programmer& p) {
  for (const usb_kind& k : usb_kinds)
    if (k.vendor == p.vendor && k.product == p.product) return &k;
  return nullptr;
}

bool serial_mode(const usb_programmer& p) {
  return p.vendor == usb_kinds[0].vendor && p.product == ch341a_serial_mode_product;
}

std::string serial_mode_message(const std::string& path) {
  return message_fill(usb_messages::serial_mode, {path});
}
}  // namespace

std::vector<usb_programmer> usb_find_programmers() {
  std::vector<usb_programmer> found;
  for (usb_programmer p : get_usb_library().devices())
    if (const usb_kind* k = kind_of(p)) {
      p.kind = k->name;
      found.push_back(p);
    }
  std::sort(found.begin(), found.end(), [](const usb_programmer& a, const usb_programmer& b) {
    return a.kind != b.kind ? a.kind < b.kind : a.path < b.path;
  });
  return found;
}

bool usb_choose(const std::string& kind, const std::string& path, bool path_given,
                usb_programmer& chosen, std::string& error) {
  const usb_kind* k = usb_kind_named(kind);
  if (!k) {
    error = message_fill(usb_messages::unknown_kind, {kind, usb_kind_list()});
    return false;
  }
  const std::string label = k->label;
  if (path_given && path.empty()) {
    error = message_fill(usb_messages::no_path, {label, kind, kind});
    return false;
  }
  const std::vector<usb_programmer> all = get_usb_library().devices();
  std::vector<usb_programmer> of_kind;
  for (const usb_programmer& p : all) {
    if (p.vendor != k->vendor || p.product != k->product) continue;
    usb_programmer q = p;
    q.kind = k->name;
    of_kind.push_back(q);
  }
  if (path_given) {
    for (const usb_programmer& p : of_kind)
      if (p.path == path) return chosen = p, true;
    for (const usb_programmer& p : all) {
      if (p.path != path) continue;
      if (k == &usb_kinds[0] && serial_mode(p)) {
        error = serial_mode_message(path);
        return false;
      }
      char ids[16];
      std::snprintf(ids, sizeof ids, "%04x:%04x", p.vendor, p.product);
      const usb_kind* other = kind_of(p);
      const std::string what =
          other ? std::string(other->label[0] == 'F' ? "an " : "a ") + other->label + " (" + ids +
                      ")"
                : std::string(ids);
      error = message_fill(usb_messages::other_device, {path, what, label});
      return false;
    }
    error = message_fill(usb_messages::none_at_path, {label, path});
    return false;
  }
  if (of_kind.size() == 1) return chosen = of_kind.front(), true;
  if (of_kind.empty()) {
    for (const usb_programmer& p : all)
      if (k == &usb_kinds[0] && serial_mode(p)) {
        error = serial_mode_message(p.path);
        return false;
      }
    error = message_fill(usb_messages::none_plugged_in, {label});
    return false;
  }
  std::sort(of_kind.begin(), of_kind.end(),
            [](const usb_programmer& a, const usb_programmer& b) { return a.path < b.path; });
  error = message_fill(usb_messages::several, {std::to_string(of_kind.size()), label});
  for (size_t i = 0; i < of_kind.size(); ++i)
    error += (i ? ", " : " ") + kind + ":" + of_kind[i].path;
  return false;
}

// ---- messages ----------------------------------------------------------------------------------
std::string usb_open_message(const std::string& label, const std::string& path, usb_status s) {
  switch (s) {
    case usb_status::busy: return in_use_message(label);
    case usb_status::access:
      return message_fill(usb_messages::no_permission, {label, path});
    case usb_status::no_device:
    case usb_status::not_found: return message_fill(usb_messages::not_there, {label, path});
    default: return message_fill(usb_messages::cannot_open, {label, path});
  }
}

std::string usb_exchange_message(const std::string& label, usb_status s, size_t got,
                                 size_t expected) {
  switch (s) {
    case usb_status::no_device: return message_fill(usb_messages::gone, {label});
    case usb_status::timeout:
      if (got > 0 && got < expected)
        return message_fill(usb_messages::short_reply,
                            {label, std::to_string(got), std::to_string(expected)});
      return message_fill(usb_messages::timed_out, {label});
    case usb_status::overflow: return message_fill(usb_messages::overflow, {label});
    case usb_status::pipe: return message_fill(usb_messages::stall, {label});
    default: return message_fill(usb_messages::failed, {label});
  }
}

// ---- one programmer for one command -------------------------------------------------------------
bool usb_open(const usb_programmer& programmer, const std::string& label, usb_session& session,
              std::string& error) {
  usb_library& lib = get_usb_library();
  session = usb_session{};
  session.label = label;
  // A replug gives the programmer a new address but keeps its path.
  usb_programmer at = programmer;
  for (const usb_programmer& p : lib.devices())
    if (p.path == programmer.path && p.vendor == programmer.vendor &&
        p.product == programmer.product)
      at = p;
  if (usb_status s = lib.open(at.bus, at.address); s != usb_status::ok) {
    error = usb_open_message(label, programmer.path, s);
    return false;
  }
  session.open = true;
  bool active = false;
  if (lib.kernel_driver_active(0, active) == usb_status::ok && active) {
    if (usb_status s = lib.detach_kernel_driver(0); s != usb_status::ok) {
      error = message_fill(usb_messages::cannot_detach,
                           {label, programmer.path,
                            s == usb_status::access ? usb_messages::no_permission_note : ""});
      lib.close();
      session.open = false;
      return false;
    }
    session.detached = true;
  }
  if (usb_status s = lib.claim_interface(0); s != usb_status::ok) {
    error = usb_open_message(label, programmer.path, s);
    std::string ignored;
    usb_close(session, ignored);
    return false;
  }
  return true;
}

void usb_close(usb_session& session, std::string& note) {
  note.clear();
  if (!session.open) return;
  usb_library& lib = get_usb_library();
  lib.release_interface(0);
  if (session.detached) {
    const usb_status s = lib.attach_kernel_driver(0);
    if (s != usb_status::ok && s != usb_status::no_device)
      note = message_fill(usb_messages::not_given_back, {session.label});
  }
  lib.close();
  session.open = false;
  session.detached = false;
}

bool usb_exchange(usb_session& session, uint8_t out_ep, const uint8_t* out, size_t out_len,
                  uint8_t in_ep, uint8_t* in, size_t in_len, std::string& error) {
  if (session.lost) {
    error = session.lost_why;
    return false;
  }
  if (!session.open) {
    error = message_fill(usb_messages::not_open, {session.label});
    return false;
  }
  size_t got = 0;
  const usb_status s = get_usb_library().exchange(out_ep, out, out_len, in_ep, in, in_len, got,
                                                  usb_exchange_timeout_ms);
  if (s == usb_status::ok) return true;
  // Replies still under way would answer the next exchange's questions: the programmer is done
  // with for this command.
  session.lost = true;
  session.lost_why = error = usb_exchange_message(session.label, s, got, in_len);
  return false;
}
