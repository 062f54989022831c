// --list-ports against a made-up sysfs tree, and --probe against the double of i2c-dev.
#include "app/list_ports.h"

#include <gtest/gtest.h>
#include <linux/i2c.h>

#include <pwd.h>
#include <unistd.h>

#include <fstream>

#include "fake_gpio.h"
#include "platform/clock.h"
#include "platform/i2c.h"
#include "sim/sim_i2c.h"
#include "temp_dir.h"

namespace {

std::string user_name() {
  const struct passwd* p = getpwuid(getuid());
  return p ? p->pw_name : "USER";
}

struct listing : ::testing::Test {
  temp_dir sys{"rmp-sysfs"};
  sim_i2c_kernel kernel;  // answers as /dev/i2c-7
  fake_gpio gpio;         // gpiochip0, and gpiochip1 that the user may not open

  void SetUp() override {
    set_virtual_clock(true);
    set_i2c_kernel(&kernel);
    set_gpio_chips(&gpio);
    gpio.chips["/dev/gpiochip1"].denied = true;
    for (const char* n : {"gpiochip1", "gpiochip0"})
      std::filesystem::create_directories(sys.path / "bus" / "gpio" / "devices" / n);
    adapter("i2c-7", "MCP2221 usb-i2c bridge");
    adapter("i2c-0", "SMBus I801 adapter at efa0");
  }
  void TearDown() override {
    set_i2c_kernel(nullptr);
    set_gpio_chips(nullptr);
    set_virtual_clock(false);
  }
  void adapter(const std::string& n, const std::string& name) {
    const auto d = sys.path / "class" / "i2c-dev" / n;
    std::filesystem::create_directories(d);
    std::ofstream(d / "name") << name << "\n";
  }
  std::string run(const std::vector<parallel_port_info>& parallel, bool probe,
                  uint8_t first = 0x50) {
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    EXPECT_EQ(list_ports(parallel, sys.path.string(), probe, first, out), 0);
    std::fclose(out);
    std::string s(text, size);
    std::free(text);
    return s;
  }
};

TEST_F(listing, lists_the_ports_and_the_adapters_by_number) {
  EXPECT_EQ(run({{1, "parport0", "/dev/parport0"}, {2, "parport1", ""}}, false),
            "LPT1\t/dev/parport0\tparport0\n"
            "LPT2\t-\tparport1\n"
            "I2C-0\t/dev/i2c-0\tSMBus I801 adapter at efa0\n"
            "I2C-7\t/dev/i2c-7\tMCP2221 usb-i2c bridge\n"
            "gpiochip0\t/dev/gpiochip0\tfake-gpio\t32 lines\n"
            "gpiochip1\t/dev/gpiochip1\t/dev/gpiochip1: Permission Denied (Group gpio: adduser " +
                std::string(user_name()) + " gpio)\n");
  EXPECT_EQ(kernel.opens, 0u);  // listing alone asks no adapter anything
}

TEST_F(listing, says_when_there_is_nothing_to_list) {
  std::filesystem::remove_all(sys.path / "class");
  std::filesystem::remove_all(sys.path / "bus");
  EXPECT_EQ(run({}, true),
            "no parallel port found\n"
            "no I2C adapter found (is the i2c-dev module loaded?)\n"
            "no GPIO chip found\n");
}

TEST_F(listing, a_probe_tells_a_24c16_from_nothing_and_from_another_chip) {
  struct {
    const char* what;
    bool chip_present;
    uint8_t first;
    const char* says;
  } cases[] = {
      {"the radio", true, 0x50, "24C16 answers at 0x50-0x57"},
      {"nothing there", false, 0x50, "no answer at 0x50-0x57"},
      {"half the blocks", true, 0x54, "answers at 0x54 0x55 0x56 0x57 of 0x54-0x5B: not a 24C16"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kernel.chip_present = c.chip_present;
    const std::string out = run({}, true, c.first);
    EXPECT_NE(out.find("I2C-7\t/dev/i2c-7\tMCP2221 usb-i2c bridge\t" + std::string(c.says) + "\n"),
              std::string::npos)
        << out;
    // The adapter sysfs lists but /dev lacks says so on its own line.
    EXPECT_NE(out.find("I2C-0\t/dev/i2c-0\tSMBus I801 adapter at efa0\t/dev/i2c-0: No Such I2C "
                       "Adapter"),
              std::string::npos)
        << out;
  }
  EXPECT_EQ(kernel.chip.writes, 0u);  // a probe writes nothing
}

TEST_F(listing, a_probe_reports_what_keeps_it_from_asking) {
  kernel.functions = I2C_FUNC_SMBUS_QUICK;
  EXPECT_NE(run({}, true).find("\tI2C-7 (/dev/i2c-7): SMBus Only, No Plain I2C Transfers"),
            std::string::npos);
  kernel.functions = I2C_FUNC_I2C;
  kernel.deny_open = true;
  EXPECT_NE(run({}, true).find("\t/dev/i2c-7: Permission Denied (Group i2c: adduser "),
            std::string::npos);
  kernel.deny_open = false;
  kernel.fail_at_call = 0;
  kernel.fail_errno = EBUSY;
  EXPECT_NE(run({}, true).find("\tI2C-7: Bus Busy"), std::string::npos);
}

}  // namespace
