// A fresh directory for one test under the system's temporary directory, removed with all it
// holds when the test is done, and whole files read and written as bytes.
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

// The file's bytes; empty when it cannot be read.
std::string read_file(const std::filesystem::path& p);
// Replaces the file's content with `bytes`.
void write_file(const std::filesystem::path& p, const std::string& bytes);
