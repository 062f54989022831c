// A double of the GPIO chips (gpio_chips) for tests: chips by device path, each with its lines and
// who holds them, faults to arm, and a record of every level the program set, on the program's
// clock. `on_level` follows the line, so a test can let it switch the simulated radio.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/gpio.h"

struct fake_gpio : gpio_chips {
  struct chip {
    unsigned lines = 32;
    std::string label = "fake-gpio";
    std::map<unsigned, std::string> held_by;  // lines another program holds, and its name
    bool denied = false;                      // the user may not open it (EACCES)
    gid_t group = 0;                          // the device's group (0: root's)
  };
  std::map<std::string, chip> chips;  // by device path; /dev/gpiochip0 at start

  int fail_set = 0;  // set() fails with this errno (the chip gone, say)

  // What happened to the line, in order.
  enum class what { requested, set, released };
  struct event {
    what kind;
    bool on;       // the level requested or set; for released, the level it was left at
    uint64_t at;   // clock_now_ms()
  };
  std::vector<event> events;
  std::function<void(bool)> on_level;  // called with every level the line takes

  unsigned opens = 0, closes = 0;
  bool chip_open = false, line_held = false, level = false, active_low = false;
  unsigned line = 0;

  fake_gpio() { chips["/dev/gpiochip0"] = chip{}; }

  int check(const std::string& path, struct stat& st, std::string& error) override;
  int open(const std::string& path, unsigned& lines, std::string& label) override;
  int request_output(unsigned line, bool active_low, bool on, std::string& holder) override;
  int set(bool on) override;
  void close() override;

 private:
  std::string open_path;
  void take(what kind, bool on);
};
