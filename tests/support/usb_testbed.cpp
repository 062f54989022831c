#include "usb_testbed.h"

#include <sys/ioctl.h>
#include <linux/usbdevice_fs.h>
#include <umockdev.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>

#include "umockdev_preload.h"

// ---- the preload --------------------------------------------------------------------------
// umockdev redirects /sys and /dev only in a process that started with its preload library, so
// an executable that links this file starts itself once more with it, before anything else runs.
namespace {
bool preloaded() {
  const char* p = std::getenv("LD_PRELOAD");
  return p && std::strstr(p, "libumockdev-preload");
}

struct start_under_preload {
  start_under_preload() {
    if (preloaded() || std::getenv("RMP_UNDER_UMOCKDEV")) return;
    add_umockdev_preload();
    setenv("RMP_UNDER_UMOCKDEV", "1", 1);  // once only: a preload that does not load fails below
    std::ifstream f("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<std::string> words;
    for (size_t at = 0; at < all.size();) {
      const size_t end = all.find('\0', at);
      words.push_back(all.substr(at, end - at));
      at = end == std::string::npos ? all.size() : end + 1;
    }
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execv("/proc/self/exe", argv.data());
    std::perror("usb_testbed: starting again under the umockdev preload");
    std::_Exit(127);
  }
} started;
}  // namespace

// ---- descriptors ------------------------------------------------------------------------------
namespace {
void put16(std::vector<uint8_t>& d, unsigned v) {
  d.push_back(uint8_t(v & 0xFF));
  d.push_back(uint8_t(v >> 8));
}
}  // namespace

std::vector<uint8_t> usb_testbed_descriptors(const usb_testbed_device& dev) {
  std::vector<uint8_t> d;
  const bool high = dev.speed_mbps >= 480;
  // Device: USB 1.1 or 2.0, 64-byte control endpoint, strings 1 2 3 where the device has them.
  d.insert(d.end(), {18, 1});
  put16(d, high ? 0x0200 : 0x0110);
  d.insert(d.end(), {dev.device_class, 0, 0, 64});
  put16(d, dev.vendor);
  put16(d, dev.product);
  put16(d, dev.bcd_device);
  d.push_back(dev.manufacturer.empty() ? 0 : 1);
  d.push_back(dev.product_name.empty() ? 0 : 2);
  d.push_back(dev.serial.empty() ? 0 : 3);
  d.push_back(1);
  // Configuration 1 with interface 0 and its endpoints, bus-powered, 100 mA.
  const unsigned total = 9 + 9 + 7 * unsigned(dev.endpoints.size());
  d.insert(d.end(), {9, 2});
  put16(d, total);
  d.insert(d.end(), {1, 1, 0, 0x80, 50});
  d.insert(d.end(), {9, 4, 0, 0, uint8_t(dev.endpoints.size()), dev.device_class,
                     uint8_t(dev.device_class == 9 ? 0 : 0xFF),
                     uint8_t(dev.device_class == 9 ? 0 : 0xFF), 0});
  for (const usb_testbed_endpoint& e : dev.endpoints) {
    d.insert(d.end(), {7, 5, e.address, e.attributes});
    put16(d, e.max_packet);
    d.push_back(e.interval);
  }
  return d;
}

// ---- the testbed ----------------------------------------------------------------------------
namespace {
struct urb_entry {
  UMockdevIoctlData* urb = nullptr;  // the submitted usbdevfs_urb, referenced until reaped
  bool done = false;
  int status = 0;
  int actual = 0;
};

struct emulated {
  usb_testbed_device device;
  usb_testbed_function* function = nullptr;
  usb_testbed_state state;
  std::string node;    // /dev/bus/usb/BBB/DDD
  std::string sysfs;   // /sys/devices/...
  std::vector<urb_entry> flying, discarded;
};

std::string hex_of(const std::vector<uint8_t>& bytes) {
  std::string s;
  char b[3];
  for (uint8_t v : bytes) {
    std::snprintf(b, sizeof b, "%02x", v);
    s += b;
  }
  return s;
}

std::string three(int n) {
  char b[8];
  std::snprintf(b, sizeof b, "%03d", n);
  return b;
}
}  // namespace

struct usb_testbed::impl {
  UMockdevTestbed* testbed = nullptr;
  UMockdevIoctlBase* handler = nullptr;
  std::recursive_mutex mutex;
  std::vector<emulated> devices;
  std::set<std::string> added;  // sysfs paths of the hubs and devices added
  int next_hub_address = 100;

  emulated* by_node(const char* node) {
    for (emulated& e : devices)
      if (node && e.node == node) return &e;
    return nullptr;
  }

  void add_entry(const std::string& devpath, const usb_testbed_device& dev, bool with_node) {
    const std::string bus = three(dev.bus), num = three(dev.address);
    std::string s = "P: " + devpath + "\n";
    if (with_node) s += "N: bus/usb/" + bus + "/" + num + "\n";
    s += "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DRIVER=usb\n";
    s += "E: DEVNAME=/dev/bus/usb/" + bus + "/" + num + "\n";
    s += "E: BUSNUM=" + bus + "\nE: DEVNUM=" + num + "\n";
    char ids[64];
    std::snprintf(ids, sizeof ids, "E: PRODUCT=%x/%x/%x\n", dev.vendor, dev.product,
                  dev.bcd_device);
    s += ids;
    s += "A: busnum=" + std::to_string(dev.bus) + "\\n\n";
    s += "A: devnum=" + std::to_string(dev.address) + "\\n\n";
    s += "A: dev=189:" + std::to_string((dev.bus - 1) * 128 + dev.address - 1) + "\\n\n";
    std::snprintf(ids, sizeof ids, "A: idVendor=%04x\\n\nA: idProduct=%04x\\n\n", dev.vendor,
                  dev.product);
    s += ids;
    s += "A: speed=" + std::to_string(dev.speed_mbps) + "\\n\n";
    s += "A: bConfigurationValue=1\\n\nA: bNumConfigurations=1\\n\n";
    if (!dev.serial.empty()) s += "A: serial=" + dev.serial + "\\n\n";
    if (!dev.manufacturer.empty()) s += "A: manufacturer=" + dev.manufacturer + "\\n\n";
    if (!dev.product_name.empty()) s += "A: product=" + dev.product_name + "\\n\n";
    s += "H: descriptors=" + hex_of(usb_testbed_descriptors(dev)) + "\n";
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(testbed, s.c_str(), &error)) {
      const std::string why = error ? error->message : "?";
      if (error) g_error_free(error);
      throw std::runtime_error("usb_testbed: cannot add " + devpath + ": " + why);
    }
  }

  // The root hub and every hub between it and the device: libusb finds a device's port numbers
  // by its parents.
  std::string add_hubs(const usb_testbed_device& dev) {
    std::string path = "/devices/pci0000:00/0000:00:14.0/usb" + std::to_string(dev.bus);
    auto hub = [&](const std::string& at, int address) {
      if (!added.insert(at).second) return;
      usb_testbed_device h;
      h.vendor = 0x1d6b;
      h.product = 0x0002;
      h.device_class = 9;
      h.bus = dev.bus;
      h.address = address;
      h.speed_mbps = 480;
      h.endpoints = {{0x81, 3, 4, 12}};
      add_entry(at, h, true);
    };
    hub(path, 1);
    const std::string prefix = std::to_string(dev.bus) + "-";
    if (dev.port_path.compare(0, prefix.size(), prefix) != 0)
      throw std::runtime_error("usb_testbed: port path " + dev.port_path + " is not on bus " +
                               std::to_string(dev.bus));
    // 1-4.2: the hub 1-4, then the device 1-4.2.
    std::string name = dev.port_path;
    std::vector<std::string> names;
    for (size_t dot = name.find('.'); dot != std::string::npos; dot = name.find('.', dot + 1))
      names.push_back(name.substr(0, dot));
    for (const std::string& n : names) {
      path += "/" + n;
      hub(path, next_hub_address++);
    }
    return path + "/" + dev.port_path;
  }

  gboolean on_ioctl(UMockdevIoctlClient* client);
  void try_answer(emulated& e);
};

namespace {
gboolean handle_ioctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
  return static_cast<usb_testbed::impl*>(self)->on_ioctl(client);
}
}  // namespace

void usb_testbed::impl::try_answer(emulated& e) {
  for (urb_entry& u : e.flying) {
    if (u.done) continue;
    auto* urb = reinterpret_cast<usbdevfs_urb*>(u.urb->data);
    if (!(urb->endpoint & 0x80) || urb->type == USBDEVFS_URB_TYPE_CONTROL) continue;
    // The host's buffer is in this very process: the answer goes straight into it.
    const int n = e.function->bulk_in(urb->endpoint, static_cast<uint8_t*>(urb->buffer),
                                      size_t(urb->buffer_length));
    if (n == -EAGAIN) break;  // IN transfers are answered in the order they were submitted
    u.done = true;
    u.status = n < 0 ? n : 0;
    u.actual = n < 0 ? 0 : n;
    ++e.state.in_transfers;
  }
}

gboolean usb_testbed::impl::on_ioctl(UMockdevIoctlClient* client) {
  std::lock_guard<std::recursive_mutex> hold(mutex);
  emulated* found = by_node(umockdev_ioctl_client_get_devnode(client));
  if (!found) return FALSE;
  emulated& e = *found;
  const unsigned long request = umockdev_ioctl_client_get_request(client);
  UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
  auto fail = [&](int error) {
    umockdev_ioctl_client_complete(client, -1, error);
    return TRUE;
  };
  auto done = [&](long result = 0) {
    umockdev_ioctl_client_complete(client, result, 0);
    return TRUE;
  };
  if (e.state.unplugged) return fail(ENODEV);

  switch (request) {
    case USBDEVFS_GET_CAPABILITIES: {
      UMockdevIoctlData* d = umockdev_ioctl_data_resolve(arg, 0, sizeof(uint32_t), nullptr);
      *reinterpret_cast<uint32_t*>(d->data) =
          USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM |
          USBDEVFS_CAP_REAP_AFTER_DISCONNECT | USBDEVFS_CAP_ZERO_PACKET;
      umockdev_ioctl_data_unref(d);
      return done();
    }
    case USBDEVFS_CLAIMINTERFACE:
      if (e.state.held_elsewhere || !e.state.driver.empty()) return fail(EBUSY);
      e.state.claimed = true;
      ++e.state.claims;
      return done();
    case USBDEVFS_RELEASEINTERFACE:
      if (!e.state.claimed) return fail(EINVAL);
      e.state.claimed = false;
      ++e.state.releases;
      return done();
    case USBDEVFS_GETDRIVER: {
      if (e.state.driver.empty()) return fail(ENODATA);
      UMockdevIoctlData* d =
          umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_getdriver), nullptr);
      auto* g = reinterpret_cast<usbdevfs_getdriver*>(d->data);
      std::snprintf(g->driver, sizeof g->driver, "%s", e.state.driver.c_str());
      umockdev_ioctl_data_unref(d);
      return done();
    }
    case USBDEVFS_IOCTL: {
      UMockdevIoctlData* d = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_ioctl), nullptr);
      const int code = reinterpret_cast<usbdevfs_ioctl*>(d->data)->ioctl_code;
      umockdev_ioctl_data_unref(d);
      if (code == int(USBDEVFS_DISCONNECT)) {
        if (e.state.driver.empty()) return fail(ENODATA);
        e.state.driver.clear();
        ++e.state.detaches;
        return done();
      }
      if (code == int(USBDEVFS_CONNECT)) {
        if (e.state.reattach_fails) return fail(EBUSY);
        // As the kernel answers: how many drivers took the interface, 0 when none would.
        e.state.driver = e.device.driver;
        ++e.state.attaches;
        return done(e.device.driver.empty() ? 0 : 1);
      }
      return fail(ENOTTY);
    }
    case USBDEVFS_SETINTERFACE:
    case USBDEVFS_SETCONFIGURATION:
    case USBDEVFS_CLEAR_HALT:
    case USBDEVFS_RESET:
    case USBDEVFS_RESETEP:
      return done();
    case USBDEVFS_CONTROL: {
      UMockdevIoctlData* d =
          umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_ctrltransfer), nullptr);
      auto* c = reinterpret_cast<usbdevfs_ctrltransfer*>(d->data);
      UMockdevIoctlData* data =
          c->wLength ? umockdev_ioctl_data_resolve(d, offsetof(usbdevfs_ctrltransfer, data),
                                                   c->wLength, nullptr)
                     : nullptr;
      ++e.state.control_transfers;
      const int n = e.function->control(c->bRequestType, c->bRequest, c->wValue, c->wIndex,
                                        data ? data->data : nullptr, c->wLength);
      if (data) umockdev_ioctl_data_unref(data);
      umockdev_ioctl_data_unref(d);
      return n < 0 ? fail(-n) : done(n);
    }
    case USBDEVFS_SUBMITURB: {
      UMockdevIoctlData* u = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
      auto* urb = reinterpret_cast<usbdevfs_urb*>(u->data);
      urb_entry entry;
      entry.urb = u;
      if (urb->type == USBDEVFS_URB_TYPE_CONTROL) {
        auto* setup = static_cast<uint8_t*>(urb->buffer);
        const uint16_t value = uint16_t(setup[2] | setup[3] << 8);
        const uint16_t index = uint16_t(setup[4] | setup[5] << 8);
        const uint16_t length = uint16_t(setup[6] | setup[7] << 8);
        ++e.state.control_transfers;
        const int n = e.function->control(setup[0], setup[1], value, index, setup + 8, length);
        entry.done = true;
        entry.status = n < 0 ? n : 0;
        entry.actual = n < 0 ? 0 : n;
      } else if (urb->endpoint & 0x80) {
        e.flying.push_back(entry);
        try_answer(e);
        return done();
      } else {
        UMockdevIoctlData* buffer = umockdev_ioctl_data_resolve(
            u, offsetof(usbdevfs_urb, buffer), urb->buffer_length, nullptr);
        ++e.state.out_transfers;
        const int status = e.function->bulk_out(urb->endpoint, buffer ? buffer->data : nullptr,
                                                size_t(urb->buffer_length));
        if (buffer) umockdev_ioctl_data_unref(buffer);
        entry.done = true;
        entry.status = status < 0 ? status : 0;
        entry.actual = status < 0 ? 0 : urb->buffer_length;
      }
      e.flying.push_back(entry);
      return done();
    }
    case USBDEVFS_DISCARDURB: {
      const gulong which = reinterpret_cast<gulong>(*reinterpret_cast<void**>(arg->data));
      for (auto it = e.flying.begin(); it != e.flying.end(); ++it)
        if (it->urb->client_addr == which) {
          it->done = true;
          it->status = -ENOENT;
          it->actual = 0;
          e.discarded.push_back(*it);
          e.flying.erase(it);
          ++e.state.discarded;
          return done();
        }
      return fail(EINVAL);
    }
    case USBDEVFS_REAPURB:
    case USBDEVFS_REAPURBNDELAY: {
      try_answer(e);
      std::vector<urb_entry>* from = !e.discarded.empty() ? &e.discarded : &e.flying;
      for (auto it = from->begin(); it != from->end(); ++it) {
        if (!it->done) continue;
        auto* urb = reinterpret_cast<usbdevfs_urb*>(it->urb->data);
        urb->status = it->status;
        urb->actual_length = it->actual;
        UMockdevIoctlData* out = umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), nullptr);
        umockdev_ioctl_data_set_ptr(out, 0, it->urb);
        umockdev_ioctl_data_unref(out);
        umockdev_ioctl_data_unref(it->urb);
        from->erase(it);
        return done();
      }
      return fail(EAGAIN);
    }
    default:
      return FALSE;
  }
}

usb_testbed::usb_testbed() : p(std::make_unique<impl>()) {
  if (!preloaded())
    throw std::runtime_error("usb_testbed: not running under the umockdev preload");
  p->testbed = umockdev_testbed_new();
  p->handler = umockdev_ioctl_base_new();
  g_signal_connect_after(p->handler, "handle-ioctl", G_CALLBACK(handle_ioctl), p.get());
}

usb_testbed::~usb_testbed() {
  {
    std::lock_guard<std::recursive_mutex> hold(p->mutex);
    for (emulated& e : p->devices) {
      for (urb_entry& u : e.flying) umockdev_ioctl_data_unref(u.urb);
      for (urb_entry& u : e.discarded) umockdev_ioctl_data_unref(u.urb);
      e.flying.clear();
      e.discarded.clear();
    }
  }
  g_clear_object(&p->handler);
  g_clear_object(&p->testbed);
}

int usb_testbed::add(const usb_testbed_device& device, usb_testbed_function* function) {
  std::unique_lock<std::recursive_mutex> hold(p->mutex);
  emulated e;
  e.device = device;
  e.function = function;
  e.state.driver = device.driver;
  e.node = "/dev/bus/usb/" + three(device.bus) + "/" + three(device.address);
  const std::string devpath = p->add_hubs(device);
  e.sysfs = "/sys" + devpath;
  p->devices.push_back(e);
  // The handler first, so that the device answers as soon as it appears.
  GError* error = nullptr;
  if (!umockdev_testbed_attach_ioctl(p->testbed, e.node.c_str(), p->handler, &error)) {
    const std::string why = error ? error->message : "?";
    if (error) g_error_free(error);
    throw std::runtime_error("usb_testbed: cannot attach to " + e.node + ": " + why);
  }
  p->added.insert(devpath);
  p->add_entry(devpath, device, true);
  return int(p->devices.size()) - 1;
}

usb_testbed_state& usb_testbed::state(int index) { return p->devices.at(size_t(index)).state; }

std::unique_lock<std::recursive_mutex> usb_testbed::lock() {
  return std::unique_lock<std::recursive_mutex>(p->mutex);
}

void usb_testbed::unplug(int index) {
  std::lock_guard<std::recursive_mutex> hold(p->mutex);
  emulated& e = p->devices.at(size_t(index));
  e.state.unplugged = true;
  e.state.claimed = false;
  umockdev_testbed_remove_device(p->testbed, e.sysfs.c_str());
}

std::string usb_testbed::root_dir() const {
  gchar* root = umockdev_testbed_get_root_dir(p->testbed);
  std::string s = root ? root : "";
  g_free(root);
  return s;
}

std::string usb_testbed::sysfs_path(int index) const {
  return p->devices.at(size_t(index)).sysfs;
}
