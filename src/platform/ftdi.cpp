#include "platform/ftdi.h"

#include <ftdi.h>
#include <libusb.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "platform/in_use.h"
#include "platform/message.h"

// ---- libftdi1's device -------------------------------------------------------------------------
namespace {

struct libftdi_device : ftdi_device {
  ftdi_context* ctx = nullptr;
  libusb_device* dev = nullptr;  // referenced while open, to attach its driver again at close
  bool detached = false;         // open detached the kernel's driver
  std::string words;

  ~libftdi_device() override { close(); }

  ftdi_error fail(const char* what) {
    words = what ? what : "";
    return ftdi_error::failed;
  }

  // What a failed transfer means: libftdi1 keeps libusb's reason to itself, so the device is
  // asked once more whether it is still there.
  ftdi_error transfer_error() {
    words = ftdi_get_error_string(ctx);
    if (ctx->usb_dev && libusb_kernel_driver_active(ctx->usb_dev, 0) == LIBUSB_ERROR_NO_DEVICE)
      return ftdi_error::gone;
    return ftdi_error::failed;
  }

  ftdi_error open(const usb_programmer& programmer) override {
    close();
    const ftdi_error e = open_claimed(programmer);
    if (e != ftdi_error::none) close();
    return e;
  }

  // Whether `d` is the programmer: at its path with its ids (a replug into the same socket keeps
  // the path, not the address), or without a path at its bus and address.
  static bool is(libusb_device* d, const usb_programmer& p) {
    if (p.path.empty())
      return libusb_get_bus_number(d) == p.bus && libusb_get_device_address(d) == p.address;
    libusb_device_descriptor desc{};
    if (libusb_get_device_descriptor(d, &desc) != 0 || desc.idVendor != p.vendor ||
        desc.idProduct != p.product)
      return false;
    uint8_t ports[8];
    const int n = libusb_get_port_numbers(d, ports, sizeof ports);
    std::string at = std::to_string(libusb_get_bus_number(d));
    for (int i = 0; i < n; ++i) at += (i ? "." : "-") + std::to_string(ports[i]);
    return at == p.path;
  }

  ftdi_error open_claimed(const usb_programmer& programmer) {
    ctx = ftdi_new();
    if (!ctx) return fail("Out of Memory");
    ftdi_set_interface(ctx, INTERFACE_A);
    // The driver is detached here rather than by libftdi1, which would not attach it again.
    ctx->module_detach_mode = DONT_DETACH_SIO_MODULE;
    libusb_device** list = nullptr;
    const ssize_t n = libusb_get_device_list(ctx->usb_ctx, &list);
    for (ssize_t i = 0; i < n && !dev; ++i)
      if (is(list[i], programmer)) dev = libusb_ref_device(list[i]);
    if (n >= 0) libusb_free_device_list(list, 1);
    if (!dev) return ftdi_error::not_found;

    // Who holds the interface is asked on a handle of our own first: libftdi1's claim says only
    // that it failed, and nothing may be sent to a programmer another program holds.
    libusb_device_handle* h = nullptr;
    int r = libusb_open(dev, &h);
    if (r == LIBUSB_ERROR_ACCESS) return ftdi_error::no_permission;
    if (r == LIBUSB_ERROR_NO_DEVICE || r == LIBUSB_ERROR_NOT_FOUND) return ftdi_error::not_found;
    if (r != 0) return fail(libusb_strerror(libusb_error(r)));
    ftdi_error e = ftdi_error::none;
    if (libusb_kernel_driver_active(h, 0) == 1) {
      if (libusb_detach_kernel_driver(h, 0) == 0)
        detached = true;
      else
        e = ftdi_error::detach_failed;
    } else {
      r = libusb_claim_interface(h, 0);
      if (r == LIBUSB_ERROR_BUSY) e = ftdi_error::in_use;
      if (r == 0) libusb_release_interface(h, 0);
    }
    libusb_close(h);
    if (e != ftdi_error::none) return e;

    r = ftdi_usb_open_dev(ctx, dev);
    if (r == -3) return fail("Unable to Configure It");
    if (r == -5) return ftdi_error::in_use;  // claimed by another program in the meantime
    if (r < 0) return fail(ftdi_get_error_string(ctx));
    ctx->usb_read_timeout = int(ftdi_timeout_ms);
    ctx->usb_write_timeout = int(ftdi_timeout_ms);
    return ftdi_error::none;
  }

  ftdi_error reset() override {
    if (!ctx || !ctx->usb_dev) return fail("Not Open");
    if (ftdi_usb_reset(ctx) < 0 || ftdi_tciflush(ctx) < 0 || ftdi_tcoflush(ctx) < 0)
      return transfer_error();
    return ftdi_error::none;
  }

  ftdi_error set_latency(unsigned ms) override {
    if (!ctx || !ctx->usb_dev) return fail("Not Open");
    if (ftdi_set_latency_timer(ctx, (unsigned char)ms) < 0) return transfer_error();
    return ftdi_error::none;
  }

  ftdi_error set_mpsse() override {
    if (!ctx || !ctx->usb_dev) return fail("Not Open");
    if (ftdi_set_bitmode(ctx, 0, BITMODE_RESET) < 0 || ftdi_set_bitmode(ctx, 0, BITMODE_MPSSE) < 0)
      return transfer_error();
    return ftdi_error::none;
  }

  ftdi_error write(const uint8_t* data, size_t len) override {
    if (!ctx || !ctx->usb_dev) return fail("Not Open");
    size_t done = 0;
    while (done < len) {
      const int r = ftdi_write_data(ctx, data + done, int(len - done));
      if (r < 0) return transfer_error();
      if (r == 0) return ftdi_error::timeout;
      done += size_t(r);
    }
    return ftdi_error::none;
  }

  ftdi_error read(uint8_t* data, size_t len, size_t& got) override {
    got = 0;
    if (!ctx || !ctx->usb_dev) return fail("Not Open");
    // libftdi1 gives what has come so far, none at all while the chip's latency timer runs.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ftdi_timeout_ms);
    while (got < len) {
      const int r = ftdi_read_data(ctx, data + got, int(len - got));
      if (r == LIBUSB_ERROR_TIMEOUT) return ftdi_error::timeout;  // libusb's code, passed on
      if (r < 0) return transfer_error();
      got += size_t(r);
      if (got == len) break;
      if (std::chrono::steady_clock::now() >= until) return ftdi_error::timeout;
      if (r == 0) usleep(100);
    }
    return ftdi_error::none;
  }

  bool close() override {
    if (!ctx) return true;
    bool attached = true;
    if (ctx->usb_dev) ftdi_usb_close(ctx);
    if (detached && dev) {
      libusb_device_handle* h = nullptr;
      attached = libusb_open(dev, &h) == 0 && libusb_attach_kernel_driver(h, 0) == 0;
      if (h) libusb_close(h);
    }
    detached = false;
    if (dev) libusb_unref_device(dev);
    dev = nullptr;
    ftdi_free(ctx);
    ctx = nullptr;
    return attached;
  }

  std::string detail() const override { return words; }
};

libftdi_device machine_device;
ftdi_device* installed_device = nullptr;  // null: libftdi1's
}  // namespace

void set_ftdi_device(ftdi_device* device) { installed_device = device; }
ftdi_device& get_ftdi_device() { return installed_device ? *installed_device : machine_device; }

// ---- messages ----------------------------------------------------------------------------------
std::string ftdi_reattach_message() { return message_fill(usb_messages::not_given_back, {"FT232H"}); }

std::string ftdi_open_message(ftdi_error e, const std::string& path, const std::string& detail) {
  switch (e) {
    case ftdi_error::in_use:
      return in_use_message("FT232H");
    case ftdi_error::no_permission:
      return message_fill(usb_messages::no_permission, {"FT232H", path});
    case ftdi_error::not_found:
    case ftdi_error::gone:
      return message_fill(usb_messages::not_there, {"FT232H", path});
    case ftdi_error::detach_failed:
      return message_fill(usb_messages::cannot_detach, {"FT232H", path, ""});
    default:
      return ftdi_message(e, detail);
  }
}

std::string ftdi_message(ftdi_error e, const std::string& detail) {
  switch (e) {
    case ftdi_error::none:
      return {};
    case ftdi_error::gone:
      return message_fill(usb_messages::gone, {"FT232H"});
    case ftdi_error::timeout:
      return message_fill(usb_messages::timed_out, {"FT232H"});
    default:
      break;
  }
  std::string m = detail.empty() ? message_fill(usb_messages::failed, {"FT232H"})
                                 : "FT232H: " + detail;
  if (m.size() > 68) m.resize(68);
  return m;
}

// ---- one programmer for one command ------------------------------------------------------------
bool ftdi_start(const usb_programmer& programmer, std::string& error) {
  ftdi_device& device = get_ftdi_device();
  ftdi_error e = device.open(programmer);
  if (e != ftdi_error::none) {
    error = ftdi_open_message(e, programmer.path, device.detail());
    return false;
  }
  e = device.reset();
  if (e == ftdi_error::none) e = device.set_latency(ftdi_latency_ms);
  if (e == ftdi_error::none) e = device.set_mpsse();
  if (e == ftdi_error::none) return true;
  error = ftdi_open_message(e, programmer.path, device.detail());
  device.close();
  return false;
}
