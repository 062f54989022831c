#include "sim/vcd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/safe_open.h"

namespace {
const char* const codes[] = {"!", "\"", "#", "$"};  // SCL, SDA, POWER, XWR

// A trace may go to a device (/dev/null, a terminal): only root can make one, so no other user
// can have planted it, and a link to one has passed the link rules already. The opened file
// must still be that device.
int open_device(const safe_place& place, std::string& why) {
  const int fd = ::openat(place.dir.fd, place.name.c_str(),
                          O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  struct stat st;
  if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == place.st.st_rdev)
    return fd;
  why = place.path + ": " + (fd < 0 ? std::strerror(errno) : "replaced while being opened");
  if (fd >= 0) ::close(fd);
  return -1;
}
}

bool vcd_trace::open(const std::string& path, std::string& error) {
  close();
  // A trace shows every byte written to the radio: a new one is private, and an existing one
  // is written only as the safe rules allow.
  std::string why;
  safe_place place;
  int fd = -1;
  if (safe_locate(path, place, why)) {
    if (place.exists && S_ISCHR(place.st.st_mode))
      fd = open_device(place, why);
    else if (place.exists)
      fd = safe_open_at(place, O_WRONLY | O_TRUNC, why);
    else
      fd = safe_create_new_at(place.dir.fd, place.name, place.path, O_WRONLY, 0600, why);
  }
  if (fd >= 0 && !(file = ::fdopen(fd, "w"))) {
    why = path + ": " + std::strerror(errno);
    ::close(fd);
  }
  if (!file) {
    error = "cannot write the bus trace " + why;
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
  // 250 ns and 290 ns both fall in unit 2, where the later levels replace the earlier; 300 ns
  // opens unit 3 and writes unit 2 first.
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
