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

// While it lives, $XDG_STATE_HOME is a fresh temporary directory, so what the program keeps per
// user (backups of the radio, the history of writes) stays out of the real home.
struct temp_state_home {
  temp_dir dir{"rmp-state"};
  temp_state_home();
  ~temp_state_home();
  temp_state_home(const temp_state_home&) = delete;
  temp_state_home& operator=(const temp_state_home&) = delete;
  std::filesystem::path backups() const { return dir.path / "rmp" / "backups"; }
  std::filesystem::path history() const { return dir.path / "rmp" / "history.log"; }

 private:
  bool had = false;
  std::string old;
};

// In a child process: a mount namespace of its own, and in it a fresh tmpfs at `dir` with the
// mount options `options` ("size=64k"), seen by nothing outside the child. "" when mounted, else
// "skip: " and why (it needs root), for the test to skip with.
std::string mount_private_tmpfs(const std::filesystem::path& dir, const char* options);

// The file's bytes; empty when it cannot be read.
std::string read_file(const std::filesystem::path& p);
// Replaces the file's content with `bytes`.
void write_file(const std::filesystem::path& p, const std::string& bytes);
