#include "model/config.h"

#include <cstdio>
#include <cstring>

#include "model/settings.h"

namespace {
const char prefix[] = "Default Printer Port: LPT";  // 25 characters, compared exactly
}

void read_config(const char* path) {
  std::FILE* f = std::fopen(path, "r");
  if (!f) return;
  char line[80];
  if (!std::fgets(line, sizeof line, f)) {
    std::fclose(f);
    return;
  }
  std::fclose(f);
  if (std::strncmp(line, prefix, 25) != 0) return;
  switch (line[25]) {
    case '2': printer_port = 2; break;
    case '3': printer_port = 3; break;
    default: printer_port = 1; break;
  }
}

void write_config(const char* path) {
  std::FILE* f = std::fopen(path, "w");
  if (!f) return;
  const char* port = printer_port == 3 ? "LPT3" : printer_port == 2 ? "LPT2" : "LPT1";
  std::fprintf(f, "Default Printer Port: %s\n", port);
  std::fclose(f);
}
