// The FT232H through the real libftdi1 and libusb-1.0, against umockdev's emulated device answered
// by the FT232H emulator: found with its path and serial number, its serial driver detached for
// the command and attached again, its control requests (reset, purges, latency, MPSSE mode) and
// its bulk transfers carried with the chip's status bytes at the head of every packet, the chip
// holding what was written; refused with nothing sent while another program holds it; a reply
// that never comes and an unplugging each said once, within the transfer's bound.
//
// Then the program itself as a user runs it, a child process seeing the same emulated device:
// a Write of a channel file and its Verify, and a Write the programmer is unplugged from half-way,
// whose backup restores the radio byte for byte once it is plugged in again.
//
// What umockdev cannot carry is held at the replaceable object instead (ft232h_bus_test): a
// node the user may not open (the suite runs as root, and the testbed's node is a socket), a
// driver that will not let go, and a chip that runs commands out of step.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/ftdi.h"
#include "platform/usb.h"
#include "radio/ft232h_bus.h"
#include "sim/ft232h_emu.h"
#include "radio/backup.h"
#include "sim/sim.h"
#include "stdpanel/panels.h"
#include "temp_dir.h"
#include "usb_testbed.h"

namespace {

// FTDI's vendor requests, as libftdi1 makes them.
constexpr uint8_t sio_reset = 0x00, sio_set_baudrate = 0x03, sio_set_latency = 0x09,
                  sio_set_bitmode = 0x0B;
constexpr uint16_t max_packet = 512;  // high speed

// The emulator as the device side of an emulated FT232H.
struct emulated_ft232h : usb_testbed_function {
  ft232h_emu& emu;
  bool mute = false;  // the engine sends nothing: every packet is the status bytes alone
  std::vector<uint8_t> requests;  // the vendor requests, in order
  // Where the emulator's unplugging fault pulls the device out of the testbed.
  usb_testbed* bed = nullptr;
  int index = -1;
  explicit emulated_ft232h(ft232h_emu& e) : emu(e) { emu.open(usb_programmer{}); }

  int bulk_out(uint8_t endpoint, const uint8_t* data, size_t len) override {
    if (endpoint != 0x02) return -EPIPE;
    switch (emu.write(data, len)) {
      case ftdi_error::none:
        return 0;
      case ftdi_error::gone:
        return pulled_out();
      default:
        return -ETIMEDOUT;
    }
  }
  int bulk_in(uint8_t endpoint, uint8_t* data, size_t len) override {
    if (endpoint != 0x81 || len < 2) return -EPIPE;
    // Every packet starts with the modem and line status; the data follows, a packet at most.
    data[0] = 0x32;
    data[1] = 0x60;
    if (mute) return 2;
    size_t got = 0;
    if (emu.read(data + 2, std::min<size_t>(len, max_packet) - 2, got) == ftdi_error::gone)
      return pulled_out();
    return int(2 + got);  // what the engine had (a timeout of the emulator's own: it had less)
  }
  int pulled_out() {
    if (bed) bed->state(index).unplugged = true;
    return -ENODEV;
  }
  int control(uint8_t request_type, uint8_t request, uint16_t value, uint16_t, uint8_t*,
              size_t) override {
    if (request_type != 0x40) return -EPIPE;
    requests.push_back(request);
    switch (request) {
      case sio_reset:
        return emu.reset() == ftdi_error::none ? 0 : -EPIPE;
      case sio_set_baudrate:
        return 0;
      case sio_set_latency:
        return emu.set_latency(value & 0xFF) == ftdi_error::none ? 0 : -EPIPE;
      case sio_set_bitmode:
        if ((value >> 8) == 0x02) return emu.set_mpsse() == ftdi_error::none ? 0 : -EPIPE;
        return 0;
      default:
        return -EPIPE;
    }
  }
};

usb_testbed_device ft232h_device(const std::string& driver = "") {
  usb_testbed_device d;
  d.vendor = 0x0403;
  d.product = 0x6014;
  d.bcd_device = 0x0900;
  d.bus = 1;
  d.address = 7;
  d.port_path = "1-4.2";
  d.serial = "FT4ZQ2VJ";
  d.speed_mbps = 480;
  d.endpoints = {{0x81, 2, max_packet}, {0x02, 2, max_packet}};
  d.driver = driver;
  return d;
}

struct through_libftdi : ::testing::Test {
  usb_testbed bed;
  ft232h_emu emu;
  emulated_ft232h function{emu};
  panel_recorder panels;
  void SetUp() override { set_panel_recorder(&panels); }
  void TearDown() override { set_panel_recorder(nullptr); }
  usb_programmer found() {
    const std::vector<usb_programmer> all = usb_find_programmers();
    EXPECT_EQ(all.size(), 1u);
    return all.empty() ? usb_programmer{} : all[0];
  }
};

TEST_F(through_libftdi, found_its_driver_detached_written_read_and_its_driver_given_back) {
  const int i = bed.add(ft232h_device("ftdi_sio"), &function);
  const usb_programmer p = found();
  EXPECT_EQ(p.kind, "ft232h");
  EXPECT_EQ(p.path, "1-4.2");
  EXPECT_EQ(p.address, 7);
  EXPECT_EQ(p.serial, "FT4ZQ2VJ");
  for (auto& b : emu.chip.memory) b = uint8_t(&b - emu.chip.memory.data());
  ft232h_bus bus(p, 400);
  ASSERT_EQ(bus.claim(), 1) << (panels.errors.empty() ? "" : panels.errors[0]);
  {
    auto hold = bed.lock();
    EXPECT_TRUE(bed.state(i).claimed);
    EXPECT_EQ(bed.state(i).detaches, 1u);
    EXPECT_EQ(bed.state(i).driver, "");
  }
  // The chip reset and purged, its latency set, the MPSSE started after a reset of the mode.
  EXPECT_NE(std::find(function.requests.begin(), function.requests.end(), sio_reset),
            function.requests.end());
  EXPECT_NE(std::find(function.requests.begin(), function.requests.end(), sio_set_latency),
            function.requests.end());
  EXPECT_EQ(function.requests.back(), sio_set_bitmode);

  uint8_t page[16], back[16] = {};
  for (int k = 0; k < 16; ++k) page[k] = uint8_t(0xC0 + k);
  bus_status s = bus_status::failed;
  // On the real clock the emulated chip's write cycle lasts its 5 ms for real, while the stream's
  // wait inside the emulator passes at once: the polling after it then runs on a loaded machine's
  // real time, so it is given more than the commands' 20 ms.
  ASSERT_TRUE(bus.page_cycle(0x7F0, page, 16, back, 1000, s));
  EXPECT_EQ(s, bus_status::ok);
  EXPECT_EQ(std::memcmp(back, page, 16), 0);
  // A read longer than a packet and than one round trip's reply.
  std::vector<uint8_t> all(2048);
  ASSERT_EQ(bus.read(0, all.data(), 2048), bus_status::ok);
  EXPECT_EQ(all, std::vector<uint8_t>(emu.chip.memory.begin(), emu.chip.memory.end()));
  EXPECT_EQ(std::memcmp(all.data() + 0x7F0, page, 16), 0);
  EXPECT_EQ(bus.release(), 1);
  EXPECT_TRUE(panels.errors.empty());
  auto hold = bed.lock();
  EXPECT_FALSE(bed.state(i).claimed);
  EXPECT_EQ(bed.state(i).attaches, 1u);
  EXPECT_EQ(bed.state(i).driver, "ftdi_sio");
  EXPECT_EQ(emu.contentions + emu.hold_violations, 0u);
  EXPECT_EQ(emu.bad_commands, emu.bad_by_opcode[0xAA] + emu.bad_by_opcode[0xAB]);
}

TEST_F(through_libftdi, plugged_in_again_between_commands_it_is_found_at_its_path) {
  ft232h_emu other;
  emulated_ft232h replugged{other};
  const int i = bed.add(ft232h_device(), &function);
  ft232h_bus bus(found(), 100);
  ASSERT_EQ(bus.claim(), 1);
  bus.release();
  // The same socket gives it another address.
  bed.unplug(i);
  usb_testbed_device d = ft232h_device();
  d.address = 12;
  other.chip.memory[0] = 0x5A;
  const int again = bed.add(d, &replugged);
  ASSERT_EQ(bus.claim(), 1) << (panels.errors.empty() ? "" : panels.errors[0]);
  uint8_t b = 0;
  EXPECT_EQ(bus.read(0, &b, 1), bus_status::ok);
  EXPECT_EQ(b, 0x5A);
  bus.release();
  // Gone for good: said with its path.
  bed.unplug(again);
  panels.errors.clear();
  EXPECT_EQ(bus.claim(), 0);
  EXPECT_EQ(panels.errors, std::vector<std::string>{"FT232H 1-4.2: Not There (Unplugged?)"});
}

TEST_F(through_libftdi, a_driver_that_is_not_given_back_is_said) {
  const int i = bed.add(ft232h_device("ftdi_sio"), &function);
  {
    auto hold = bed.lock();
    bed.state(i).reattach_fails = true;
  }
  ft232h_bus bus(found(), 100);
  ASSERT_EQ(bus.claim(), 1);
  EXPECT_EQ(bus.release(), 1);
  EXPECT_EQ(panels.errors, std::vector<std::string>{"FT232H: Its Kernel Driver Was Not Given Back (Replug It)"});
}

TEST_F(through_libftdi, held_by_another_program_it_is_refused_with_nothing_sent) {
  const int i = bed.add(ft232h_device(), &function);
  {
    auto hold = bed.lock();
    bed.state(i).held_elsewhere = true;
  }
  ft232h_bus bus(found(), 100);
  EXPECT_EQ(bus.claim(), 0);
  EXPECT_EQ(panels.errors, std::vector<std::string>{"FT232H In Use by Another Program"});
  auto hold = bed.lock();
  EXPECT_EQ(bed.state(i).out_transfers, 0u);
  EXPECT_EQ(bed.state(i).control_transfers, 0u);
  EXPECT_FALSE(bed.state(i).claimed);
}

TEST_F(through_libftdi, a_reply_that_never_comes_and_an_unplugging_are_said_once_in_time) {
  struct {
    const char* what;
    bool unplug;
    const char* says;
    std::chrono::milliseconds least;
  } cases[] = {
      {"silent", false, "FT232H: The Programmer Does Not Answer (Timed Out)", std::chrono::milliseconds(ftdi_timeout_ms)},
      {"unplugged", true, "FT232H: The Programmer Has Gone (Unplugged?)", std::chrono::milliseconds(0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    usb_testbed b;
    ft232h_emu e;
    emulated_ft232h f{e};
    const int i = b.add(ft232h_device(), &f);
    panels.errors.clear();
    ft232h_bus bus(usb_find_programmers().at(0), 100);
    ASSERT_EQ(bus.claim(), 1);
    if (c.unplug) {
      auto hold = b.lock();
      b.state(i).unplugged = true;
    } else {
      f.mute = true;
    }
    uint8_t buf[4];
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(bus.read(0, buf, 4), bus_status::failed);
    EXPECT_EQ(bus.poll(0), bus_status::failed);  // not asked again in this command
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_EQ(panels.errors, std::vector<std::string>{c.says});
    EXPECT_GE(took, c.least);
    EXPECT_LT(took, std::chrono::milliseconds(ftdi_timeout_ms + 2000));
    bus.release();
  }
}

// ---- the program ---------------------------------------------------------------------------------
struct program_run {
  int status = -1;
  std::string said;  // standard output and error
};

// rmp with `args`, seeing the testbed's devices, its state in `state`; stopped after a minute
// rather than hanging the suite.
program_run rmp(const usb_testbed& bed, const std::filesystem::path& state, const std::string& args) {
  const std::string command = "UMOCKDEV_DIR='" + bed.root_dir() + "' XDG_STATE_HOME='" +
                              state.string() + "' timeout 60 '" RMP_BINARY_DIR "/rmp' " + args + " 2>&1";
  program_run r;
  FILE* f = popen(command.c_str(), "r");
  if (!f) return r;
  char buf[512];
  for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) r.said.append(buf, n);
  const int w = pclose(f);
  r.status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
  return r;
}

TEST(the_program, writes_verifies_and_restores_a_radio_through_an_ft232h) {
  temp_dir state("rmp-ft232h-state");
  const std::string table = RMP_SOURCE_DIR "/tests/fixtures/golden.rmp";
  // The devices' sides outlive the testbed that calls them.
  ft232h_emu emu, again;
  emu.chip.memory = sim_radio::empty_image();
  emulated_ft232h function{emu}, replugged{again};
  usb_testbed bed;
  function.bed = &bed;
  function.index = bed.add(ft232h_device("ftdi_sio"), &function);

  program_run r = rmp(bed, state.path, "--i2c ft232h --write '" + table + "'");
  ASSERT_EQ(r.status, 0) << r.said;
  EXPECT_NE(emu.chip.memory, sim_radio::empty_image());
  r = rmp(bed, state.path, "--i2c ft232h:1-4.2 --verify '" + table + "'");
  EXPECT_EQ(r.status, 0) << r.said;
  {
    auto hold = bed.lock();
    EXPECT_EQ(bed.state(function.index).driver, "ftdi_sio");  // given back after each command
  }

  // Unplugged half-way through a Write into an empty radio: the backup it keeps is the only one.
  std::filesystem::remove_all(state.path / "rmp" / "backups");
  const eeprom_image before = sim_radio::empty_image();
  emu.chip.memory = before;
  emu.unplug_at_transfer = long(emu.transfers) + 60;
  r = rmp(bed, state.path, "--i2c ft232h --write '" + table + "'");
  EXPECT_EQ(r.status, 1) << r.said;
  EXPECT_NE(r.said.find("FT232H: The Programmer Has Gone (Unplugged?)"), std::string::npos) << r.said;
  // A driver cannot be attached to a programmer that has gone: nothing to say of it.
  EXPECT_EQ(r.said.find("Its Kernel Driver Was Not Given Back"), std::string::npos) << r.said;
  EXPECT_NE(emu.chip.memory, before);  // it had begun

  // Plugged in again into the same socket (a new address on the bus), its backup restores the
  // radio.
  bed.unplug(function.index);
  again.chip.memory = emu.chip.memory;
  usb_testbed_device d = ft232h_device("ftdi_sio");
  d.address = 8;
  bed.add(d, &replugged);
  std::vector<std::filesystem::path> backups;
  for (const auto& e : std::filesystem::directory_iterator(state.path / "rmp" / "backups"))
    backups.push_back(e.path());
  std::sort(backups.begin(), backups.end());
  ASSERT_EQ(backups.size(), 1u);
  eeprom_image kept{};
  std::string error;
  ASSERT_TRUE(load_image_file(backups.back().string(), kept, error)) << error;
  EXPECT_EQ(kept, before);
  r = rmp(bed, state.path, "--i2c ft232h --restore '" + backups.back().string() + "'");
  EXPECT_EQ(r.status, 0) << r.said;
  EXPECT_EQ(again.chip.memory, before);
}

}  // namespace
