#include "platform/userdirs.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {
// An XDG variable counts only when it holds an absolute path; a relative one is ignored, as the
// base directory rules say.
std::string xdg_dir(const char* variable, const char* fallback) {
  const char* v = std::getenv(variable);
  std::string base;
  if (v && v[0] == '/') {
    base = v;
  } else {
    std::string home = user_home_dir();
    if (home.empty()) return {};
    base = home + "/" + fallback;
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/rmp/";
}
}  // namespace

std::string user_home_dir() {
  const char* h = std::getenv("HOME");
  std::string home;
  if (h && h[0]) {
    home = h;
  } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0]) {
    home = pw->pw_dir;
  }
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  return home;
}

std::string user_config_dir() { return xdg_dir("XDG_CONFIG_HOME", ".config"); }
std::string user_state_dir() { return xdg_dir("XDG_STATE_HOME", ".local/state"); }

bool make_user_dir(const std::string& dir) {
  if (dir.empty()) {
    errno = ENOENT;
    return false;
  }
  std::string path;
  size_t pos = 0;
  while (pos != std::string::npos) {
    pos = dir.find('/', pos + 1);
    path = dir.substr(0, pos);
    if (path.empty() || path == "/") continue;
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  return true;
}
