#include "fake_gpio.h"

#include <cerrno>

#include "platform/clock.h"

int fake_gpio::check(const std::string& path, struct stat& st, std::string& error) {
  auto c = chips.find(path);
  if (c == chips.end()) return ENOENT;
  st = {};
  st.st_mode = S_IFCHR | (c->second.group ? 0660 : 0600);
  st.st_gid = c->second.group;
  (void)error;
  return 0;
}

int fake_gpio::open(const std::string& path, unsigned& lines, std::string& label) {
  auto c = chips.find(path);
  if (c == chips.end()) return ENOENT;
  if (c->second.denied) return EACCES;
  ++opens;
  chip_open = true;
  open_path = path;
  lines = c->second.lines;
  label = c->second.label;
  return 0;
}

int fake_gpio::request_output(unsigned l, bool low, bool on, std::string& holder) {
  if (!chip_open) return ENODEV;
  const chip& c = chips[open_path];
  if (l >= c.lines) return EINVAL;
  if (auto h = c.held_by.find(l); h != c.held_by.end()) {
    holder = h->second;
    return EBUSY;
  }
  line_held = true;
  line = l;
  active_low = low;
  take(what::requested, on);
  return 0;
}

int fake_gpio::set(bool on) {
  if (!line_held) return ENODEV;
  if (fail_set) return fail_set;
  take(what::set, on);
  return 0;
}

void fake_gpio::close() {
  if (line_held) events.push_back({what::released, level, clock_now_ms()});
  line_held = false;
  if (chip_open) ++closes;
  chip_open = false;
}

void fake_gpio::take(what kind, bool on) {
  level = on;
  events.push_back({kind, on, clock_now_ms()});
  if (on_level) on_level(on);
}
