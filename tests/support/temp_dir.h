// A fresh directory for one test under the system's temporary directory, removed with all it
// holds when the test is done.
#pragma once
#include <filesystem>
#include <string>

struct temp_dir {
  std::filesystem::path path;
  // The directory's name is `prefix` and a unique suffix.
  explicit temp_dir(const std::string& prefix = "rmp");
  ~temp_dir();
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;
};
