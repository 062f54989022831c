#include "platform/userdirs.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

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
  // A relative $HOME would put the user's files under whatever the current directory is; it is
  // ignored as a relative XDG variable is.
  const char* h = std::getenv("HOME");
  std::string home;
  if (h && h[0] == '/') {
    home = h;
  } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0]) {
    home = pw->pw_dir;
  }
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  return home;
}

std::string user_config_dir() { return xdg_dir("XDG_CONFIG_HOME", ".config"); }
std::string user_state_dir() { return xdg_dir("XDG_STATE_HOME", ".local/state"); }

namespace {

// Why a directory of the user's own files may not be used, or null: another user who could put
// names in it could make the program write where they chose.
const char* unsafe_dir(const std::string& dir) {
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) return nullptr;  // the caller reports the failure
  if (!S_ISDIR(st.st_mode)) return "Not a directory";
  if (st.st_uid != geteuid()) return "not owned by the user: not used";
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return "writable by others: not used";
  // Its parent must not let another user swap it: it is the user's or root's, and closed to
  // others or sticky (where only the owner may rename what is theirs).
  std::string parent = dir;
  while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
  const size_t slash = parent.find_last_of('/');
  parent = slash == std::string::npos ? "." : slash == 0 ? "/" : parent.substr(0, slash);
  if (stat(parent.c_str(), &st) != 0) return nullptr;
  if ((st.st_uid != geteuid() && st.st_uid != 0) ||
      ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX)))
    return "in a directory others may change: not used";
  return nullptr;
}

}  // namespace

bool make_user_dir(const std::string& dir, std::string& error) {
  if (dir.empty()) {
    errno = ENOENT;
    error = "no home directory";
    return false;
  }
  std::string path;
  size_t pos = 0;
  while (pos != std::string::npos) {
    pos = dir.find('/', pos + 1);
    path = dir.substr(0, pos);
    if (path.empty() || path == "/") continue;
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
      error = dir + ": " + strerror(errno);
      return false;
    }
  }
  if (const char* why = unsafe_dir(dir)) {
    errno = EACCES;
    error = dir + ": " + why;
    return false;
  }
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) {
    error = dir + ": " + strerror(errno);
    return false;
  }
  return true;
}

bool make_user_dir(const std::string& dir) {
  std::string error;
  return make_user_dir(dir, error);
}
