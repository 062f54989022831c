#include "temp_dir.h"

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <stdlib.h>

namespace fs = std::filesystem;

temp_dir::temp_dir(const std::string& prefix) {
  std::string name = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (!::mkdtemp(name.data())) throw std::runtime_error("cannot make a directory like " + name);
  path = name;
}

temp_dir::~temp_dir() {
  // A test may have removed it already, and nothing may throw from here.
  std::error_code ec;
  fs::remove_all(path, ec);
}

temp_state_home::temp_state_home() {
  if (const char* v = ::getenv("XDG_STATE_HOME")) {
    had = true;
    old = v;
  }
  ::setenv("XDG_STATE_HOME", dir.path.c_str(), 1);
}

temp_state_home::~temp_state_home() {
  if (had)
    ::setenv("XDG_STATE_HOME", old.c_str(), 1);
  else
    ::unsetenv("XDG_STATE_HOME");
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

std::string mount_private_tmpfs(const fs::path& dir, const char* options) {
  if (::unshare(CLONE_NEWNS) != 0) return std::string("skip: unshare: ") + std::strerror(errno);
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("tmpfs", dir.c_str(), "tmpfs", 0, options) != 0)
    return std::string("skip: mount: ") + std::strerror(errno);
  return "";
}
