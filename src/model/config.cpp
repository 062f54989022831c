#include "model/config.h"

#include <cstdio>
#include <cstring>

#include "model/settings.h"
#include "platform/fileio.h"
#include "platform/userdirs.h"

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

int write_config(const char* path) {
  std::FILE* f = std::fopen(path, "w");
  if (!f) return 0;
  const char* port = printer_port == 3 ? "LPT3" : printer_port == 2 ? "LPT2" : "LPT1";
  const bool written = std::fprintf(f, "Default Printer Port: %s\n", port) > 0;
  return std::fclose(f) == 0 && written ? 1 : 0;
}

std::string user_config_file() {
  const std::string dir = user_config_dir();
  return dir.empty() ? std::string() : dir + "RMP.CFG";
}

void load_config(const char* program_copy) {
  read_config(program_copy);
  const std::string own = user_config_file();
  if (!own.empty()) read_config(own.c_str());
}

void store_config(const char* program_copy) {
  const std::string own = user_config_file();
  // A copy of the user's own is kept up to date whenever there is one, since it wins at the
  // next start.
  const bool have_own = !own.empty() && fio_exists(own.c_str());
  if (write_config(program_copy) && !have_own) return;
  if (own.empty() || !make_user_dir(user_config_dir())) return;
  write_config(own.c_str());
}
