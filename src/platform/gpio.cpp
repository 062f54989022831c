#include "platform/gpio.h"

#include <gpiod.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/device_access.h"
#include "platform/in_use.h"
#include "platform/message.h"

namespace gpio_messages {
constexpr const char* no_such_chip = "%s: No Such GPIO Chip (rmp --list-ports Lists Them)";
constexpr const char* not_a_chip = "%s: Not a GPIO Chip";
constexpr const char* not_a_chip_kind = "%s: Not a GPIO Chip (It Is %s)";
constexpr const char* no_line = "%s Has No Line %s";
constexpr const char* no_line_of = "%s Has No Line %s (It Has Lines 0 to %s)";
constexpr const char* not_switched = "%s: Radio Not Switched %s (%s)";
}  // namespace gpio_messages

// ---- naming ------------------------------------------------------------------------------------
bool parse_gpio_line(const std::string& text, gpio_line_name& name, std::string& error) {
  const size_t colon = text.rfind(':');
  const std::string usage = "'" + text + "' (expected CHIP:LINE, such as gpiochip0:17)";
  if (colon == std::string::npos || colon == 0) {
    error = "bad --power-gpio value " + usage;
    return false;
  }
  std::string line = text.substr(colon + 1);
  const bool active_low = !line.empty() && line[0] == '!';
  if (active_low) line.erase(0, 1);
  if (line.empty() || line.size() > 5 ||
      !std::all_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
      std::stoul(line) > gpio_max_line) {
    error = "bad --power-gpio line in '" + text + "' (expected 0 to " +
            std::to_string(gpio_max_line) + ", with '!' before it for active low)";
    return false;
  }
  name.chip = text.substr(0, colon);
  name.line = unsigned(std::stoul(line));
  name.active_low = active_low;
  return true;
}

std::string gpio_chip_path(const std::string& chip) {
  return chip.find('/') == std::string::npos ? "/dev/" + chip : chip;
}

std::string gpio_line_label(const gpio_line_name& name) {
  return name.chip + ":" + (name.active_low ? "!" : "") + std::to_string(name.line);
}

int is_gpio_chip(const std::string& path, const std::string& sysfs, struct stat& st,
                 std::string& error) {
  if (lstat(path.c_str(), &st) != 0) return errno;
  std::string real = path;
  if (S_ISLNK(st.st_mode)) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return errno;
    real = resolved;
    std::free(resolved);
  }
  if (stat(real.c_str(), &st) != 0) return errno;
  if (!S_ISCHR(st.st_mode)) {
    error = file_kind(st.st_mode);
    return ENOTTY;
  }
  // The chip's own record says which device numbers are its.
  const std::string name = std::filesystem::path(real).filename().string();
  std::ifstream dev(sysfs + "/bus/gpio/devices/" + name + "/dev");
  std::string numbers;
  const std::string expected =
      std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
  if (!std::getline(dev, numbers) || numbers != expected) {
    error = "a character device that is not a GPIO chip";
    return ENOTTY;
  }
  return 0;
}

// ---- the machine's chips, through libgpiod -----------------------------------------------------
namespace {
constexpr const char* consumer = "rmp";

struct libgpiod_chips : gpio_chips {
  gpiod_chip* chip = nullptr;
  gpiod_line* line = nullptr;  // requested, when set

  ~libgpiod_chips() override { close(); }

  int check(const std::string& path, struct stat& st, std::string& error) override {
    return is_gpio_chip(path, "/sys", st, error);
  }
  int open(const std::string& path, unsigned& lines, std::string& label) override {
    close();
    errno = 0;
    chip = gpiod_chip_open(path.c_str());
    if (!chip) return errno ? errno : ENODEV;
    lines = gpiod_chip_num_lines(chip);
    label = gpiod_chip_label(chip);
    return 0;
  }
  int request_output(unsigned offset, bool active_low, bool on, std::string& holder) override {
    if (!chip) return ENODEV;
    errno = 0;
    gpiod_line* l = gpiod_chip_get_line(chip, offset);
    if (!l) return errno ? errno : EINVAL;
    const int flags = active_low ? GPIOD_LINE_REQUEST_FLAG_ACTIVE_LOW : 0;
    if (gpiod_line_request_output_flags(l, consumer, flags, on ? 1 : 0) != 0) {
      const int e = errno ? errno : EIO;
      // The line's record, as read just before the request, names who holds it.
      if (e == EBUSY && gpiod_line_consumer(l)) holder = gpiod_line_consumer(l);
      return e;
    }
    line = l;
    return 0;
  }
  int set(bool on) override {
    if (!line) return ENODEV;
    errno = 0;
    return gpiod_line_set_value(line, on ? 1 : 0) == 0 ? 0 : (errno ? errno : EIO);
  }
  void close() override {
    if (line) gpiod_line_release(line);
    line = nullptr;
    if (chip) gpiod_chip_close(chip);
    chip = nullptr;
  }
};

libgpiod_chips machine_chips;
gpio_chips* installed_chips = nullptr;  // null: the machine's
}  // namespace

void set_gpio_chips(gpio_chips* chips) { installed_chips = chips; }
gpio_chips& get_gpio_chips() { return installed_chips ? *installed_chips : machine_chips; }

// ---- the power line ----------------------------------------------------------------------------
namespace {
// Why the chip at `path` could not be opened, in words for the user.
std::string open_failure(const std::string& chip, const std::string& path, const struct stat& st,
                         int e, const std::string& what) {
  switch (e) {
    case ENOENT:
      return message_fill(gpio_messages::no_such_chip, {chip});
    case ENOTTY:
    case ENODEV:
      return what.empty() ? message_fill(gpio_messages::not_a_chip, {path})
                          : message_fill(gpio_messages::not_a_chip_kind, {path, what});
    case EACCES:
    case EPERM:
      return permission_denied(path, st, "gpio");
    default:
      return path + ": " + std::strerror(e);
  }
}
}  // namespace

bool gpio_request(gpio_power_line& line, bool on, std::string& error) {
  gpio_release(line);
  gpio_chips& chips = get_gpio_chips();
  const std::string path = gpio_chip_path(line.name.chip);
  const std::string label = gpio_line_label(line.name);
  struct stat st {};
  std::string what;
  if (int e = chips.check(path, st, what)) {
    error = open_failure(line.name.chip, path, st, e, what);
    return false;
  }
  unsigned lines = 0;
  std::string chip_label;
  if (int e = chips.open(path, lines, chip_label)) {
    error = open_failure(line.name.chip, path, st, e, "");
    return false;
  }
  std::string holder;
  int e = line.name.line < lines ? chips.request_output(line.name.line, line.name.active_low, on,
                                                        holder)
                                 : EINVAL;
  if (e) {
    chips.close();
    if (e == EINVAL) {
      const std::string number = std::to_string(line.name.line);
      error = lines ? message_fill(gpio_messages::no_line_of,
                                   {line.name.chip, number, std::to_string(lines - 1)})
                    : message_fill(gpio_messages::no_line, {line.name.chip, number});
    } else if (e == EBUSY) {
      error = in_use_message(label);
      const std::string named = error + " (\"" + holder + "\")";
      if (!holder.empty() && named.size() <= gpio_message_width) error = named;
    } else {
      error = label + ": " + std::strerror(e);
    }
    return false;
  }
  line.held = true;
  line.on = on;
  return true;
}

bool gpio_set(gpio_power_line& line, bool on, std::string& error) {
  if (!line.held) return false;
  if (int e = get_gpio_chips().set(on)) {
    error = message_fill(gpio_messages::not_switched,
                         {gpio_line_label(line.name), on ? "On" : "Off", std::strerror(e)});
    return false;
  }
  line.on = on;
  return true;
}

void gpio_release(gpio_power_line& line) {
  if (!line.held) return;
  get_gpio_chips().close();
  line.held = false;
}

// ---- finding chips -----------------------------------------------------------------------------
std::vector<gpio_chip_info> gpio_list_chips(const std::string& sysfs) {
  std::vector<std::pair<long, std::string>> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(sysfs + "/bus/gpio/devices", ec)) {
    const std::string name = entry.path().filename().string();
    const std::string prefix = "gpiochip";
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    char* end = nullptr;
    const long n = std::strtol(name.c_str() + prefix.size(), &end, 10);
    if (end == name.c_str() + prefix.size() || *end) continue;
    names.emplace_back(n, name);
  }
  std::sort(names.begin(), names.end());
  std::vector<gpio_chip_info> chips;
  gpio_chips& library = get_gpio_chips();
  for (const auto& [n, name] : names) {
    gpio_chip_info info;
    info.name = name;
    info.device = "/dev/" + name;
    struct stat st {};
    std::string what;
    int e = library.check(info.device, st, what);
    if (!e) e = library.open(info.device, info.lines, info.label);
    if (e) {
      info.label = open_failure(name, info.device, st, e, what);
      info.lines = 0;
    } else {
      info.opened = true;
    }
    library.close();
    chips.push_back(info);
  }
  return chips;
}
