// Fuzz target for the RMP.CFG reader: any bytes in the file give one of the three ports, and a
// port already chosen survives a file that is not ours.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/config.h"
#include "model/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/rmp-config-fuzz-" + std::to_string(getpid());
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);

  printer_port = 2;
  read_config(path.c_str());
  if (printer_port < 1 || printer_port > 3) std::abort();
  bool ours = size >= 25 && std::memcmp(data, "Default Printer Port: LPT", 25) == 0 &&
              std::memchr(data, '\n', 25) == nullptr;
  if (!ours && printer_port != 2) std::abort();
  return 0;
}
