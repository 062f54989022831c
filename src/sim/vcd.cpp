#include "sim/vcd.h"

#include <cerrno>
#include <cstring>

namespace {
const char* const codes[] = {"!", "\"", "#", "$"};  // SCL, SDA, POWER, XWR
}

bool vcd_trace::open(const std::string& path, std::string& error) {
  close();
  file = std::fopen(path.c_str(), "w");
  if (!file) {
    error = "cannot write the bus trace " + path + ": " + std::strerror(errno);
    return false;
  }
  this->path = path;
  std::fputs(
      "$version rmp simulated MBT-5 $end\n"
      "$timescale 100 ns $end\n"
      "$scope module mbt5 $end\n"
      "$var wire 1 ! SCL $end\n"
      "$var wire 1 \" SDA $end\n"
      "$var wire 1 # POWER $end\n"
      "$var wire 1 $ XWR $end\n"
      "$upscope $end\n"
      "$enddefinitions $end\n",
      file);
  any = dumped = pending_open = false;
  end_time = 0;
  return true;
}

void vcd_trace::write_pending() {
  if (!dumped) {
    std::fprintf(file, "#%llu\n$dumpvars\n", (unsigned long long)pending_time);
    for (int i = 0; i < lines_traced; ++i) std::fprintf(file, "%d%s\n", pending[i], codes[i]);
    std::fputs("$end\n", file);
    dumped = true;
  } else {
    if (std::memcmp(pending, written, sizeof pending) == 0) return;  // a change taken back
    std::fprintf(file, "#%llu\n", (unsigned long long)pending_time);
    for (int i = 0; i < lines_traced; ++i)
      if (pending[i] != written[i]) std::fprintf(file, "%d%s\n", pending[i], codes[i]);
  }
  std::memcpy(written, pending, sizeof written);
}

bool vcd_trace::close(std::string& error) {
  if (!file) return true;
  if (any) {
    if (pending_open) write_pending();
    // One more time stamp so the last change has a duration: the end of the last command, or
    // just after the change.
    const uint64_t end = end_time > pending_time ? end_time : pending_time + 1;
    std::fprintf(file, "#%llu\n", (unsigned long long)end);
  }
  bool ok = !std::ferror(file);
  ok = std::fclose(file) == 0 && ok;
  file = nullptr;
  if (!ok) error = "the bus trace " + path + " could not be written completely";
  return ok;
}

void vcd_trace::record(uint64_t now_ns, bool scl, bool sda, bool power, bool xwr) {
  if (!file) return;
  const int levels[lines_traced] = {scl, sda, power, xwr};
  uint64_t now = now_ns / unit_ns;
  if (any) {
    if (now < pending_time) now = pending_time;
    // A unit already in the file cannot take more changes: they go one unit later.
    if (!pending_open && now == pending_time) ++now;
    if (pending_open && now > pending_time) write_pending();
  }
  any = pending_open = true;
  pending_time = now;
  std::memcpy(pending, levels, sizeof pending);
}

void vcd_trace::flush() {
  if (!file) return;
  if (pending_open) write_pending();
  pending_open = false;
  std::fflush(file);
}

void vcd_trace::end_at(uint64_t now_ns) {
  if (now_ns / unit_ns > end_time) end_time = now_ns / unit_ns;
}
