// The umockdev USB testbed itself, driven by the real libusb: what the USB programmers' tests
// build on. A device is listed with its ids, bus, address and port path; it opens, its interface
// is claimed (or refused while another program holds it or a kernel driver is bound), the driver
// is detached and reattached, bulk transfers reach the device's function both ways, an IN
// transfer that is never answered times out, and an unplugged device says so.
#include "usb_testbed.h"

#include <gtest/gtest.h>
#include <libusb.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

// Sends back what it was sent, on the IN endpoint, in packets of at most 32 bytes.
struct echo : usb_testbed_function {
  std::deque<uint8_t> pending;
  std::vector<uint8_t> last_out;
  int out_status = 0;
  int bulk_out(uint8_t, const uint8_t* data, size_t len) override {
    if (out_status) return out_status;
    last_out.assign(data, data + len);
    pending.insert(pending.end(), data, data + len);
    return 0;
  }
  int bulk_in(uint8_t, uint8_t* data, size_t len) override {
    if (pending.empty()) return -EAGAIN;
    size_t n = std::min({len, pending.size(), size_t(32)});
    for (size_t i = 0; i < n; ++i) data[i] = pending[i];
    pending.erase(pending.begin(), pending.begin() + long(n));
    return int(n);
  }
};

usb_testbed_device bridge() {
  usb_testbed_device d;
  d.vendor = 0x1a86;
  d.product = 0x5512;
  d.bus = 1;
  d.address = 7;
  d.port_path = "1-4.2";
  d.serial = "A1B2";
  d.endpoints = {{0x82, 2, 32}, {0x02, 2, 32}, {0x81, 3, 8, 1}};
  return d;
}

struct testbed : ::testing::Test {
  usb_testbed bed;
  echo function;
  int index = -1;
  libusb_context* ctx = nullptr;
  libusb_device_handle* handle = nullptr;

  void SetUp() override {}
  void add(const std::string& driver = "") {
    usb_testbed_device d = bridge();
    d.driver = driver;
    index = bed.add(d, &function);
  }
  void TearDown() override {
    if (handle) libusb_close(handle);
    if (ctx) libusb_exit(ctx);
  }
  libusb_device* find(libusb_device** list, ssize_t n) {
    for (ssize_t i = 0; i < n; ++i) {
      libusb_device_descriptor d{};
      libusb_get_device_descriptor(list[i], &d);
      if (d.idVendor == 0x1a86 && d.idProduct == 0x5512) return list[i];
    }
    return nullptr;
  }
  void open() {
    ASSERT_EQ(libusb_init(&ctx), 0);
    libusb_device** list = nullptr;
    ssize_t n = libusb_get_device_list(ctx, &list);
    libusb_device* dev = find(list, n);
    ASSERT_NE(dev, nullptr);
    ASSERT_EQ(libusb_open(dev, &handle), 0);
    libusb_free_device_list(list, 1);
  }
};

TEST_F(testbed, the_device_is_listed_with_its_bus_address_and_port_path) {
  add();
  ASSERT_EQ(libusb_init(&ctx), 0);
  libusb_device** list = nullptr;
  ssize_t n = libusb_get_device_list(ctx, &list);
  libusb_device* dev = find(list, n);
  ASSERT_NE(dev, nullptr);
  EXPECT_EQ(libusb_get_bus_number(dev), 1);
  EXPECT_EQ(libusb_get_device_address(dev), 7);
  uint8_t ports[8];
  ASSERT_EQ(libusb_get_port_numbers(dev, ports, 8), 2);
  EXPECT_EQ(ports[0], 4);
  EXPECT_EQ(ports[1], 2);
  libusb_free_device_list(list, 1);
}

TEST_F(testbed, bulk_transfers_reach_the_function_both_ways) {
  add();
  open();
  ASSERT_EQ(libusb_claim_interface(handle, 0), 0);
  uint8_t out[40], in[40]{};
  for (int i = 0; i < 40; ++i) out[i] = uint8_t(i * 7);
  int done = 0;
  ASSERT_EQ(libusb_bulk_transfer(handle, 0x02, out, 40, &done, 1000), 0);
  EXPECT_EQ(done, 40);
  EXPECT_EQ(function.last_out, std::vector<uint8_t>(out, out + 40));
  // The function answers at most 32 bytes at a time: a short packet ends the transfer.
  ASSERT_EQ(libusb_bulk_transfer(handle, 0x82, in, 40, &done, 1000), 0);
  EXPECT_EQ(done, 32);
  ASSERT_EQ(libusb_bulk_transfer(handle, 0x82, in + 32, 8, &done, 1000), 0);
  EXPECT_EQ(done, 8);
  EXPECT_EQ(std::memcmp(in, out, 40), 0);
  // An OUT the device refuses.
  function.out_status = -EPIPE;
  EXPECT_EQ(libusb_bulk_transfer(handle, 0x02, out, 4, &done, 1000), LIBUSB_ERROR_PIPE);
}

TEST_F(testbed, an_in_transfer_never_answered_times_out_and_is_discarded) {
  add();
  open();
  ASSERT_EQ(libusb_claim_interface(handle, 0), 0);
  uint8_t in[8];
  int done = 0;
  EXPECT_EQ(libusb_bulk_transfer(handle, 0x82, in, 8, &done, 50), LIBUSB_ERROR_TIMEOUT);
  auto hold = bed.lock();
  EXPECT_EQ(bed.state(index).discarded, 1u);
}

TEST_F(testbed, claims_drivers_and_unplugging) {
  add("ch341");
  open();
  EXPECT_EQ(libusb_kernel_driver_active(handle, 0), 1);
  EXPECT_EQ(libusb_claim_interface(handle, 0), LIBUSB_ERROR_BUSY);
  ASSERT_EQ(libusb_detach_kernel_driver(handle, 0), 0);
  EXPECT_EQ(libusb_kernel_driver_active(handle, 0), 0);
  ASSERT_EQ(libusb_claim_interface(handle, 0), 0);
  ASSERT_EQ(libusb_release_interface(handle, 0), 0);
  {
    auto hold = bed.lock();
    bed.state(index).reattach_fails = true;
  }
  EXPECT_EQ(libusb_attach_kernel_driver(handle, 0), LIBUSB_ERROR_BUSY);
  {
    auto hold = bed.lock();
    bed.state(index).reattach_fails = false;
    bed.state(index).held_elsewhere = true;
  }
  EXPECT_EQ(libusb_attach_kernel_driver(handle, 0), 0);
  EXPECT_EQ(libusb_kernel_driver_active(handle, 0), 1);
  ASSERT_EQ(libusb_detach_kernel_driver(handle, 0), 0);
  // Another program's claim.
  EXPECT_EQ(libusb_claim_interface(handle, 0), LIBUSB_ERROR_BUSY);
  bed.unplug(index);
  uint8_t b = 0;
  int done = 0;
  EXPECT_EQ(libusb_bulk_transfer(handle, 0x02, &b, 1, &done, 1000), LIBUSB_ERROR_NO_DEVICE);
}

}  // namespace
