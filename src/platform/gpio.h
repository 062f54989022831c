// A GPIO line that switches the radio's supply through a relay or a MOSFET (--power-gpio
// CHIP:LINE), for an interface that cannot switch the radio itself. The line is requested as an
// output, under the consumer name "rmp", for one command only, and given back at its end; the
// kernel gives it back too when the program ends any other way, since the request is a
// descriptor of the program's.
//
// Every call the program makes of the GPIO library goes through the gpio_chips below, so a test
// can put a double of the chips exactly where libgpiod is.
#pragma once
#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <vector>

// ---- naming a line -----------------------------------------------------------------------------
struct gpio_line_name {
  std::string chip;         // as given: a chip's name ("gpiochip0") or a path to its device
  unsigned line = 0;        // the line's offset on the chip
  bool active_low = false;  // "!" before the line: the radio is on while the line is low
};

// The most lines one chip is taken to have: a larger offset is a typing error, not a line.
constexpr unsigned gpio_max_line = 65535;

// Parses CHIP:LINE ("gpiochip0:17", "gpiochip0:!17", "/dev/gpiochip0:17"). false and the reason
// for a chip or a line missing, or a line that is not a whole number from 0 to gpio_max_line.
bool parse_gpio_line(const std::string& text, gpio_line_name& name, std::string& error);
// The chip's device: a name without "/" is a device of /dev.
std::string gpio_chip_path(const std::string& chip);
// "gpiochip0:17", "gpiochip0:!17": the line as the user named it, for messages.
std::string gpio_line_label(const gpio_line_name& name);

// Whether `path` is a GPIO chip's character device: the device a chip of SYSFS/bus/gpio/devices
// (SYSFS is /sys but in tests) has under the same name, a link to one included. Nothing is
// opened that is not one: opening a terminal or a FIFO is already something done to it, and may
// wait. `st` is what the path leads to. 0 when it is one; else an errno (ENOENT, ENOTTY for
// something else) and, for something else, what it is in `error`.
int is_gpio_chip(const std::string& path, const std::string& sysfs, struct stat& st,
                 std::string& error);

// ---- the library's side ------------------------------------------------------------------------
// One chip open at a time, and on it at most one line requested. Each call returns 0, or an errno
// that says why it failed.
struct gpio_chips {
  virtual ~gpio_chips() = default;
  // is_gpio_chip for the machine's /sys.
  virtual int check(const std::string& path, struct stat& st, std::string& error) = 0;
  // Opens the chip at `path` (a GPIO chip's device, as is_gpio_chip says); `lines` and `label`
  // are what the chip says of itself.
  virtual int open(const std::string& path, unsigned& lines, std::string& label) = 0;
  // Requests `line` of the open chip as an output at the level `on` (active low when asked), for
  // the consumer "rmp". EBUSY when another holds it, with its consumer name in `holder`.
  virtual int request_output(unsigned line, bool active_low, bool on, std::string& holder) = 0;
  virtual int set(bool on) = 0;  // the requested line's level
  virtual void close() = 0;      // the line (when requested) and the chip given back
};

// Installs the chips (not owned); null goes back to the machine's, through libgpiod.
void set_gpio_chips(gpio_chips* chips);
gpio_chips& get_gpio_chips();

// ---- the power line for one command ------------------------------------------------------------
// The messages fit an error panel (68 characters) with a short chip path.
constexpr size_t gpio_message_width = 68;

struct gpio_power_line {
  gpio_line_name name;
  bool held = false;  // requested, and not yet given back
  bool on = false;    // the level last set
};

// Opens the chip and requests the line as an output at `on`. A missing chip or line, a path that
// is not a GPIO chip, a line another program holds and a device the user may not open each give
// their message in `error`, and nothing is left requested.
bool gpio_request(gpio_power_line& line, bool on, std::string& error);
// Sets the held line's level; false and the message when the chip refused.
bool gpio_set(gpio_power_line& line, bool on, std::string& error);
// Gives the line and its chip back; nothing when none is held.
void gpio_release(gpio_power_line& line);

// ---- finding chips -----------------------------------------------------------------------------
struct gpio_chip_info {
  std::string name;    // gpiochip0
  std::string device;  // /dev/gpiochip0
  std::string label;   // what the chip calls itself ("pinctrl-bcm2711"); the reason when it
                       // could not be opened
  unsigned lines = 0;  // 0 when it could not be opened
  bool opened = false;
};
// The chips of SYSFS/bus/gpio/devices by number, each opened (through get_gpio_chips()) to ask
// its label and number of lines.
std::vector<gpio_chip_info> gpio_list_chips(const std::string& sysfs = "/sys");
