#include "platform/userdirs.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

// Why the user's own directory is not used; its path goes before it ("DIR: why").
namespace userdirs_messages {
constexpr const char* no_home = "no home directory";
constexpr const char* unsafe_parent = "in a directory others may change: not used";
constexpr const char* not_owned = "not owned by the user: not used";
constexpr const char* writable = "writable by others: not used";
}  // namespace userdirs_messages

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

// A directory on the way to the user's own may not let another user swap what is in it: it is
// the user's or root's, and closed to others or sticky (where each may rename only their own).
bool safe_ancestor(const struct stat& st) {
  return (st.st_uid == geteuid() || st.st_uid == 0) &&
         (!(st.st_mode & (S_IWGRP | S_IWOTH)) || (st.st_mode & S_ISVTX));
}

}  // namespace

bool make_user_dir(const std::string& dir, std::string& error) {
  if (dir.empty()) {
    errno = ENOENT;
    error = userdirs_messages::no_home;
    return false;
  }
  auto refuse = [&](const char* why) {
    errno = EACCES;
    error = dir + ": " + why;
    return false;
  };
  // Each directory on the way is judged before anything is made in it, so none is made where
  // another user could take it over.
  std::string path;
  size_t pos = 0;
  struct stat st;
  while (pos != std::string::npos) {
    pos = dir.find('/', pos + 1);
    path = dir.substr(0, pos);
    if (path.empty() || path == "/") continue;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (stat(path.substr(0, path.find_last_of('/') + 1).c_str(), &st) == 0 && !safe_ancestor(st))
      return refuse(userdirs_messages::unsafe_parent);
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
      error = dir + ": " + strerror(errno);
      return false;
    }
  }
  if (stat(dir.c_str(), &st) != 0) {
    error = dir + ": " + strerror(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    errno = ENOTDIR;
    error = dir + ": " + strerror(errno);
    return false;
  }
  if (st.st_uid != geteuid()) return refuse(userdirs_messages::not_owned);
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return refuse(userdirs_messages::writable);
  return true;
}

bool make_user_dir(const std::string& dir) {
  std::string error;
  return make_user_dir(dir, error);
}
