#include "model/undo.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "model/channel.h"
#include "model/guard.h"
#include "model/settings.h"

namespace {

// ---- the settings as one value --------------------------------------------------------------

struct settings_copy {
  int lcd_display, write_protect;
  int ani_timing, c1wait, bptime, c1tran, dtmfcall, groupcall, aof, answer;
  int bcl, bs, tot, transfer, monitor, ctcss, scan, beep, power;
  std::string ani_memory, self_code, middle_code, env_code;
  std::string auto_dialer_memory[auto_dialer_count];
  bool operator==(const settings_copy&) const = default;
};

settings_copy current_settings() {
  settings_copy s{lcd_display, write_protect, ani_timing, c1wait, bptime, c1tran, dtmfcall,
                  groupcall,   aof,           answer,     bcl,    bs,     tot,    transfer,
                  monitor,     ctcss,         scan,       beep,   power,  ani_memory,
                  self_code,   middle_code,   env_code,   {}};
  for (int i = 0; i < auto_dialer_count; ++i) s.auto_dialer_memory[i] = auto_dialer_memory[i];
  return s;
}

template <size_t n>
void put_text(char (&to)[n], const std::string& from) {
  std::snprintf(to, n, "%s", from.c_str());
}

void restore_settings(const settings_copy& s) {
  lcd_display = s.lcd_display, write_protect = s.write_protect;
  ani_timing = s.ani_timing, c1wait = s.c1wait, bptime = s.bptime, c1tran = s.c1tran;
  dtmfcall = s.dtmfcall, groupcall = s.groupcall, aof = s.aof, answer = s.answer;
  bcl = s.bcl, bs = s.bs, tot = s.tot, transfer = s.transfer, monitor = s.monitor;
  ctcss = s.ctcss, scan = s.scan, beep = s.beep, power = s.power;
  put_text(ani_memory, s.ani_memory);
  put_text(self_code, s.self_code);
  put_text(middle_code, s.middle_code);
  put_text(env_code, s.env_code);
  for (int i = 0; i < auto_dialer_count; ++i) put_text(auto_dialer_memory[i], s.auto_dialer_memory[i]);
}

size_t string_memory(const std::string& s) {
  // Short texts live inside the string object itself.
  return s.capacity() > std::string().capacity() ? s.capacity() + 1 : 0;
}

size_t settings_memory(const settings_copy& s) {
  size_t n = sizeof s + string_memory(s.ani_memory) + string_memory(s.self_code) +
             string_memory(s.middle_code) + string_memory(s.env_code);
  for (const std::string& m : s.auto_dialer_memory) n += string_memory(m);
  return n;
}

// ---- steps ----------------------------------------------------------------------------------

// One step: the other version of everything it changed. Undo and redo swap it with the table.
struct step {
  uint64_t id;                             // names the state the step leads to
  std::vector<uint8_t> numbers;            // the rows that differ ...
  std::string rows;                        // ... and their other text, 46 characters each
  std::unique_ptr<settings_copy> settings; // the other settings, when they differ
  std::unique_ptr<std::string> name;       // the other name, when it differs
  int select = 1;                          // the selected channel in the other version
};

struct history {
  std::deque<step> done;    // oldest first; the last one leads to the table as it is
  std::vector<step> undone; // the last one is redone first
  uint64_t base_id = 0;     // the state below the oldest step
  uint64_t next_id = 1;
  // For each name the table went by, the states that count as saved under it: the one last saved
  // under it or opened from it (that file still holds that table), and those reached from a saved
  // state by changes that left the table saved (File New, the LCD display and protect panels).
  std::map<std::string, std::set<uint64_t>> saved;
  // What change_begins saw.
  std::vector<std::string> before_rows;
  settings_copy before_settings{};
  std::string before_name;
  int before_select = 1;
  unsigned before_remembered = 0;  // settings_remembered() then
  bool begun = false;
};

history h;

uint64_t current_id() { return h.done.empty() ? h.base_id : h.done.back().id; }

// The state now is what the file `name` holds: the only one that counts as saved under it.
void note_saved_state(const char* name) { h.saved[name] = {current_id()}; }

// Swaps the step with the table, the settings and `name`.
void swap_in(step& s, std::string& name) {
  char row[channel_row_size];
  for (size_t i = 0; i < s.numbers.size(); ++i) {
    const int n = s.numbers[i];
    char* other = &s.rows[i * channel_row_length];
    std::memcpy(row, other, channel_row_length);
    row[channel_row_length] = '\0';
    std::memcpy(other, channel_list[n], channel_row_length);
    replace_channel(n, row);
  }
  if (s.settings) {
    settings_copy now = current_settings();
    restore_settings(*s.settings);
    *s.settings = std::move(now);
  }
  if (s.name) std::swap(*s.name, name);
  // The selection goes back with the rows, so that it stands where the step was taken: on the
  // channel a move brings back, say.
  std::swap(s.select, channel_select);
}

void update_is_saved(const std::string& name) {
  const auto s = h.saved.find(name);
  is_saved = s != h.saved.end() && s->second.count(current_id()) ? 1 : 0;
}

}  // namespace

void clear_undo_history(const char* name) {
  h.done.clear();
  h.undone.clear();
  h.base_id = h.next_id++;
  h.saved.clear();
  if (is_saved) note_saved_state(name);
  h.begun = false;
}

void change_begins(const char* name) {
  h.before_rows.assign(channel_list, channel_list + channel_count);
  h.before_settings = current_settings();
  h.before_name = name;
  h.before_select = channel_select;
  h.before_remembered = settings_remembered();
  h.begun = true;
}

void change_ends(const char* name) {
  if (!h.begun) return;
  h.begun = false;
  step s{};
  for (int n = 0; n < channel_count; ++n) {
    if (std::memcmp(h.before_rows[size_t(n)].data(), channel_list[n], channel_row_length) == 0)
      continue;
    s.numbers.push_back(uint8_t(n));
    s.rows.append(h.before_rows[size_t(n)], 0, channel_row_length);
  }
  settings_copy now = current_settings();
  if (!(now == h.before_settings))
    s.settings = std::make_unique<settings_copy>(std::move(h.before_settings));
  if (!s.numbers.empty() || s.settings) {
    if (h.before_name != name) s.name = std::make_unique<std::string>(h.before_name);
    s.select = h.before_select;
    s.numbers.shrink_to_fit();
    s.rows.shrink_to_fit();
    s.id = h.next_id++;
    h.done.push_back(std::move(s));
    h.undone.clear();
    while (int(h.done.size()) > undo_limit) {
      h.base_id = h.done.front().id;
      h.done.pop_front();
    }
  }
  if (is_saved) {
    // A load or a save makes the file hold this state alone; any other change that leaves the
    // table saved adds this state to those that count as saved.
    if (settings_remembered() != h.before_remembered)
      note_saved_state(name);
    else
      h.saved[name].insert(current_id());
  }
  h.before_rows.clear();
  h.before_rows.shrink_to_fit();
}

int undo_change(std::string& name) {
  if (h.done.empty()) return 0;
  step s = std::move(h.done.back());
  h.done.pop_back();
  swap_in(s, name);
  h.undone.push_back(std::move(s));
  update_is_saved(name);
  return 1;
}

int redo_change(std::string& name) {
  if (h.undone.empty()) return 0;
  step s = std::move(h.undone.back());
  h.undone.pop_back();
  swap_in(s, name);
  h.done.push_back(std::move(s));
  update_is_saved(name);
  return 1;
}

int undo_steps() { return int(h.done.size()); }
int redo_steps() { return int(h.undone.size()); }

size_t undo_memory() {
  size_t n = sizeof h;
  auto add = [&n](const step& s) {
    n += sizeof s + s.numbers.capacity() + string_memory(s.rows);
    if (s.settings) n += settings_memory(*s.settings);
    if (s.name) n += sizeof(std::string) + string_memory(*s.name);
  };
  for (const step& s : h.done) add(s);
  for (const step& s : h.undone) add(s);
  n += (h.undone.capacity() - h.undone.size()) * sizeof(step);
  for (const auto& [name, ids] : h.saved)
    n += sizeof name + sizeof ids + ids.size() * (sizeof(uint64_t) + 4 * sizeof(void*)) +
         string_memory(name);
  return n;
}
