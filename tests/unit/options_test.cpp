// The command line: options, the channel file argument and the refusals.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "app/options.h"

namespace {
options parse(std::initializer_list<const char*> args) {
  std::vector<char*> argv{const_cast<char*>("rmp")};
  for (const char* a : args) argv.push_back(const_cast<char*>(a));
  return parse_options(int(argv.size()), argv.data());
}

TEST(Options, Accepted) {
  struct {
    std::initializer_list<const char*> args;
    std::string file, simulate;
    bool help, version, no_delays;
    bool compatible_write = false, no_mouse = false;
  } const cases[] = {
      {{}, "", "", false, false, false},
      {{"CHAN.RMP"}, "CHAN.RMP", "", false, false, false},
      {{"A.RMP", "B.RMP"}, "A.RMP", "", false, false, false},  // a second name is ignored
      {{"--help"}, "", "", true, false, false},
      {{"--version"}, "", "", false, true, false},
      {{"--simulate", "r.img", "--no-delays", "x.rmp"}, "x.rmp", "r.img", false, false, true},
      {{"--", "--help"}, "--help", "", false, false, false},
      {{"-"}, "-", "", false, false, false},
      {{"--compatible-write", "x.rmp"}, "x.rmp", "", false, false, false, true},
      {{"--", "--compatible-write"}, "--compatible-write", "", false, false, false},
      {{"--no-mouse", "x.rmp"}, "x.rmp", "", false, false, false, false, true},
  };
  for (const auto& c : cases) {
    options o = parse(c.args);
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.file, c.file);
    EXPECT_EQ(o.simulate, c.simulate);
    EXPECT_EQ(o.help, c.help);
    EXPECT_EQ(o.version, c.version);
    EXPECT_EQ(o.no_delays, c.no_delays);
    EXPECT_EQ(o.compatible_write, c.compatible_write);
    EXPECT_EQ(o.no_mouse, c.no_mouse);
  }
}

TEST(Options, BusSpeedAndAccessTime) {
  struct {
    std::initializer_list<const char*> args;
    unsigned bus_khz;
    long access_ns;  // -1: not given
  } const cases[] = {
      {{}, 100, -1},
      {{"--bus-khz", "400"}, 400, -1},
      {{"--bus-khz", "400", "--bus-khz", "100"}, 100, -1},  // the last one counts
      {{"--simulate", "r.img", "--access-ns", "200"}, 100, 200},
      {{"--simulate", "r.img", "--access-ns", "0", "--bus-khz", "400"}, 400, 0},
      {{"--simulate", "r.img", "--access-ns", "1000000"}, 100, 1000000},
  };
  for (const auto& c : cases) {
    options o = parse(c.args);
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.bus_khz, c.bus_khz);
    EXPECT_EQ(o.access_ns ? long(*o.access_ns) : -1, c.access_ns);
  }
}

TEST(Options, Ports) {
  options o = parse({"--port", "LPT2=parport1", "--port", "LPT1=/dev/parport0"});
  ASSERT_EQ(o.error, "");
  ASSERT_EQ(o.ports.size(), 2u);
  EXPECT_EQ(o.ports[0].first, 2);
  EXPECT_EQ(o.ports[0].second, "parport1");
  EXPECT_EQ(o.ports[1].first, 1);
  EXPECT_EQ(o.ports[1].second, "/dev/parport0");
}

TEST(Options, Convert) {
  const struct {
    std::initializer_list<const char*> args;
    std::string in, out;
  } cases[] = {
      {{"--convert", "list.csv", "club.rmp"}, "list.csv", "club.rmp"},
      {{"--simulate", "r.img", "--convert", "a", "b"}, "a", "b"},
      {{"--convert", "--help", "-"}, "--help", "-"},  // IN and OUT are names, whatever they look like
  };
  for (const auto& c : cases) {
    const options o = parse(c.args);
    EXPECT_EQ(o.error, "");
    EXPECT_TRUE(o.convert);
    EXPECT_EQ(o.convert_in, c.in);
    EXPECT_EQ(o.convert_out, c.out);
    EXPECT_EQ(o.file, "");
    EXPECT_FALSE(o.help);
  }
  EXPECT_FALSE(parse({"x.rmp"}).convert);
}

TEST(Options, RadioCommands) {
  struct {
    std::initializer_list<const char*> args;
    batch_command command;
    std::string file;
    bool repeat, quiet;
  } const cases[] = {
      {{"--read", "out.rmp"}, batch_command::read, "out.rmp", false, false},
      {{"--simulate", "r.img", "--write", "fleet.rmp", "--repeat"}, batch_command::write,
       "fleet.rmp", true, false},
      {{"--verify", "in.rmp", "--quiet"}, batch_command::verify, "in.rmp", false, true},
      {{"--info"}, batch_command::info, "", false, false},
      {{"--backup", "r.img"}, batch_command::backup, "r.img", false, false},
      {{"--restore", "r.img", "--repeat", "--quiet"}, batch_command::restore, "r.img", true, true},
      {{}, batch_command::none, "", false, false},
  };
  for (const auto& c : cases) {
    options o = parse(c.args);
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.command, c.command);
    EXPECT_EQ(o.command_file, c.file);
    EXPECT_EQ(o.repeat, c.repeat);
    EXPECT_EQ(o.quiet, c.quiet);
  }
}

TEST(Options, I2cAdapter) {
  struct {
    std::initializer_list<const char*> args;
    const char* i2c;
    uint8_t address;
    bool list_ports, probe;
  } const cases[] = {
      {{"--i2c", "/dev/i2c-1"}, "/dev/i2c-1", 0x50, false, false},
      {{"--i2c", "3", "--write", "a.rmp"}, "3", 0x50, false, false},
      {{"--i2c", "1", "--i2c-address", "0x03"}, "1", 0x03, false, false},
      {{"--i2c", "1", "--i2c-address", "0X70"}, "1", 0x70, false, false},
      {{"--i2c", "1", "--i2c-address", "84"}, "1", 84, false, false},  // decimal
      {{"--list-ports"}, "", 0x50, true, false},
      {{"--list-ports", "--probe", "--i2c-address", "0x54"}, "", 0x54, true, true},
  };
  for (const auto& c : cases) {
    options o = parse(c.args);
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.i2c, c.i2c);
    EXPECT_EQ(o.i2c_address, c.address);
    EXPECT_EQ(o.list_ports, c.list_ports);
    EXPECT_EQ(o.probe, c.probe);
  }
}

TEST(Options, PowerGpio) {
  options o = parse({"--i2c", "1", "--power-gpio", "gpiochip0:!17", "--write", "a.rmp"});
  ASSERT_EQ(o.error, "");
  ASSERT_TRUE(o.power_gpio);
  EXPECT_EQ(o.power_gpio->chip, "gpiochip0");
  EXPECT_EQ(o.power_gpio->line, 17u);
  EXPECT_TRUE(o.power_gpio->active_low);
  EXPECT_FALSE(parse({"--i2c", "1"}).power_gpio);  // without it the adapter is switched by hand
  struct {
    std::initializer_list<const char*> args;
    const char* starts;
  } const refused[] = {
      {{"--power-gpio", "gpiochip0:17"}, "--power-gpio needs --i2c: the writer switches"},
      {{"--power-gpio", "gpiochip0:17", "--port", "LPT1=parport0"}, "--power-gpio needs --i2c"},
      {{"--simulate", "r.img", "--power-gpio", "gpiochip0:17", "--info"},
       "--power-gpio needs --i2c: the simulated radio is switched by its writer"},
      {{"--i2c", "1", "--power-gpio"}, "option '--power-gpio' needs a value"},
      {{"--i2c", "1", "--power-gpio", "gpiochip0"}, "bad --power-gpio value 'gpiochip0'"},
      {{"--i2c", "1", "--power-gpio", "gpiochip0:-3"}, "bad --power-gpio line in 'gpiochip0:-3'"},
      {{"--i2c", "1", "--power-gpio", "gpiochip0:seventeen"}, "bad --power-gpio line in"},
  };
  for (const auto& c : refused) {
    const std::string error = parse(c.args).error;
    EXPECT_EQ(error.rfind(c.starts, 0), 0u) << error;
  }
}

TEST(Options, Refused) {
  struct {
    std::initializer_list<const char*> args;
    const char* message;
  } const cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--simulate"}, "option '--simulate' needs a value"},
      {{"--no-delays"}, "--no-delays needs --simulate (a real radio needs its real waits)"},
      {{"--port", "LPT4=x"}, "bad --port value 'LPT4=x' (expected LPT1=NAME, LPT2=NAME or LPT3=NAME)"},
      {{"--port", "LPT1="}, "bad --port value 'LPT1=' (expected LPT1=NAME, LPT2=NAME or LPT3=NAME)"},
      {{"--trace", "t.vcd"}, "--trace needs --simulate"},
      {{"--convert"}, "option '--convert' needs two values, IN and OUT"},
      {{"--convert", "in.csv"}, "option '--convert' needs two values, IN and OUT"},
      {{"--convert", "in.csv", "out.rmp", "third"},
       "--convert takes no CHANNEL-FILE (IN and OUT name the files)"},
      {{"x.rmp", "--convert", "in.csv", "out.rmp"},
       "--convert takes no CHANNEL-FILE (IN and OUT name the files)"},
      {{"--read", "a.rmp", "--write", "b.rmp"}, "two commands at once: '--read' and '--write'"},
      {{"--info", "--info"}, "two commands at once: '--info' and '--info'"},
      {{"--read", "a.rmp", "--repeat"}, "--repeat needs --write or --restore"},
      {{"--repeat"}, "--repeat needs --write or --restore"},
      {{"--quiet"}, "--quiet needs a radio command (--read, --write, --verify, --info, --backup or --restore)"},
      {{"--info", "x.rmp"}, "'--info' takes no CHANNEL-FILE"},
      {{"--write"}, "option '--write' needs a value"},
      {{"--backup", ""}, "option '--backup' needs a file name"},
      {{"--convert", "a.csv", "b.rmp", "--info"}, "two commands at once: '--convert' and '--info'"},
      {{"--bus-khz"}, "option '--bus-khz' needs a value"},
      {{"--bus-khz", "200"}, "bad --bus-khz value '200' (expected 100 or 400)"},
      {{"--bus-khz", "0100"}, "bad --bus-khz value '0100' (expected 100 or 400)"},
      {{"--bus-khz", "100k"}, "bad --bus-khz value '100k' (expected 100 or 400)"},
      {{"--bus-khz", ""}, "bad --bus-khz value '' (expected 100 or 400)"},
      {{"--bus-khz", "-400"}, "bad --bus-khz value '-400' (expected 100 or 400)"},
      {{"--simulate", "r.img", "--access-ns", "1000001"},
       "bad --access-ns value '1000001' (expected 0 to 1000000)"},
      {{"--simulate", "r.img", "--access-ns", "99999999999999999999"},
       "bad --access-ns value '99999999999999999999' (expected 0 to 1000000)"},
      {{"--simulate", "r.img", "--access-ns", " 5"},
       "bad --access-ns value ' 5' (expected 0 to 1000000)"},
      {{"--access-ns", "200"}, "--access-ns needs --simulate (it models the host for the simulated radio)"},
      {{"--i2c"}, "option '--i2c' needs a value"},
      {{"--i2c", ""}, "--i2c needs a device (/dev/i2c-1) or a bus number (1)"},
      {{"--i2c", "1", "--port", "LPT1=parport0"},
       "--i2c and --port both choose how the radio is reached: give one of them"},
      {{"--port", "LPT1=parport0", "--i2c", "1"},
       "--i2c and --port both choose how the radio is reached: give one of them"},
      {{"--i2c", "1", "--simulate", "r.img"},
       "--i2c and --simulate both choose the radio: give one of them"},
      {{"--i2c", "1", "--i2c-address", "0x02"}, "bad --i2c-address value '0x02' (expected 0x03 to 0x70)"},
      {{"--i2c", "1", "--i2c-address", "0x78"}, "bad --i2c-address value '0x78' (expected 0x03 to 0x70)"},
      {{"--i2c", "1", "--i2c-address", "2"}, "bad --i2c-address value '2' (expected 0x03 to 0x70)"},
      {{"--i2c", "1", "--i2c-address", "0x"}, "bad --i2c-address value '0x' (expected 0x03 to 0x70)"},
      {{"--i2c", "1", "--i2c-address", "0x5g"}, "bad --i2c-address value '0x5g' (expected 0x03 to 0x70)"},
      {{"--i2c", "1", "--i2c-address", "0x00000050"},
       "bad --i2c-address value '0x00000050' (expected 0x03 to 0x70)"},
      {{"--i2c", "1", "--i2c-address", "50h"}, "bad --i2c-address value '50h' (expected 0x03 to 0x70)"},
      {{"--i2c", "1", "--i2c-address", "-80"}, "bad --i2c-address value '-80' (expected 0x03 to 0x70)"},
      {{"--i2c", "1", "--i2c-address", "0x71"},
       "--i2c-address 0x71: the 24C16's eight blocks would answer at 0x71-0x78, past 0x77 (the "
       "first address goes up to 0x70)"},
      {{"--i2c-address", "0x50"}, "--i2c-address needs --i2c (or --list-ports --probe)"},
      {{"--probe"}, "--probe needs --list-ports"},
      {{"--list-ports", "--info"}, "two commands at once: '--list-ports' and '--info'"},
      {{"--list-ports", "--convert", "a", "b"}, "two commands at once: '--list-ports' and '--convert'"},
      {{"--list-ports", "x.rmp"}, "--list-ports takes no CHANNEL-FILE"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse(c.args).error, c.message);
}
}  // namespace

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace {
// --help and the manual page name the same options.
TEST(Options, HelpMatchesTheManualPage) {
  std::ifstream in(std::string(RMP_SOURCE_DIR) + "/doc/rmp.1");
  ASSERT_TRUE(in);
  std::stringstream man;
  man << in.rdbuf();
  auto options_in = [](const std::string& text, const std::regex& re) {
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
         ++it)
      found.insert((*it)[1]);
    return found;
  };
  // In the page, an option is written with escaped hyphens: \-\-simulate.
  std::string page = std::regex_replace(man.str(), std::regex(R"(\\-)"), "-");
  auto in_help = options_in(usage_text, std::regex(R"((--[a-z][a-z0-9-]*))"));
  auto in_page = options_in(page, std::regex(R"((--[a-z][a-z0-9-]*))"));
  EXPECT_EQ(in_help, in_page);
  EXPECT_TRUE(in_help.count("--simulate"));
  EXPECT_TRUE(in_help.count("--i2c-address"));
}
}  // namespace
