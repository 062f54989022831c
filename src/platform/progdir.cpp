/*
 * Cuts the directory from the executable's path and keeps it for default_dir to prefix; until then
 * names stay relative.
 */
#include "platform/progdir.h"

#include <unistd.h>

#include <climits>
#include <cstring>

std::string program_dir;

namespace {
std::string default_path;  // the one result buffer of default_dir

std::string directory_of(const std::string& path) {
  size_t slash = path.find_last_of('/');
  // Keeps the slash, so "/opt/x/prog" gives "/opt/x/" and a name can follow directly.
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
}  // namespace

void set_program_dir(const char* argv0) {
  char exe[PATH_MAX];
  // readlink writes no terminator; one byte stays free for it.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    exe[n] = '\0';
    program_dir = directory_of(exe);
  } else {
    program_dir = directory_of(argv0 ? argv0 : "");
  }
}

const char* default_dir(const char* filename) {
  default_path = program_dir + filename;
  return default_path.c_str();
}
