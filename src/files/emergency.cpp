#include "files/emergency.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "files/chanfile.h"
#include "model/channel.h"
#include "model/settings.h"
#include "platform/safe_open.h"

namespace {
bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Opens a new file only, never through a link: one that appeared since the name was chosen is
// refused (EEXIST). The copy is private, or as private as the file it copies.
int create_new(const std::string& path, mode_t mode) {
  std::string error;
  return safe_create_new(path, O_WRONLY, mode, error);
}

// The bits the copy of `current` gets: 0600, narrowed to the file's own when it has fewer.
mode_t copy_mode(const std::string& current) {
  struct stat st;
  if (current.empty() || stat(current.c_str(), &st) != 0) return 0600;
  return 0600 & st.st_mode;
}
}  // namespace

std::string emergency_save_name(const std::string& current) {
  std::string base = (current.empty() ? std::string("UNTITLED") : current) + ".save";
  if (!exists(base)) return base;
  for (int i = 1; i < 1000; ++i) {
    std::string candidate = base + "." + std::to_string(i);
    if (!exists(candidate)) return candidate;
  }
  return {};
}

namespace {
// Writes text into a new file named for `current`; the path, or empty when it could not be done.
std::string write_copy(const std::string& current, const std::string& text, mode_t mode) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::string path = emergency_save_name(current);
    if (path.empty()) return {};
    int fd = create_new(path, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;  // lost a race for the name: take the next one
      return {};
    }
    size_t done = 0;
    while (done < text.size()) {
      ssize_t n = write(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += size_t(n);
    }
    bool ok = done == text.size() && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok) {
      unlink(path.c_str());  // a partial copy would only mislead
      return {};
    }
    return path;
  }
  return {};
}
}  // namespace

std::string emergency_save(const std::string& current) {
  if (is_saved) return {};
  const std::string text = channel_file_text();
  const mode_t mode = copy_mode(current);
  std::string path = write_copy(current, text, mode);
  if (!path.empty()) return path;
  // Beside the file is best; when its directory is gone or closed, the current directory and
  // then the home directory still keep the work.
  size_t slash = current.find_last_of('/');
  std::string name = slash == std::string::npos ? current : current.substr(slash + 1);
  if (name.empty()) name = "UNTITLED";
  if (slash != std::string::npos) {
    path = write_copy(name, text, mode);
    if (!path.empty()) return path;
  }
  if (const char* home = std::getenv("HOME"); home && *home == '/')
    return write_copy(std::string(home) + "/" + name, text, mode);
  return {};
}
