/*
 * Checks how the per-user configuration and state directories follow from the environment, and how
 * a directory path is created on disk. The first test sets the variables through scoped guards, so
 * no row's environment reaches the next row or a later test. The second works on real directories
 * below a temporary one.
 */
#include "platform/userdirs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "temp_dir.h"

namespace {
// Sets an environment variable for one test and puts the old value back.
struct env_var {
  std::string name;
  // Keeps an unset variable apart from one set to an empty string, so each is put back as it was.
  bool had;
  std::string old;
  env_var(const char* n, const char* value) : name(n) {
    const char* o = std::getenv(n);
    had = o != nullptr;
    // Copied, because the setenv below may invalidate the pointer getenv returned.
    if (had) old = o;
    if (value)
      setenv(n, value, 1);
    else
      unsetenv(n);
  }
  ~env_var() {
    if (had)
      setenv(name.c_str(), old.c_str(), 1);
    else
      unsetenv(name.c_str());
  }
};

// A relative or empty XDG value counts as unset, and a trailing slash is not doubled: "/st/" gives
// "/st/rmp/".
TEST(UserDirs, XdgVariablesWinWhenAbsoluteElseHomeFallbacks) {
  struct row {
    const char* xdg_config;
    const char* xdg_state;
    const char* home;
    const char* config;
    const char* state;
  } rows[] = {
      {nullptr, nullptr, "/home/ann", "/home/ann/.config/rmp/", "/home/ann/.local/state/rmp/"},
      {"/cfg", "/st/", "/home/ann", "/cfg/rmp/", "/st/rmp/"},
      {"relative", "", "/home/ann/", "/home/ann/.config/rmp/", "/home/ann/.local/state/rmp/"},
  };
  for (const row& r : rows) {
    env_var c("XDG_CONFIG_HOME", r.xdg_config), s("XDG_STATE_HOME", r.xdg_state),
        h("HOME", r.home);
    EXPECT_EQ(user_config_dir(), r.config) << r.home;
    EXPECT_EQ(user_state_dir(), r.state) << r.home;
  }
}

TEST(UserDirs, MakeUserDirCreatesParentsAndRefusesAFile) {
  temp_dir t;
  std::string dir = t.path.string() + "/a/b/rmp/";
  ASSERT_TRUE(make_user_dir(dir));
  struct stat st;
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(make_user_dir(dir));  // already there
  write_file(t.path / "file", "x");
  // A regular file where a directory of the path should be, as the last part or one before it.
  for (const std::string& where : {t.path.string() + "/file/rmp/", t.path.string() + "/file/"}) {
    // Cleared so that a stale ENOTDIR cannot satisfy the check below.
    errno = 0;
    EXPECT_FALSE(make_user_dir(where)) << where;
    EXPECT_EQ(errno, ENOTDIR) << where;
  }
  EXPECT_EQ(read_file(t.path / "file"), "x");
  EXPECT_FALSE(make_user_dir(""));
}
}  // namespace
