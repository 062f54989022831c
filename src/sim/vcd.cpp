#include "sim/vcd.h"

#include <cerrno>
#include <cstring>

bool vcd_trace::open(const std::string& path, std::string& error) {
  close();
  file = std::fopen(path.c_str(), "w");
  if (!file) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  std::fputs(
      "$version rmp simulated MBT-5 $end\n"
      "$timescale 1 us $end\n"
      "$scope module mbt5 $end\n"
      "$var wire 1 ! SCL $end\n"
      "$var wire 1 \" SDA $end\n"
      "$var wire 1 # POWER $end\n"
      "$upscope $end\n"
      "$enddefinitions $end\n",
      file);
  time = 0;
  last_scl = last_sda = last_power = -1;
  return true;
}

void vcd_trace::close() {
  if (!file) return;
  // One more time stamp so the last change has a duration.
  std::fprintf(file, "#%llu\n", time + 1);
  std::fclose(file);
  file = nullptr;
}

void vcd_trace::record(bool scl, bool sda, bool power) {
  if (!file) return;
  if (scl == last_scl && sda == last_sda && power == last_power) return;
  if (last_scl < 0) {
    std::fprintf(file, "#0\n$dumpvars\n%d!\n%d\"\n%d#\n$end\n", scl, sda, power);
  } else {
    std::fprintf(file, "#%llu\n", ++time);
    if (scl != last_scl) std::fprintf(file, "%d!\n", scl);
    if (sda != last_sda) std::fprintf(file, "%d\"\n", sda);
    if (power != last_power) std::fprintf(file, "%d#\n", power);
  }
  last_scl = scl;
  last_sda = sda;
  last_power = power;
}

void vcd_trace::flush() {
  if (file) std::fflush(file);
}
