// The udev rule the package installs: every line a rule udev can read (KEY OP "VALUE", comma
// separated, known operators), one rule for each USB programmer's ids that gives it to the
// logged-in user and to group plugdev, and a file name that sorts before the seat rules that act
// on uaccess.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "platform/usb.h"

namespace {

using rule = std::multimap<std::string, std::string>;  // "KEY OP" -> value

std::vector<rule> parse(const std::string& path) {
  std::ifstream f(path);
  EXPECT_TRUE(f) << path;
  std::vector<rule> rules;
  static const std::regex pair(R"(^\s*([A-Za-z_]+(\{[^}]*\})?)\s*(==|!=|\+=|-=|:=|=)\s*\"([^\"]*)\"\s*(,|$))");
  std::string line;
  while (std::getline(f, line)) {
    if (line.find_first_not_of(" \t") == std::string::npos || line[line.find_first_not_of(" \t")] == '#')
      continue;
    rule r;
    std::string rest = line;
    std::smatch m;
    while (!rest.empty() && std::regex_search(rest, m, pair)) {
      r.emplace(m[1].str() + " " + m[3].str(), m[4].str());
      rest = m.suffix();
    }
    EXPECT_TRUE(rest.find_first_not_of(" \t") == std::string::npos) << "not a rule: " << line;
    rules.push_back(r);
  }
  return rules;
}

bool has(const rule& r, const std::string& key, const std::string& value) {
  auto [a, b] = r.equal_range(key);
  for (auto it = a; it != b; ++it)
    if (it->second == value) return true;
  return false;
}

TEST(udev_rule, gives_each_programmer_to_the_seat_s_user_and_group_plugdev) {
  const std::vector<rule> rules = parse(RMP_SOURCE_DIR "/udev/60-rmp.rules");
  ASSERT_EQ(rules.size(), std::size(usb_kinds));
  for (const usb_kind& k : usb_kinds) {
    SCOPED_TRACE(k.name);
    char vendor[8], product[8];
    std::snprintf(vendor, sizeof vendor, "%04x", k.vendor);
    std::snprintf(product, sizeof product, "%04x", k.product);
    int matching = 0;
    for (const rule& r : rules) {
      if (!has(r, "ATTR{idVendor} ==", vendor) || !has(r, "ATTR{idProduct} ==", product)) continue;
      ++matching;
      EXPECT_TRUE(has(r, "SUBSYSTEM ==", "usb"));
      EXPECT_TRUE(has(r, "ENV{DEVTYPE} ==", "usb_device"));  // the device node, not its interfaces
      EXPECT_TRUE(has(r, "TAG +=", "uaccess"));
      EXPECT_TRUE(has(r, "GROUP =", "plugdev"));
      EXPECT_TRUE(has(r, "MODE =", "0660"));
    }
    EXPECT_EQ(matching, 1);
  }
}

TEST(udev_rule, every_rule_file_sorts_before_the_seat_rules) {
  // uaccess is acted on by 73-seat-late.rules: a file that sorts after it tags too late.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(RMP_SOURCE_DIR "/udev")) {
    const std::string name = e.path().filename().string();
    ++files;
    EXPECT_TRUE(std::regex_match(name, std::regex(R"([0-9]{2}-.*\.rules)"))) << name;
    EXPECT_LT(name, "73-seat-late.rules") << name;
  }
  EXPECT_GE(files, 1);
}

}  // namespace
