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

TEST(Options, Ports) {
  options o = parse({"--port", "LPT2=parport1", "--port", "LPT1=/dev/parport0"});
  ASSERT_EQ(o.error, "");
  ASSERT_EQ(o.ports.size(), 2u);
  EXPECT_EQ(o.ports[0].first, 2);
  EXPECT_EQ(o.ports[0].second, "parport1");
  EXPECT_EQ(o.ports[1].first, 1);
  EXPECT_EQ(o.ports[1].second, "/dev/parport0");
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
  auto in_help = options_in(usage_text, std::regex(R"((--[a-z][a-z-]*))"));
  auto in_page = options_in(page, std::regex(R"((--[a-z][a-z-]*))"));
  EXPECT_EQ(in_help, in_page);
  EXPECT_TRUE(in_help.count("--simulate"));
}
}  // namespace
