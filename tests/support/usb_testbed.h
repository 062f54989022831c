// USB devices emulated by umockdev, for tests that drive the real libusb-1.0 (and libftdi1, which
// runs on it): each device gets its sysfs entry with its descriptors (and the hubs above it, so
// that its port path is the kernel's), its /dev/bus/usb/BBB/DDD node, and every usbfs ioctl on
// that node answered here: the interface claims, the kernel driver's detach and reattach, and
// the URBs submitted and reaped, whose bytes a usb_testbed_function of the test answers.
//
// A process that uses a testbed must run under umockdev's preload library. Linking this file
// into a test executable is enough: the executable starts itself again under the preload when it
// is not there yet.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// What answers a device's transfers. Called on umockdev's thread, one call at a time.
struct usb_testbed_function {
  virtual ~usb_testbed_function() = default;
  // A bulk or interrupt OUT transfer: 0 when the device took it, else a negative errno that
  // becomes the URB's status (-EPIPE a stall, -EPROTO, ...).
  virtual int bulk_out(uint8_t endpoint, const uint8_t* data, size_t len) = 0;
  // An IN transfer of up to `len` bytes: how many were put in `data`, -EAGAIN when the device has
  // nothing yet (the URB stays in flight: it is asked again at every reap, until it is answered
  // or the host gives up on it), else a negative errno for the URB's status.
  virtual int bulk_in(uint8_t endpoint, uint8_t* data, size_t len) = 0;
  // A control transfer other than the standard requests usbfs answers itself: the length of the
  // data stage done (IN: bytes put in `data`), or a negative errno (-EPIPE: the device stalls).
  virtual int control(uint8_t request_type, uint8_t request, uint16_t value, uint16_t index,
                      uint8_t* data, size_t len) {
    (void)request_type, (void)request, (void)value, (void)index, (void)data, (void)len;
    return -32;  // EPIPE
  }
};

struct usb_testbed_endpoint {
  uint8_t address;       // 0x81: IN 1, 0x02: OUT 2
  uint8_t attributes;    // 2 bulk, 3 interrupt
  uint16_t max_packet;
  uint8_t interval = 0;
};

struct usb_testbed_device {
  uint16_t vendor = 0, product = 0, bcd_device = 0x0100;
  uint8_t device_class = 0xFF;  // vendor-specific, as both programmers are
  int bus = 1;
  int address = 2;               // the device number on its bus, DDD of the node
  std::string port_path = "1-4";  // bus-ports as the kernel names it; its hubs are added too
  std::string serial;             // empty: the device has no serial number
  std::string manufacturer, product_name;
  unsigned speed_mbps = 12;       // 12 full speed, 480 high speed
  std::vector<usb_testbed_endpoint> endpoints;  // of interface 0
  // The kernel driver bound to interface 0 at the start ("ch341" for the serial mode, "ftdi_sio");
  // empty: none.
  std::string driver;
};

// What the emulated usbfs did with a device and may be told to do, kept under the testbed's lock.
struct usb_testbed_state {
  std::string driver;            // bound to interface 0 now; empty: none
  bool reattach_fails = false;   // the driver's reattach is refused (EBUSY)
  bool held_elsewhere = false;   // another program has claimed interface 0 (EBUSY)
  bool unplugged = false;        // every ioctl fails with ENODEV, URBs in flight included
  bool claimed = false;          // interface 0 is claimed by this program
  unsigned long claims = 0, releases = 0, detaches = 0, attaches = 0;
  unsigned long out_transfers = 0, in_transfers = 0, control_transfers = 0;
  unsigned long discarded = 0;   // URBs the host gave up on (a timeout)
};

class usb_testbed {
 public:
  usb_testbed();
  ~usb_testbed();
  usb_testbed(const usb_testbed&) = delete;
  usb_testbed& operator=(const usb_testbed&) = delete;

  // Adds the device, answered by `function` (not owned; it must outlive the testbed or be
  // unplugged first). Returns its index for state().
  int add(const usb_testbed_device& device, usb_testbed_function* function);
  // The device's state, for reading and arming; hold lock() while the host may be running.
  usb_testbed_state& state(int index);
  std::unique_lock<std::recursive_mutex> lock();

  // The device is pulled out: its node and sysfs entry go, and everything on it fails.
  void unplug(int index);

  // The testbed's root (UMOCKDEV_DIR), for a child process that must see the same devices.
  std::string root_dir() const;
  // The sysfs directory of the device ("/sys/devices/.../1-4.2" as the process sees it).
  std::string sysfs_path(int index) const;

  struct impl;

 private:
  std::unique_ptr<impl> p;
};

// The descriptors of a device (device, configuration, interface 0 and its endpoints) as the
// binary sysfs "descriptors" file holds them.
std::vector<uint8_t> usb_testbed_descriptors(const usb_testbed_device& device);
