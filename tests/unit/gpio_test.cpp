// The radio's power line: CHIP:LINE as the user writes it, which paths count as a GPIO chip (real
// files against a made-up sysfs), the request's faults and their messages at the double of the
// chips, and the chips listed.
#include "platform/gpio.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>

#include "fake_gpio.h"
#include "temp_dir.h"

namespace {

TEST(gpio_line_name, takes_chip_colon_line_with_an_optional_bang) {
  struct {
    const char* text;
    const char* chip;
    unsigned line;
    bool active_low;
    const char* label;  // as messages name it
  } good[] = {
      {"gpiochip0:17", "gpiochip0", 17, false, "gpiochip0:17"},
      {"gpiochip0:!17", "gpiochip0", 17, true, "gpiochip0:!17"},
      {"gpiochip12:0", "gpiochip12", 0, false, "gpiochip12:0"},
      {"/dev/gpiochip0:65535", "/dev/gpiochip0", 65535, false, "/dev/gpiochip0:65535"},
      // The last colon parts the line from the chip.
      {"/dev/by-name/a:b:3", "/dev/by-name/a:b", 3, false, "/dev/by-name/a:b:3"},
      {"gpiochip0:007", "gpiochip0", 7, false, "gpiochip0:7"},
  };
  for (const auto& c : good) {
    SCOPED_TRACE(c.text);
    gpio_line_name n;
    std::string error;
    ASSERT_TRUE(parse_gpio_line(c.text, n, error)) << error;
    EXPECT_EQ(n.chip, c.chip);
    EXPECT_EQ(n.line, c.line);
    EXPECT_EQ(n.active_low, c.active_low);
    EXPECT_EQ(gpio_line_label(n), c.label);
  }
  const char* bad[] = {"gpiochip0",      "gpiochip0:",     ":17",          "gpiochip0:-1",
                       "gpiochip0:abc",  "gpiochip0:17x",  "gpiochip0:!",  "gpiochip0:!!3",
                       "gpiochip0:65536", "gpiochip0:999999", "gpiochip0: 1", "gpiochip0:+1",
                       ""};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    gpio_line_name n;
    std::string error;
    EXPECT_FALSE(parse_gpio_line(text, n, error));
    EXPECT_NE(error.find("--power-gpio"), std::string::npos) << error;
  }
}

TEST(gpio_line_name, a_name_is_a_device_of_dev_and_a_path_stays_a_path) {
  EXPECT_EQ(gpio_chip_path("gpiochip3"), "/dev/gpiochip3");
  EXPECT_EQ(gpio_chip_path("/dev/gpiochip3"), "/dev/gpiochip3");
  EXPECT_EQ(gpio_chip_path("./gpiochip3"), "./gpiochip3");
}

// ---- what counts as a chip ---------------------------------------------------------------------
struct chip_check : ::testing::Test {
  temp_dir dir{"rmp-gpio"};
  temp_dir sys{"rmp-sysfs"};
  void chip_record(const std::string& name, const std::string& numbers) {
    const auto d = sys.path / "bus" / "gpio" / "devices" / name;
    std::filesystem::create_directories(d);
    std::ofstream(d / "dev") << numbers << "\n";
  }
  int check(const std::string& path, std::string& what) {
    struct stat st {};
    return is_gpio_chip(path, sys.path.string(), st, what);
  }
};

TEST_F(chip_check, only_the_character_device_of_a_chip_record_counts) {
  const std::string file = (dir.path / "gpiochip0").string();
  write_file(file, "x");
  const std::string fifo = (dir.path / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct stat null_st {};
  ASSERT_EQ(stat("/dev/null", &null_st), 0);
  const std::string null_numbers =
      std::to_string(major(null_st.st_rdev)) + ":" + std::to_string(minor(null_st.st_rdev));
  struct {
    const char* what;
    std::string path;
    int error;
    const char* kind;
  } cases[] = {
      {"missing", (dir.path / "gpiochip9").string(), ENOENT, ""},
      {"regular file named like a chip", file, ENOTTY, "a regular file"},
      {"directory", dir.path.string(), ENOTTY, "a directory"},
      {"FIFO", fifo, ENOTTY, "a FIFO"},
      {"character device without a chip record", "/dev/null", ENOTTY,
       "a character device that is not a GPIO chip"},
  };
  chip_record("gpiochip0", null_numbers);  // a record under another name proves nothing
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string what;
    EXPECT_EQ(check(c.path, what), c.error);
    EXPECT_EQ(what, c.kind);
  }
  // The record under the device's own name, with its numbers: a chip.
  chip_record("null", null_numbers);
  std::string what;
  EXPECT_EQ(check("/dev/null", what), 0) << what;
  // Other numbers in the record: the device is not that chip.
  chip_record("null", "254:" + std::to_string(minor(null_st.st_rdev) + 1));
  EXPECT_EQ(check("/dev/null", what), ENOTTY);
}

TEST_F(chip_check, a_link_is_judged_by_the_device_it_leads_to) {
  struct stat null_st {};
  ASSERT_EQ(stat("/dev/null", &null_st), 0);
  const std::string numbers =
      std::to_string(major(null_st.st_rdev)) + ":" + std::to_string(minor(null_st.st_rdev));
  const auto link = dir.path / "gpiochip0";
  std::filesystem::create_symlink("/dev/null", link);
  std::string what;
  // Named like a chip, and the record of that name matches: still not, since it leads to null.
  chip_record("gpiochip0", numbers);
  EXPECT_EQ(check(link.string(), what), ENOTTY);
  chip_record("null", numbers);
  EXPECT_EQ(check(link.string(), what), 0) << what;
  std::filesystem::create_symlink(dir.path / "nowhere", dir.path / "dangling");
  EXPECT_EQ(check((dir.path / "dangling").string(), what), ENOENT);
}

// ---- the request's faults ----------------------------------------------------------------------
struct power_line : ::testing::Test {
  fake_gpio gpio;
  void SetUp() override { set_gpio_chips(&gpio); }
  void TearDown() override { set_gpio_chips(nullptr); }
  gpio_power_line named(const std::string& chip, unsigned line, bool active_low = false) {
    gpio_power_line l;
    l.name = {chip, line, active_low};
    return l;
  }
};

TEST_F(power_line, each_fault_has_its_message_and_leaves_nothing_requested) {
  gpio.chips["/dev/gpiochip1"] = {8, "small", {{3, "gpioset"}}, false, 0};
  gpio.chips["/dev/gpiochip2"] = {8, "held", {{5, "a-consumer-name-of-31-character"}}, false, 0};
  gpio.chips["/dev/gpiochip3"].denied = true;
  struct {
    const char* what;
    std::string chip;
    unsigned line;
    std::string says;
  } cases[] = {
      {"missing chip", "gpiochip9", 1, "gpiochip9: No Such GPIO Chip (rmp --list-ports Lists Them)"},
      {"missing line", "gpiochip1", 8, "gpiochip1 Has No Line 8 (It Has Lines 0 to 7)"},
      {"line far past the chip", "gpiochip1", 65535, "gpiochip1 Has No Line 65535 (It Has Lines 0 to 7)"},
      {"line held", "gpiochip1", 3, "gpiochip1:3 In Use by Another Program (\"gpioset\")"},
      // A holder's name that would not fit the panel is left out.
      {"line held, long name", "gpiochip2", 5, "gpiochip2:5 In Use by Another Program"},
      {"no permission", "gpiochip3", 0, "/dev/gpiochip3: Permission Denied (Group gpio: adduser "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gpio_power_line l = named(c.chip, c.line);
    std::string error;
    EXPECT_FALSE(gpio_request(l, true, error));
    EXPECT_EQ(error.substr(0, c.says.size()), c.says);
    EXPECT_LE(error.size(), gpio_message_width) << error;
    EXPECT_FALSE(l.held);
    EXPECT_FALSE(gpio.chip_open);
    EXPECT_FALSE(gpio.line_held);
    EXPECT_TRUE(gpio.events.empty());
  }
  EXPECT_EQ(gpio.opens, gpio.closes);
}

TEST_F(power_line, permission_names_the_devices_own_group_when_it_has_one) {
  gpio.chips["/dev/gpiochip0"].denied = true;
  gpio.chips["/dev/gpiochip0"].group = 5;  // tty on Debian: a group that gives read and write
  gpio_power_line l = named("gpiochip0", 17);
  std::string error;
  EXPECT_FALSE(gpio_request(l, true, error));
  EXPECT_NE(error.find("(Group tty: adduser "), std::string::npos) << error;
}

TEST_F(power_line, requested_at_a_level_set_and_given_back_once) {
  gpio_power_line l = named("gpiochip0", 17, true);
  std::string error;
  ASSERT_TRUE(gpio_request(l, true, error)) << error;
  EXPECT_TRUE(l.held);
  EXPECT_TRUE(gpio.active_low);
  EXPECT_EQ(gpio.line, 17u);
  ASSERT_TRUE(gpio_set(l, false, error));
  EXPECT_FALSE(l.on);
  gpio_release(l);
  gpio_release(l);  // nothing left to give back
  ASSERT_EQ(gpio.events.size(), 3u);
  EXPECT_EQ(gpio.events[0].kind, fake_gpio::what::requested);
  EXPECT_TRUE(gpio.events[0].on);
  EXPECT_EQ(gpio.events[1].kind, fake_gpio::what::set);
  EXPECT_FALSE(gpio.events[1].on);
  EXPECT_EQ(gpio.events[2].kind, fake_gpio::what::released);
  EXPECT_EQ(gpio.closes, 1u);
  // A line no longer held is not set.
  EXPECT_FALSE(gpio_set(l, true, error));
  EXPECT_EQ(gpio.events.size(), 3u);
}

TEST_F(power_line, a_refused_level_says_which_way_the_radio_was_not_switched) {
  gpio_power_line l = named("gpiochip0", 17);
  std::string error;
  ASSERT_TRUE(gpio_request(l, true, error));
  gpio.fail_set = ENODEV;
  EXPECT_FALSE(gpio_set(l, false, error));
  EXPECT_EQ(error.rfind("gpiochip0:17: Radio Not Switched Off (", 0), 0u) << error;
  EXPECT_TRUE(l.on);  // the level it last took
  gpio_release(l);
}

// ---- listing -----------------------------------------------------------------------------------
TEST_F(power_line, chips_are_listed_by_number_each_with_its_label_or_why_not) {
  temp_dir sys{"rmp-sysfs"};
  for (const char* n : {"gpiochip10", "gpiochip2", "gpiochip0", "gpio-not-a-chip", "gpiochipX"})
    std::filesystem::create_directories(sys.path / "bus" / "gpio" / "devices" / n);
  gpio.chips["/dev/gpiochip2"] = {58, "pinctrl-bcm2711", {}, false, 0};
  gpio.chips["/dev/gpiochip10"].denied = true;
  const std::vector<gpio_chip_info> chips = gpio_list_chips(sys.path.string());
  ASSERT_EQ(chips.size(), 3u);
  EXPECT_EQ(chips[0].name, "gpiochip0");
  EXPECT_EQ(chips[0].label, "fake-gpio");
  EXPECT_EQ(chips[0].lines, 32u);
  EXPECT_EQ(chips[1].name, "gpiochip2");
  EXPECT_EQ(chips[1].device, "/dev/gpiochip2");
  EXPECT_EQ(chips[1].label, "pinctrl-bcm2711");
  EXPECT_EQ(chips[1].lines, 58u);
  EXPECT_EQ(chips[2].name, "gpiochip10");
  EXPECT_FALSE(chips[2].opened);
  EXPECT_NE(chips[2].label.find("Permission Denied"), std::string::npos) << chips[2].label;
  EXPECT_EQ(gpio.opens, gpio.closes);  // every chip opened to be asked is closed again
  EXPECT_TRUE(gpio.events.empty());    // and no line is requested
}

}  // namespace
