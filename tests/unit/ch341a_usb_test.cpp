// The CH341A at its two levels. At the USB library seam, with the emulator: choosing a
// programmer from what is plugged in, what opening it meets (no permission, another program, a
// kernel driver detached and given back), the streams of its transfers (taken without protocol
// errors, in the fewest exchanges: a page cycle in one, the whole EEPROM read in three) and
// seeded writes and reads that the chip holds byte for byte. Through the real libusb against
// umockdev's emulated device, answered by the same emulator: listed with its path and serial
// number, claimed, refused while held, its driver detached and reattached, transfers that the
// chip holds, a timeout and an unplugging bounded and said.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>

#include "platform/clock.h"
#include "platform/usb.h"
#include "radio/ch341a_bus.h"
#include "sim/ch341a_emu.h"
#include "stdpanel/panels.h"
#include "usb_testbed.h"

namespace {

usb_programmer device_at(uint16_t vendor, uint16_t product, const std::string& path, int address) {
  usb_programmer p;
  p.vendor = vendor;
  p.product = product;
  p.bus = 1;
  p.address = address;
  p.path = path;
  return p;
}

TEST(choosing, a_programmer_by_kind_and_path) {
  struct {
    const char* what;
    std::vector<usb_programmer> others;
    std::string kind, path;
    bool path_given;
    const char* chosen;  // its path; null: refused with `says`
    const char* says;
  } cases[] = {
      {"the only one", {}, "ch341a", "", false, "1-4.2", ""},
      {"by its path", {device_at(0x1a86, 0x5512, "1-3", 9)}, "ch341a", "1-3", true, "1-3", ""},
      {"several and no path", {device_at(0x1a86, 0x5512, "1-3", 9)}, "ch341a", "", false, nullptr,
       "2 CH341As plugged in: choose one with --i2c ch341a:1-3, ch341a:1-4.2"},
      {"a path naming nothing", {}, "ch341a", "2-1", true, nullptr, "no CH341A at USB 2-1"},
      {"an empty path", {}, "ch341a", "", true, nullptr, "CH341A: no USB path after 'ch341a:'"},
      {"a path of another kind", {device_at(0x0403, 0x6014, "1-5", 3)}, "ch341a", "1-5", true,
       nullptr, "USB 1-5 is an FT232H (0403:6014), not a CH341A"},
      {"a path of some other device", {device_at(0x046d, 0xc52b, "1-6", 4)}, "ch341a", "1-6",
       true, nullptr, "USB 1-6 is 046d:c52b, not a CH341A"},
      {"none of the kind", {}, "ft232h", "", false, nullptr, "no FT232H plugged in"},
      {"an unknown kind", {}, "ft232x", "", false, nullptr, "unknown programmer 'ft232x'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ch341a_emu emu;
    emu.others = c.others;
    set_usb_library(&emu);
    usb_programmer chosen;
    std::string error;
    const bool ok = usb_choose(c.kind, c.path, c.path_given, chosen, error);
    set_usb_library(nullptr);
    if (c.chosen) {
      ASSERT_TRUE(ok) << error;
      EXPECT_EQ(chosen.path, c.chosen);
      EXPECT_EQ(chosen.kind, c.kind);
    } else {
      EXPECT_FALSE(ok);
      EXPECT_EQ(error.rfind(c.says, 0), 0u) << error;
    }
  }
}

TEST(choosing, a_ch341a_in_serial_mode_says_which_jumper) {
  ch341a_emu emu;
  emu.self.product = ch341a_serial_mode_product;
  set_usb_library(&emu);
  usb_programmer chosen;
  std::string error;
  EXPECT_FALSE(usb_choose("ch341a", "", false, chosen, error));
  EXPECT_EQ(error, "CH341A 1-4.2 Is in Serial Mode (1a86:5523): Set Its Jumper to I2C/SPI and Replug It");
  EXPECT_FALSE(usb_choose("ch341a", "1-4.2", true, chosen, error));
  EXPECT_NE(error.find("Serial Mode"), std::string::npos);
  set_usb_library(nullptr);
}

struct at_the_seam : ::testing::Test {
  ch341a_emu emu;
  panel_recorder panels;
  void SetUp() override {
    set_virtual_clock(true);
    set_panel_recorder(&panels);
    set_usb_library(&emu);
  }
  void TearDown() override {
    set_usb_library(nullptr);
    set_panel_recorder(nullptr);
    set_virtual_clock(false);
  }
};

TEST_F(at_the_seam, what_opening_meets) {
  struct {
    const char* what;
    void (*arm)(ch341a_emu&);
    int claimed;
    const char* says;  // the claim's message, or after the release; empty: none
  } cases[] = {
      {"no permission", [](ch341a_emu& e) { e.deny_open = true; }, 0,
       "CH341A 1-4.2: No Permission (udev Rule, Replug, or Group plugdev)"},
      {"another program", [](ch341a_emu& e) { e.held_elsewhere = true; }, 0,
       "CH341A In Use by Another Program"},
      {"a driver detached and given back", [](ch341a_emu& e) { e.driver = "i2c-ch341"; }, 1, ""},
      {"a driver not given back",
       [](ch341a_emu& e) {
         e.driver = "i2c-ch341";
         e.reattach_fails = true;
       },
       1, "CH341A: Its Kernel Driver Was Not Given Back (Replug It)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ch341a_emu emu;
    set_usb_library(&emu);
    c.arm(emu);
    const std::string driver = emu.driver;
    ch341a_bus bus(emu.self, 100);
    panels.errors.clear();
    ASSERT_EQ(bus.claim(), c.claimed);
    if (c.claimed) {
      EXPECT_TRUE(emu.driver.empty());  // detached for the command
      EXPECT_EQ(bus.release(), 1);
      EXPECT_EQ(emu.driver, emu.reattach_fails ? "" : driver);
    } else {
      EXPECT_EQ(emu.exchanges, 0u);  // nothing sent
    }
    if (*c.says) {
      ASSERT_EQ(panels.errors.size(), 1u);
      EXPECT_EQ(panels.errors[0], c.says);
    } else {
      EXPECT_TRUE(panels.errors.empty());
    }
  }
}

TEST_F(at_the_seam, seeded_writes_and_reads_are_what_the_chip_holds) {
  for (unsigned khz : {100u, 400u}) {
    ch341a_bus bus(emu.self, khz);
    ASSERT_EQ(bus.claim(), 1);
    EXPECT_EQ(emu.khz, khz);
    std::mt19937 r(khz);
    std::array<uint8_t, 2048> expected = emu.chip.memory;
    for (int i = 0; i < 2000; ++i) {
      const unsigned addr = r() % 2048;
      const unsigned room = 16 - addr % 16;
      const unsigned len = 1 + r() % room;
      uint8_t data[16], back[16];
      for (unsigned k = 0; k < len; ++k) data[k] = uint8_t(r());
      bus_status s = bus_status::failed;
      ASSERT_TRUE(bus.page_cycle(addr, data, len, back, 20, s));
      ASSERT_EQ(s, bus_status::ok);
      for (unsigned k = 0; k < len; ++k) expected[addr + k] = data[k];
      ASSERT_EQ(std::memcmp(back, data, len), 0);
      if (i % 50 == 0) {  // a long read over the pages and blocks, wrapping round at 2048
        const unsigned from = r() % 2048, n = 1 + r() % 2048;
        std::vector<uint8_t> got(n);
        ASSERT_EQ(bus.read(from, got.data(), n), bus_status::ok);
        for (unsigned k = 0; k < n; ++k) ASSERT_EQ(got[k], expected[(from + k) % 2048]);
      }
    }
    EXPECT_EQ(emu.chip.memory, expected);
    EXPECT_EQ(emu.protocol_errors, 0u);
    bus.release();
  }
}

TEST_F(at_the_seam, transfers_take_the_fewest_exchanges_and_say_the_chip_s_answers) {
  ch341a_bus bus(emu.self, 100);
  ASSERT_EQ(bus.claim(), 1);
  uint8_t page[16] = {1, 2, 3}, back[16];
  unsigned long before = emu.exchanges;
  bus_status s = bus_status::failed;
  ASSERT_TRUE(bus.page_cycle(0x120, page, 16, back, 20, s));
  EXPECT_EQ(s, bus_status::ok);
  EXPECT_EQ(emu.exchanges - before, 1u);  // write, the cycle's wait, the read-back
  std::vector<uint8_t> all(2048);
  before = emu.exchanges;
  ASSERT_EQ(bus.read(0, all.data(), 2048), bus_status::ok);
  EXPECT_EQ(emu.exchanges - before, 3u);  // 32-byte packets, 32 of them an exchange
  // A write's own poll during the chip's write cycle, then after it.
  ASSERT_EQ(bus.write(0x40, page, 4), bus_status::ok);
  EXPECT_EQ(bus.poll(0x40), bus_status::no_ack);
  delay_ms(6);
  EXPECT_EQ(bus.poll(0x40), bus_status::ok);
  // A slower part: the in-stream wait is not enough, and the bus polls on to the limit.
  emu.chip.write_cycle_us = 9000;
  ASSERT_TRUE(bus.page_cycle(0x200, page, 16, back, 20, s));
  EXPECT_EQ(s, bus_status::ok);
  EXPECT_EQ(std::memcmp(back, page, 16), 0);
  emu.chip.write_cycle_us = 30000;
  ASSERT_TRUE(bus.page_cycle(0x210, page, 16, back, 20, s));
  EXPECT_EQ(s, bus_status::no_ack);
  emu.chip.write_cycle_us = 5000;
  delay_ms(40);
  // No chip: no acknowledge, which is no failure of the programmer.
  emu.chip_present = false;
  EXPECT_EQ(bus.write(0, page, 1), bus_status::no_ack);
  EXPECT_EQ(bus.read(0, back, 4), bus_status::no_ack);
  EXPECT_TRUE(panels.errors.empty());
  // Transfers the chip's counter cannot make are refused before anything is sent.
  before = emu.exchanges;
  EXPECT_EQ(bus.write(0x0F, page, 2), bus_status::failed);
  EXPECT_EQ(emu.exchanges, before);
  EXPECT_EQ(emu.protocol_errors, 0u);
  bus.release();
}

// ---- the real libusb against umockdev ------------------------------------------------------------
// The emulator as the device side of an emulated USB device.
struct emulated_ch341a : usb_testbed_function {
  ch341a_emu& emu;
  bool mute = false;  // the replies are lost on the way
  explicit emulated_ch341a(ch341a_emu& e) : emu(e) {}
  int bulk_out(uint8_t endpoint, const uint8_t* data, size_t len) override {
    if (endpoint != 0x02) return -EPIPE;
    emu.take(data, len);
    return 0;
  }
  int bulk_in(uint8_t endpoint, uint8_t* data, size_t len) override {
    if (endpoint != 0x82) return -EPIPE;
    if (mute) return -EAGAIN;
    const size_t n = emu.give(data, len);
    return n ? int(n) : -EAGAIN;
  }
};

usb_testbed_device ch341a_device(const std::string& driver = "") {
  usb_testbed_device d;
  d.vendor = 0x1a86;
  d.product = 0x5512;
  d.bcd_device = 0x0304;
  d.bus = 1;
  d.address = 5;
  d.port_path = "1-4.2";
  d.serial = "CH0042";
  d.endpoints = {{0x82, 2, 32}, {0x02, 2, 32}, {0x81, 3, 8, 1}};
  d.driver = driver;
  return d;
}

struct through_libusb : ::testing::Test {
  usb_testbed bed;
  ch341a_emu emu;
  emulated_ch341a function{emu};
  panel_recorder panels;
  void SetUp() override { set_panel_recorder(&panels); }
  void TearDown() override { set_panel_recorder(nullptr); }
};

TEST_F(through_libusb, found_claimed_and_written) {
  const int i = bed.add(ch341a_device("i2c-ch341"), &function);
  const std::vector<usb_programmer> found = usb_find_programmers();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].kind, "ch341a");
  EXPECT_EQ(found[0].path, "1-4.2");
  EXPECT_EQ(found[0].address, 5);
  EXPECT_EQ(found[0].serial, "CH0042");
  ch341a_bus bus(found[0], 400);
  ASSERT_EQ(bus.claim(), 1) << (panels.errors.empty() ? "" : panels.errors[0]);
  {
    auto hold = bed.lock();
    EXPECT_TRUE(bed.state(i).claimed);
    EXPECT_EQ(bed.state(i).detaches, 1u);
  }
  uint8_t page[16], back[16];
  for (int k = 0; k < 16; ++k) page[k] = uint8_t(0xA0 + k);
  bus_status s = bus_status::failed;
  // On the real clock the emulated chip's write cycle lasts its 5 ms for real, while the stream's
  // wait inside the emulator passes at once: the polling after it then runs on a loaded machine's
  // real time, so it is given more than the commands' 20 ms.
  ASSERT_TRUE(bus.page_cycle(0x7F0, page, 16, back, 1000, s));
  EXPECT_EQ(s, bus_status::ok);
  EXPECT_EQ(std::memcmp(back, page, 16), 0);
  std::vector<uint8_t> all(2048);
  ASSERT_EQ(bus.read(0, all.data(), 2048), bus_status::ok);
  EXPECT_EQ(std::memcmp(all.data() + 0x7F0, page, 16), 0);
  EXPECT_EQ(all, std::vector<uint8_t>(emu.chip.memory.begin(), emu.chip.memory.end()));
  EXPECT_EQ(emu.khz, 400u);
  EXPECT_EQ(bus.release(), 1);
  EXPECT_TRUE(panels.errors.empty());
  auto hold = bed.lock();
  EXPECT_EQ(bed.state(i).attaches, 1u);  // the driver given back
  EXPECT_EQ(bed.state(i).driver, "i2c-ch341");
  EXPECT_EQ(emu.protocol_errors, 0u);
}

TEST_F(through_libusb, held_by_another_program_it_is_refused_with_nothing_sent) {
  const int i = bed.add(ch341a_device(), &function);
  {
    auto hold = bed.lock();
    bed.state(i).held_elsewhere = true;
  }
  ch341a_bus bus(usb_find_programmers().at(0), 100);
  EXPECT_EQ(bus.claim(), 0);
  ASSERT_EQ(panels.errors.size(), 1u);
  EXPECT_EQ(panels.errors[0], "CH341A In Use by Another Program");
  auto hold = bed.lock();
  EXPECT_EQ(bed.state(i).out_transfers, 0u);
}

TEST_F(through_libusb, a_silent_programmer_and_an_unplugged_one_end_in_time) {
  const int i = bed.add(ch341a_device(), &function);
  ch341a_bus bus(usb_find_programmers().at(0), 100);
  ASSERT_EQ(bus.claim(), 1);
  uint8_t b[4];
  const auto began = std::chrono::steady_clock::now();
  {
    auto hold = bed.lock();
    bed.state(i).unplugged = true;
  }
  EXPECT_EQ(bus.read(0, b, 4), bus_status::failed);
  ASSERT_FALSE(panels.errors.empty());
  EXPECT_EQ(panels.errors[0], "CH341A: The Programmer Has Gone (Unplugged?)");
  EXPECT_EQ(bus.poll(0), bus_status::failed);  // not asked again in this command
  EXPECT_EQ(panels.errors.size(), 1u);
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(3));
  bus.release();
}

TEST_F(through_libusb, replies_lost_on_the_way_time_out_once) {
  bed.add(ch341a_device(), &function);
  ch341a_bus bus(usb_find_programmers().at(0), 100);
  ASSERT_EQ(bus.claim(), 1);
  function.mute = true;
  uint8_t b[4];
  const auto began = std::chrono::steady_clock::now();
  EXPECT_EQ(bus.read(0, b, 4), bus_status::failed);
  EXPECT_EQ(bus.read(0, b, 4), bus_status::failed);
  const auto took = std::chrono::steady_clock::now() - began;
  ASSERT_EQ(panels.errors.size(), 1u);
  EXPECT_EQ(panels.errors[0], "CH341A: The Programmer Does Not Answer (Timed Out)");
  // One timeout, not one per transfer.
  EXPECT_GE(took, std::chrono::milliseconds(usb_exchange_timeout_ms));
  EXPECT_LT(took, std::chrono::milliseconds(usb_exchange_timeout_ms + 2000));
  bus.release();
}

}  // namespace
