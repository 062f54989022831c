// The kernel I2C adapter layer over a double of i2c-dev that carries the transfers onto the
// simulated 24C16: opening and refusing devices, the adapter's functions, transfers and their
// errno values, a transfer that never comes back, and finding adapters in sysfs.
#include "platform/i2c.h"

#include <gtest/gtest.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <fstream>
#include <random>

#include "platform/clock.h"
#include "sim/sim_i2c.h"
#include "ordinary_user.h"
#include "temp_dir.h"

namespace {

// The helpers below share one adapter and one error text, so a test that checks the text after
// several operations empties it itself where an older message could be mistaken for a new one.
struct i2c_layer : ::testing::Test {
  sim_i2c_kernel kernel;
  i2c_adapter adapter;
  std::string error;

  void SetUp() override {
    set_virtual_clock(true);
    set_i2c_kernel(&kernel);
  }
  void TearDown() override {
    // The adapter is closed while the double is still installed, since its descriptor came from
    // there. The timeout is reset because it is shared by the whole process and one test shortens
    // it.
    i2c_close(adapter);
    set_i2c_kernel(nullptr);
    set_i2c_transfer_timeout_ms(0);
    set_virtual_clock(false);
  }
  bool open_double() { return i2c_open(kernel.device, adapter, error); }
  // The first byte is the word address inside the chip's block and the rest is data; there is no
  // read part, hence the null pointer with length 0.
  i2c_result write(uint8_t address, std::initializer_list<uint8_t> bytes) {
    std::vector<uint8_t> b(bytes);
    return i2c_transfer(adapter, address, b.data(), b.size(), nullptr, 0, error);
  }
  // The word address is written and the data read in a single transfer, so the chip's address
  // counter is set right before it is used.
  i2c_result read_at(uint8_t address, uint8_t word, uint8_t* in, size_t n) {
    return i2c_transfer(adapter, address, &word, 1, in, n, error);
  }
};

// Only a text made of digits is taken as a bus number, and leading zeros drop out: "007" gives
// /dev/i2c-7. Anything else, "-1" included, is used as a path unchanged, and a path without a
// known number serves as its own label.
TEST(i2c_naming, bus_numbers_and_paths) {
  struct {
    const char* given;
    const char* path;
    const char* label;
  } cases[] = {
      {"1", "/dev/i2c-1", "I2C-1"},
      {"12", "/dev/i2c-12", "I2C-12"},
      {"007", "/dev/i2c-7", "I2C-7"},
      {"/dev/i2c-3", "/dev/i2c-3", "I2C-3"},
      {"/dev/i2c-x", "/dev/i2c-x", "/dev/i2c-x"},  // no number known: the path names it
      {"-1", "-1", "-1"},
      {"./i2c", "./i2c", "./i2c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(i2c_device_path(c.given), c.path);
    EXPECT_EQ(i2c_label(i2c_device_path(c.given)), c.label);
  }
}

// The path has no number in it, so the 5 can come only from the device itself.
TEST_F(i2c_layer, a_link_to_the_device_is_labelled_by_its_minor_number) {
  kernel.device = "/dev/i2c-radio";
  kernel.bus = 5;
  EXPECT_EQ(i2c_label("/dev/i2c-radio"), "I2C-5");
  ASSERT_TRUE(open_double()) << error;
  EXPECT_EQ(adapter.label, "I2C-5");
}

// The kind of file has to be found out before opening it: opening a FIFO can block until somebody
// takes the other end. /dev/null is a character device like an adapter, so it gets past that test
// and is refused by its device number.
TEST_F(i2c_layer, paths_that_are_no_i2c_device_are_refused_before_anything_is_sent) {
  temp_dir dir("rmp-i2c");
  const std::string file = (dir.path / "plain").string();
  std::ofstream(file) << "not a device";
  const std::string fifo = (dir.path / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct {
    std::string path;
    const char* says;
  } cases[] = {
      {file, "Not an I2C Adapter (It Is a regular file)"},
      {dir.path.string(), "Not an I2C Adapter (It Is a directory)"},
      {fifo, "Not an I2C Adapter (It Is a FIFO)"},
      {"/dev/null", "Not an I2C Adapter (Not an i2c-dev Device)"},
      {(dir.path / "missing").string(), "No Such I2C Adapter"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    error.clear();
    EXPECT_FALSE(i2c_open(c.path, adapter, error));
    EXPECT_NE(error.find(c.path + ": " + c.says), std::string::npos) << error;
    EXPECT_EQ(adapter.fd, -1);
  }
  EXPECT_EQ(kernel.foreign_ioctls, 0u);
  EXPECT_EQ(kernel.opens, 0u);
}

// The name `adduser` takes for the user running the tests.
std::string own_name() {
  const struct passwd* p = getpwuid(getuid());
  return p ? p->pw_name : "USER";
}

TEST_F(i2c_layer, a_device_the_user_may_not_open_names_the_group_and_the_user_to_add) {
  kernel.deny_open = true;
  const std::string advice = ": Permission Denied (Group i2c: adduser " + own_name() + " i2c)";
  // However long the path, the user is named by name; both refusals of the kernel alike.
  const std::string long_path = "/dev/serial/by-path/pci-0000:00:14.0-usb-0:4.2:1.0-i2c-radio";
  for (const std::string& path : {std::string("/dev/i2c-7"), long_path}) {
    for (int e : {EACCES, EPERM}) {
      SCOPED_TRACE(path + ", errno " + std::to_string(e));
      kernel.device = path;
      kernel.deny_errno = e;
      EXPECT_FALSE(open_double());
      EXPECT_EQ(error, path + advice);
    }
  }
}

// The machine's kernel: an i2c-dev device node made here, with no adapter behind it. Its
// permissions bind only for an ordinary user, so the openings run as one.
TEST(i2c_device_node, the_kernel_refuses_an_ordinary_user_and_a_device_without_adapter) {
  if (geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
  temp_dir dir("rmp-i2c-node");
  hand_over(dir.path);
  const gid_t users = 100;
  struct {
    const char* name;
    gid_t group;
    bool as_ordinary_user;
    std::string says;
  } cases[] = {
      {"i2c-9", 0, true, "Permission Denied (Group i2c: adduser NAME i2c)"},
      {"i2c-8", users, true, "Permission Denied (Group users: adduser NAME users)"},
      {"i2c-7", 0, false, "No I2C Adapter Behind This Device (Unplugged?)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir.path / c.name).string();
    ASSERT_EQ(mknod(path.c_str(), S_IFCHR | 0660, makedev(i2c_dev_major, 9)), 0);
    ASSERT_EQ(chown(path.c_str(), 0, c.group), 0);
    ASSERT_EQ(chmod(path.c_str(), 0660), 0);
    // The child says who it is, then what the opening said.
    const std::string got = in_child(c.as_ordinary_user, [&] {
      i2c_adapter a;
      std::string error;
      return own_name() + "\n" + (i2c_open(path, a, error) ? std::string("opened") : error);
    });
    const size_t line_end = got.find('\n');
    ASSERT_NE(line_end, std::string::npos) << got;
    std::string says = c.says;
    if (size_t at = says.find("NAME"); at != std::string::npos)
      says.replace(at, 4, got.substr(0, line_end));
    EXPECT_EQ(got.substr(line_end + 1), path + ": " + says);
  }
}

// ---- the claim: one program per adapter ------------------------------------------------------
// Two adapters opened on the double are two programs: the second is refused whichever path it
// names, before anything is asked of the adapter, and claims it once the first has closed it.
TEST_F(i2c_layer, a_second_program_on_the_adapter_is_refused_until_the_first_lets_go) {
  kernel.links = {"/dev/i2c-radio"};
  struct {
    const char* first;
    const char* second;
  } cases[] = {
      {"/dev/i2c-7", "/dev/i2c-7"},
      {"7", "/dev/i2c-7"},
      {"/dev/i2c-7", "/dev/i2c-radio"},  // a link and its node are one adapter
      {"/dev/i2c-radio", "7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " then " + c.second);
    i2c_adapter first, second;
    ASSERT_TRUE(i2c_open(c.first, first, error)) << error;
    const unsigned long calls = kernel.calls, closes = kernel.closes;
    const unsigned long refusals = kernel.lock_refusals;
    error.clear();
    EXPECT_FALSE(i2c_open(c.second, second, error));
    EXPECT_EQ(error, "I2C-7 In Use by Another Program");
    EXPECT_EQ(kernel.lock_refusals, refusals + 1);
    EXPECT_EQ(second.fd, -1);
    EXPECT_EQ(kernel.closes, closes + 1);  // its own descriptor is not kept
    EXPECT_EQ(kernel.calls, calls);        // and nothing went on the bus
    // The first still has the adapter, and uses it.
    uint8_t in = 0;
    EXPECT_EQ(i2c_transfer(first, 0x50, nullptr, 0, &in, 1, error), i2c_result::ok) << error;
    i2c_close(first);
    EXPECT_FALSE(kernel.locked());
    ASSERT_TRUE(i2c_open(c.second, second, error)) << error;
    EXPECT_TRUE(kernel.locked());
    i2c_close(second);
  }
}

TEST_F(i2c_layer, a_claim_the_kernel_cannot_take_is_refused_with_its_reason) {
  kernel.flock_errno = ENOLCK;
  EXPECT_FALSE(open_double());
  EXPECT_EQ(error, std::string("I2C-7: Cannot Be Claimed (") + std::strerror(ENOLCK) + ")");
  EXPECT_EQ(adapter.fd, -1);
  EXPECT_EQ(kernel.closes, 1u);
  EXPECT_EQ(kernel.calls, 0u);
}

// A transfer that never came back keeps the device, and so its claim, in this program: the next
// command is told that, not that another program has the adapter.
TEST_F(i2c_layer, an_adapter_held_by_a_transfer_that_never_returned_is_not_another_programs) {
  ASSERT_TRUE(open_double()) << error;
  set_i2c_transfer_timeout_ms(100);
  kernel.hang_at_call = 0;
  EXPECT_EQ(write(0x50, {0x00, 0x00}), i2c_result::failed);
  i2c_close(adapter);
  i2c_adapter again;
  EXPECT_FALSE(i2c_open(kernel.device, again, error));
  EXPECT_EQ(error, "I2C-7: The Adapter Does Not Answer (a Transfer Still Holds It)");
  kernel.release_hang();
  EXPECT_FALSE(kernel.locked());
  ASSERT_TRUE(i2c_open(kernel.device, again, error)) << error;
  // Another program's claim is still called by its name.
  i2c_adapter other;
  EXPECT_FALSE(i2c_open(kernel.device, other, error));
  EXPECT_EQ(error, "I2C-7 In Use by Another Program");
  i2c_close(again);
}

// The function mask is asked for after the device is opened, so a refusal has to close it again;
// no transfer may have been tried by then.
TEST_F(i2c_layer, an_adapter_without_plain_i2c_transfers_is_refused_by_name) {
  kernel.functions = I2C_FUNC_SMBUS_BYTE_DATA | I2C_FUNC_SMBUS_QUICK;
  EXPECT_FALSE(open_double());
  EXPECT_EQ(error, "I2C-7 (/dev/i2c-7): SMBus Only, No Plain I2C Transfers");
  EXPECT_EQ(kernel.calls, 0u);
  EXPECT_EQ(kernel.closes, 1u);  // the device is not left open
}

TEST_F(i2c_layer, writes_and_reads_reach_the_block_of_the_device_address) {
  ASSERT_TRUE(open_double()) << error;
  // Block 3 is device address 0x53: word 0x10 of it is EEPROM address 0x310.
  ASSERT_EQ(write(0x53, {0x10, 0xDE, 0xAD}), i2c_result::ok) << error;
  EXPECT_EQ(kernel.chip.memory[0x310], 0xDE);
  EXPECT_EQ(kernel.chip.memory[0x311], 0xAD);
  // Address 0x010 has the same word address in block 0. That it still holds 0xFF shows that the
  // block number was not lost on the way.
  EXPECT_EQ(kernel.chip.memory[0x010], 0xFF);
  delay_ms(10);
  uint8_t in[2] = {};
  ASSERT_EQ(read_at(0x53, 0x10, in, 2), i2c_result::ok) << error;
  EXPECT_EQ(in[0], 0xDE);
  EXPECT_EQ(in[1], 0xAD);
}

TEST_F(i2c_layer, sequential_reads_return_the_memory_in_order_across_blocks) {
  std::mt19937 rng(27);
  for (auto& b : kernel.chip.memory) b = uint8_t(rng());
  ASSERT_TRUE(open_double()) << error;
  // The last 16 bytes of block 1 and the first 16 of block 2 in one read: the counter runs on.
  uint8_t in[i2c_max_message] = {};
  // The read starts at 0x1F0, and after 0x1FF the chip goes on with 0x200 although the device
  // address named block 1. A counter that turned round inside the block would return 0x100 next.
  ASSERT_EQ(read_at(0x51, 0xF0, in, sizeof in), i2c_result::ok) << error;
  for (size_t i = 0; i < sizeof in; ++i) EXPECT_EQ(in[i], kernel.chip.memory[0x1F0 + i]) << i;
}

// The same read is made twice: right after the write it gets no acknowledge, and once the clock
// has moved past the write cycle it returns the byte.
TEST_F(i2c_layer, the_chip_does_not_acknowledge_during_its_write_cycle) {
  ASSERT_TRUE(open_double()) << error;
  ASSERT_EQ(write(0x50, {0x20, 0x42}), i2c_result::ok) << error;
  uint8_t in = 0;
  EXPECT_EQ(read_at(0x50, 0x20, &in, 1), i2c_result::nack);
  EXPECT_TRUE(error.empty()) << error;  // a nack is for the caller to word
  delay_ms(5);
  ASSERT_EQ(read_at(0x50, 0x20, &in, 1), i2c_result::ok) << error;
  EXPECT_EQ(in, 0x42);
}

TEST_F(i2c_layer, no_chip_and_a_chip_that_stops_answering_are_missing_acknowledges) {
  ASSERT_TRUE(open_double()) << error;
  kernel.chip_present = false;
  EXPECT_EQ(write(0x50, {0x00, 0x01}), i2c_result::nack);
  kernel.chip_present = true;
  // Address byte and word address acknowledged, the data byte not: the kernel says EIO.
  kernel.chip.bytes_received = 0;
  // Counting from 0, the device address is byte 0, the word address byte 1 and the data byte 2.
  // The byte that was not acknowledged must not be stored, so the cell still reads 0xFF.
  kernel.chip.nack_at_byte = 2;
  EXPECT_EQ(write(0x50, {0x00, 0x01}), i2c_result::nack);
  EXPECT_EQ(kernel.chip.memory[0], 0xFF);
}

// Every errno as it stays (each call fails): its result, its message, whether the adapter is
// given up, and how often it was asked (a failure that may pass is tried once more).
TEST_F(i2c_layer, each_errno_of_the_kernel_gives_its_result_and_message) {
  struct {
    int e;
    i2c_result result;
    const char* message;
    bool lost;
    unsigned long tries;
  } cases[] = {
      {ENXIO, i2c_result::nack, "", false, 1},
      {EREMOTEIO, i2c_result::nack, "", false, 1},
      {EIO, i2c_result::nack, "", false, 1},
      {EBUSY, i2c_result::failed, "I2C-7: Bus Busy (Another Master, or a Line Held Low)", false, 2},
      {ENODEV, i2c_result::failed, "I2C-7: The Adapter Has Gone (Unplugged?)", true, 1},
      {ESHUTDOWN, i2c_result::failed, "I2C-7: The Adapter Has Gone (Unplugged?)", true, 1},
      {ETIMEDOUT, i2c_result::failed, "I2C-7: The Adapter Timed Out", false, 2},
      {EAGAIN, i2c_result::failed, "I2C-7: Bus Arbitration Lost (Another Master on the Bus?)",
       false, 2},
      {EOPNOTSUPP, i2c_result::failed, "I2C-7: The Adapter Cannot Make This Transfer", false, 2},
      {EPROTO, i2c_result::failed, "I2C-7: The Adapter Cannot Make This Transfer", false, 1},
      {ENOMEM, i2c_result::failed, "I2C-7: Cannot allocate memory", false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.e);
    i2c_close(adapter);
    ASSERT_TRUE(open_double()) << error;
    kernel.fail_at_call = long(kernel.calls);
    kernel.fail_errno = c.e;
    error.clear();
    const unsigned long before = kernel.calls;
    EXPECT_EQ(write(0x50, {0x00, 0x00}), c.result);
    EXPECT_EQ(error, c.message);
    EXPECT_LE(error.size(), i2c_message_width);  // an error panel shows it whole
    EXPECT_EQ(adapter.lost, c.lost);
    EXPECT_EQ(kernel.calls - before, c.tries);
  }
}

// A failure that passes after one call is no failure: the transfer goes through on its second
// try, and the bytes reach the chip once.
TEST_F(i2c_layer, a_transient_failure_that_passes_is_tried_once_more_and_not_said) {
  for (int e : {EBUSY, ETIMEDOUT, EAGAIN, EOPNOTSUPP}) {
    SCOPED_TRACE(e);
    i2c_close(adapter);
    kernel.chip.memory.fill(0xFF);
    ASSERT_TRUE(open_double()) << error;
    kernel.fail_at_call = long(kernel.calls);
    kernel.fail_calls = 1;
    kernel.fail_errno = e;
    error.clear();
    ASSERT_EQ(write(0x50, {0x20, 0x5A}), i2c_result::ok) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(kernel.chip.memory[0x20], 0x5A);
    delay_ms(10);
    uint8_t in = 0;
    kernel.fail_at_call = long(kernel.calls);  // a read alike
    ASSERT_EQ(read_at(0x50, 0x20, &in, 1), i2c_result::ok) << error;
    EXPECT_EQ(in, 0x5A);
  }
}

// Calls count from 0, so the first transfer passes and the second finds the device gone. From then
// on lost stays set, and the third fails with the call count unchanged, so the kernel is not asked
// again.
TEST_F(i2c_layer, an_adapter_that_vanishes_is_not_used_again) {
  ASSERT_TRUE(open_double()) << error;
  kernel.vanish_at_call = 1;
  EXPECT_EQ(write(0x50, {0x00, 0x00}), i2c_result::ok);
  EXPECT_EQ(write(0x50, {0x00, 0x00}), i2c_result::failed);
  EXPECT_EQ(error, "I2C-7: The Adapter Has Gone (Unplugged?)");
  EXPECT_TRUE(adapter.lost);
  const unsigned long calls = kernel.calls;
  EXPECT_EQ(write(0x50, {0x00, 0x00}), i2c_result::failed);
  EXPECT_EQ(kernel.calls, calls);
  i2c_close(adapter);
  EXPECT_FALSE(open_double());  // its device is gone too
}

TEST_F(i2c_layer, a_transfer_that_never_returns_is_given_up_in_bounded_time) {
  ASSERT_TRUE(open_double()) << error;
  set_i2c_transfer_timeout_ms(200);
  kernel.hang_at_call = 0;
  // The time is taken from the steady clock and not the virtual one, because giving up on a
  // blocked call costs real time. Five seconds against a limit of 200 ms leave room for a slow
  // machine.
  const auto begun = std::chrono::steady_clock::now();
  EXPECT_EQ(write(0x50, {0x00, 0x00}), i2c_result::failed);
  const auto took = std::chrono::steady_clock::now() - begun;
  EXPECT_LT(took, std::chrono::seconds(5));
  EXPECT_NE(error.find("I2C-7: The Adapter Does Not Answer"), std::string::npos) << error;
  EXPECT_TRUE(adapter.lost);
  EXPECT_EQ(write(0x50, {0x00, 0x00}), i2c_result::failed);
  EXPECT_EQ(kernel.calls, 1u);  // never asked again
  // The device cannot be closed while a call on it is still blocked, so the close is left until
  // that call returns. It is counted right after release_hang with no wait between, so it must
  // have happened by then.
  kernel.release_hang();
  EXPECT_EQ(kernel.closes, 1u);  // the device is closed once the kernel lets go
}

// The four calls break one bound each: a write one byte too long, a read one byte too long, a
// transfer with neither part, and 0x78, the first of the reserved addresses at the top of the
// 7-bit range.
TEST_F(i2c_layer, transfers_beyond_the_bounds_are_refused_before_the_kernel) {
  ASSERT_TRUE(open_double()) << error;
  uint8_t big[i2c_max_message + 1] = {};
  EXPECT_EQ(i2c_transfer(adapter, 0x50, big, sizeof big, nullptr, 0, error), i2c_result::failed);
  EXPECT_EQ(i2c_transfer(adapter, 0x50, big, 1, big, sizeof big, error), i2c_result::failed);
  EXPECT_EQ(i2c_transfer(adapter, 0x50, nullptr, 0, nullptr, 0, error), i2c_result::failed);
  EXPECT_EQ(i2c_transfer(adapter, 0x78, big, 1, nullptr, 0, error), i2c_result::failed);
  EXPECT_EQ(kernel.calls, 0u);
}

// This tests the double itself, calling its ioctl directly, because the other tests are worth no
// more than its likeness to the kernel. A combined transfer returns the number of messages carried
// out, or -1 with errno set.
TEST(i2c_double, keeps_the_kernels_rules_for_a_combined_transfer) {
  sim_i2c_kernel k;
  set_virtual_clock(true);
  int fd = k.open(k.device.c_str(), 0);
  uint8_t b[2] = {0, 0};
  // One message more than the limit is there, so the row beyond it passes real entries and is
  // refused for the count alone.
  i2c_msg msgs[I2C_RDWR_IOCTL_MAX_MSGS + 1];
  for (auto& m : msgs) m = i2c_msg{0x50, I2C_M_RD, 1, b};
  struct {
    unsigned n;
    uint16_t flags;
    int result;
    int e;
  } cases[] = {
      {1, I2C_M_RD, 1, 0},
      {2, I2C_M_RD, 2, 0},
      {I2C_RDWR_IOCTL_MAX_MSGS, I2C_M_RD, I2C_RDWR_IOCTL_MAX_MSGS, 0},
      {I2C_RDWR_IOCTL_MAX_MSGS + 1, I2C_M_RD, -1, EINVAL},
      {0, I2C_M_RD, -1, EINVAL},
      {1, I2C_M_TEN, -1, EOPNOTSUPP},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    for (auto& m : msgs) m.flags = c.flags;
    i2c_rdwr_ioctl_data d{msgs, c.n};
    // A call that succeeds does not clear errno, so it is emptied to keep a value from the row
    // before from passing for this one.
    errno = 0;
    EXPECT_EQ(k.ioctl(fd, I2C_RDWR, &d), c.result);
    if (c.result < 0) {
      EXPECT_EQ(errno, c.e);
    }
  }
  // A device address nobody answers: ENXIO, as the bit-banging adapters give.
  i2c_msg other{0x20, 0, 1, b};
  i2c_rdwr_ioctl_data d{&other, 1};
  EXPECT_EQ(k.ioctl(fd, I2C_RDWR, &d), -1);
  EXPECT_EQ(errno, ENXIO);
  set_virtual_clock(false);
}

TEST(i2c_list, adapters_come_from_sysfs_by_number_with_their_names) {
  temp_dir sys("rmp-sysfs");
  const auto dev = sys.path / "class" / "i2c-dev";
  // This builds one sysfs entry, with the name file directly in it or below "device", since both
  // layouts occur. With an empty file name only the directory is made, which gives an adapter
  // without a name.
  auto adapter = [&](const std::string& n, const std::string& file, const std::string& name) {
    std::filesystem::create_directories(dev / n / std::filesystem::path(file).parent_path());
    if (!file.empty()) std::ofstream(dev / n / file) << name;
  };
  adapter("i2c-10", "device/name", "i2c-tiny-usb at bus 001 device 004\n");
  adapter("i2c-2", "name", "SMBus I801 adapter at efa0\n");
  adapter("i2c-0", "name", "MCP2221 usb-i2c bridge");
  adapter("i2c-3", "", "");
  adapter("not-i2c", "name", "ignored");
  const auto found = i2c_list_adapters(sys.path.string());
  // Four of the five entries count: "not-i2c" is passed over, and i2c-3 stays in the list although
  // it has no name. The order is by number, 0, 2, 3, 10, where sorting as text would put i2c-10
  // before i2c-2. The line end in a name file is not part of the name.
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].bus, 0);
  EXPECT_EQ(found[0].device, "/dev/i2c-0");
  EXPECT_EQ(found[0].name, "MCP2221 usb-i2c bridge");
  EXPECT_EQ(found[1].name, "SMBus I801 adapter at efa0");
  EXPECT_EQ(found[2].bus, 3);
  EXPECT_EQ(found[2].name, "");
  EXPECT_EQ(found[3].bus, 10);
  EXPECT_EQ(found[3].name, "i2c-tiny-usb at bus 001 device 004");
  // A machine without this directory has no adapters to offer, so the answer is an empty list and
  // not an error.
  EXPECT_TRUE(i2c_list_adapters((sys.path / "none").string()).empty());
}

}  // namespace
