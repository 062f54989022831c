#include "temp_dir.h"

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
