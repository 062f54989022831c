#include "app/batch_progress.h"

#include "platform/clock.h"
#include "platform/i2c.h"
#include "platform/message.h"
#include "platform/port.h"
#include "platform/signals.h"
#include "platform/visible.h"
#include "radio/commands.h"

namespace batch_progress_messages {
constexpr const char* list_ports = "rmp --list-ports lists the ports, I2C adapters and USB programmers here";
}  // namespace batch_progress_messages

namespace {

constexpr uint64_t redraw_ms = 100;  // at most ten redraws a second
constexpr int bar_cells = 20;

// What one unit of a stage is called, or null for a stage without units.
const char* unit_of(radio_phase p) {
  switch (p) {
    case radio_phase::reading:
    case radio_phase::writing:
      return "channel";
    case radio_phase::backup:
    case radio_phase::restoring:
      return "byte";
    default:
      return nullptr;
  }
}

}  // namespace

const char* phase_text(radio_phase p) {
  switch (p) {
    case radio_phase::power_up:
      return "Initialization and Power Up";
    case radio_phase::backup:
      return "Backing Up Radio";
    case radio_phase::blocks:
      return "Writing Information Blocks";
    case radio_phase::reading:
      return "Reading";
    case radio_phase::writing:
      return "Writing";
    case radio_phase::restoring:
      return "Restoring";
    case radio_phase::resetting:
      return "Resetting Radio";
  }
  return "";
}

std::string progress_bar_line(radio_phase p, int number, int done, int total, long left_ms,
                              int width) {
  std::string line = phase_text(p);
  char text[64];
  if (const char* unit = unit_of(p); unit && number >= 0) {
    std::snprintf(text, sizeof text, p == radio_phase::reading || p == radio_phase::writing
                                         ? " %s %3.3d"
                                         : " %s %4d",
                  unit, number);
    line += text;
  }
  if (total > 0) {
    if (done > total) done = total;
    const int percent = int(100L * done / total);
    const int cells = int(long(width) * done / total);
    std::snprintf(text, sizeof text, " %3d%% [", percent);
    line += text;
    line.append(size_t(cells), '#');
    line.append(size_t(width - cells), ' ');
    line += ']';
    if (left_ms >= 0) {
      const long s = (left_ms + 999) / 1000;
      std::snprintf(text, sizeof text, " %ld:%02ld left", s / 60, s % 60);
      line += text;
    }
  }
  return line;
}

line_progress::line_progress(std::FILE* to, bool is_terminal, bool be_quiet)
    : out(to), terminal(is_terminal), quiet(be_quiet) {}

line_progress::~line_progress() { end_line(); }

void line_progress::phase(radio_phase p) {
  current = p;
  number = -1;
  done_count = total = 0;
  phase_start_ms = clock_now_ms();
  drawn_once = false;
  if (quiet) return;
  if (terminal) {
    draw(true);
  } else {
    const bool channels = p == radio_phase::reading || p == radio_phase::writing;
    std::fprintf(out, "rmp: %s%s ...\n", phase_text(p), channels ? " channels" : "");
    std::fflush(out);
  }
}

void line_progress::item(int n) {
  number = n;
  draw(false);
}

void line_progress::done(int d, int t) {
  done_count = d;
  total = t;
  // The last step always shows, so a finished stage does not stay at 95%.
  draw(d >= t);
}

bool line_progress::stop_requested() { return stop_signal_seen(); }

void line_progress::draw(bool now) {
  if (quiet || !terminal) return;
  const uint64_t t = clock_now_ms();
  if (!now && drawn_once && t - drawn_ms < redraw_ms) return;
  drawn_ms = t;
  drawn_once = true;
  long left = -1;
  if (done_count > 0 && total > 0 && t > phase_start_ms)
    left = long((t - phase_start_ms) * uint64_t(total - done_count) / uint64_t(done_count));
  const std::string line =
      progress_bar_line(current, number, done_count, total, left, bar_cells);
  // Back to the line's start, the line, and the rest of the old one erased.
  std::fprintf(out, "\r%s\033[K", line.c_str());
  std::fflush(out);
  line_open = true;
}

void line_progress::end_line() {
  if (!line_open) return;
  // The progress line is erased, not kept: the line that follows (a message, the result) takes
  // its place, and no stage's name is left standing above it.
  std::fputs("\r\033[K", out);
  std::fflush(out);
  line_open = false;
}

void line_progress::message(const char* text) {
  end_line();
  std::fprintf(out, "rmp: %s\n", visible(text).c_str());
  std::fflush(out);
}

void line_messages::message(const char* text) {
  last = text;
  p.message(text);
  // A port or adapter that is not there: where to see the ones that are.
  for (const char* missing : {port_messages::not_found, port_messages::no_port_named,
                              i2c_messages::no_such_adapter})
    if (message_matches(missing, text)) p.message(batch_progress_messages::list_ports);
}

void line_messages::capacity_exceeded(int channel, int capacity) {
  message(capacity_exceeded_text(channel, capacity).c_str());
}
