#include "model/config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "model/settings.h"
#include "platform/fileio.h"
#include "platform/safe_open.h"
#include "platform/userdirs.h"

namespace {
const char prefix[] = "Default Printer Port: LPT";  // 25 characters, compared exactly
}

namespace {

// The start of the file at `path`, opened so that a FIFO or a device is refused without waiting
// and a link is followed only as the safe rules allow; with `same_directory`, only a link to a
// file in the same directory. Empty when it cannot be read.
std::string first_bytes(const char* path, bool same_directory) {
  std::string error;
  safe_place place;
  if (!safe_locate(path, place, error) || !place.exists) return {};
  struct stat named;
  if (same_directory && (::stat(safe_directory_of(path).c_str(), &named) != 0 ||
                         named.st_dev != place.dir_st.st_dev || named.st_ino != place.dir_st.st_ino))
    return {};
  unique_fd fd(safe_open_at(place, O_RDONLY, error));
  if (!fd) return {};
  char bytes[80];
  const ssize_t n = ::read(fd.fd, bytes, sizeof bytes - 1);
  return n > 0 ? std::string(bytes, size_t(n)) : std::string();
}

void take_config(const std::string& bytes) {
  // As fgets would have taken it: the first line, at most 79 characters.
  const std::string line = bytes.substr(0, bytes.find('\n'));
  if (std::strncmp(line.c_str(), prefix, 25) != 0) return;
  switch (line[25]) {
    case '2': printer_port = 2; break;
    case '3': printer_port = 3; break;
    default: printer_port = 1; break;
  }
}

}  // namespace

void read_config(const char* path) { take_config(first_bytes(path, false)); }

int write_config(const char* path) {
  const char* port = printer_port == 3 ? "LPT3" : printer_port == 2 ? "LPT2" : "LPT1";
  const std::string line = std::string("Default Printer Port: ") + port + "\n";
  return fio_replace_file(path, line) == fio_replace_result::ok ? 1 : 0;
}

std::string user_config_file() {
  const std::string dir = user_config_dir();
  return dir.empty() ? std::string() : dir + "RMP.CFG";
}

void load_config(const char* program_copy) {
  take_config(first_bytes(program_copy, true));
  const std::string own = user_config_file();
  if (!own.empty()) read_config(own.c_str());
}

std::string store_config() {
  const std::string own = user_config_file();
  if (own.empty()) return {};  // no home: the choice holds for this run only
  std::string error;
  if (!make_user_dir(user_config_dir(), error)) return error;
  if (!write_config(own.c_str()))
    return fio_last_error().empty() ? own + ": " + std::strerror(errno) : fio_last_error();
  return {};
}
