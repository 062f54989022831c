// Opening and creating files where another user may plant names: the attacks of a second user in
// a shared (sticky, world-writable) directory against a victim user and against root, the links
// that must still be followed, exact creation modes, and a name swapped between look and open.
#include "platform/safe_open.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "ordinary_user.h"
#include "platform/safe_open_hook.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

const std::string precious = "the victim's own data\n";

// A victim user with a private directory and a file in it, an attacker (another user), and a
// directory both may write, sticky as /tmp is. Needs root to make the users' files.
class SafeOpen : public ::testing::Test {
 protected:
  temp_dir base{"rmp-safe"};
  fs::path shared = base.path / "shared";
  fs::path victim_dir = base.path / "victim";
  fs::path victim_file = victim_dir / "PRECIOUS";
  uid_t victim = ordinary_uid();
  gid_t victim_gid = ordinary_gid();

  void SetUp() override {
    if (!have_other_user()) GTEST_SKIP() << "a second user needs the suite to run as root";
    ::chmod(base.path.c_str(), 0755);
    make_scene({shared, victim_dir, victim_file, precious, victim, victim_gid, 0755, 0644});
  }

  // Gives a name to `owner`, as if that user had made it (links themselves, not their targets).
  static void own(const fs::path& p, uid_t owner, gid_t group) {
    ASSERT_EQ(::lchown(p.c_str(), owner, group), 0) << p;
  }
};

using plant = planted;

void plant_at(plant kind, const fs::path& at, const fs::path& victim_file) {
  ::plant(kind, at, victim_file);
}

// "opened" or "errno NAME: message" for an open of `path` made as the caller.
std::string try_open(uid_t uid, gid_t gid, const fs::path& path, int flags, bool create) {
  return in_child_as(uid, gid, [&] {
    ::umask(0);
    std::string error;
    const int fd = create ? safe_create_new(path, flags, 0600, error)
                          : safe_open_existing(path, flags, error);
    if (fd < 0) return std::string("errno ") + strerrorname_np(errno) + ": " + error;
    const bool wrote = (flags & O_ACCMODE) == O_RDONLY || ::write(fd, "X", 1) == 1;
    ::close(fd);
    return std::string(wrote ? "opened" : "opened, not written");
  }, 5);
}

TEST_F(SafeOpen, AttacksInASharedDirectoryAreRefusedForAUserAndForRoot) {
  struct row {
    plant kind;
    bool create;  // a new file asked for, else an existing one opened
    int flags;
    const char* expected_errno;
  };
  const row rows[] = {
      {plant::symlink, false, O_WRONLY | O_TRUNC, "EACCES"},
      {plant::symlink, false, O_RDWR, "EACCES"},
      {plant::symlink, false, O_WRONLY | O_APPEND, "EACCES"},
      {plant::symlink, false, O_RDONLY, "EACCES"},
      {plant::symlink, true, O_WRONLY, "EEXIST"},
      {plant::dangling, false, O_WRONLY | O_TRUNC, "EACCES"},
      {plant::dangling, true, O_WRONLY, "EEXIST"},
      {plant::hardlink, false, O_WRONLY | O_TRUNC, "EACCES"},
      {plant::hardlink, false, O_WRONLY | O_APPEND, "EACCES"},
      {plant::hardlink, true, O_WRONLY, "EEXIST"},
      {plant::fifo, false, O_WRONLY | O_TRUNC, "EINVAL"},
      {plant::fifo, false, O_RDONLY, "EINVAL"},
      {plant::fifo, true, O_WRONLY, "EEXIST"},
  };
  struct caller {
    const char* who;
    uid_t uid;
    gid_t gid;
  };
  const caller callers[] = {{"victim", victim, victim_gid}, {"root", 0, 0}};
  int n = 0;
  for (const caller& c : callers)
    for (const row& r : rows) {
      const fs::path at = shared / ("OUT" + std::to_string(n++));
      plant_at(r.kind, at, victim_file);
      const std::string got = try_open(c.uid, c.gid, at, r.flags, r.create);
      SCOPED_TRACE(std::string(c.who) + " " + at.string() + ": " + got);
      EXPECT_EQ(got.rfind(std::string("errno ") + r.expected_errno + ": " + at.string() + ": ", 0),
                0u);
      EXPECT_EQ(read_file(victim_file), precious);
      EXPECT_FALSE(fs::exists(fs::symlink_status(victim_dir / "CREATED")));
      struct stat st;
      ASSERT_EQ(::stat(victim_file.c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, victim);
      EXPECT_EQ(st.st_mode & 07777, 0644u);
    }
}

TEST_F(SafeOpen, AnotherUsersFileInASharedDirectoryIsReadButNotWritten) {
  const fs::path theirs = shared / "THEIRS";
  write_file(theirs, "theirs");
  own(theirs, other_uid(), other_gid());
  ::chmod(theirs.c_str(), 0666);
  // Root could write it, and the victim may by its mode: neither does, as protected_regular.
  for (uid_t uid : {victim, uid_t(0)}) {
    const gid_t gid = uid == 0 ? 0 : victim_gid;
    EXPECT_EQ(try_open(uid, gid, theirs, O_RDONLY, false), "opened");
    const std::string got = try_open(uid, gid, theirs, O_WRONLY | O_TRUNC, false);
    EXPECT_EQ(got, "errno EACCES: " + theirs.string() +
                       ": belongs to another user in a shared directory: not written");
  }
  EXPECT_EQ(read_file(theirs), "theirs");
}

TEST_F(SafeOpen, PermittedLinksAreFollowed) {
  // Where the kernel's protected_symlinks follows a link, so does the program.
  struct row {
    const char* what;
    fs::path dir;         // where the link is
    mode_t dir_mode;
    uid_t link_owner;
  };
  const fs::path open_dir = base.path / "open";  // writable by all, not sticky
  fs::create_directory(open_dir);
  ::chmod(open_dir.c_str(), 0777);
  const row rows[] = {
      {"the user's own link in the user's own directory", victim_dir, 0755, victim},
      {"the user's own link in a shared directory", shared, 01777, victim},
      {"the directory owner's link in a shared directory", shared, 01777, 0},
      {"another user's link in a directory that is not sticky", open_dir, 0777, other_uid()},
  };
  int n = 0;
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    write_file(victim_file, precious);
    const fs::path link = r.dir / ("LINK" + std::to_string(n++));
    fs::create_symlink(victim_file, link);
    own(link, r.link_owner, r.link_owner == 0 ? 0 : r.link_owner == victim ? victim_gid
                                                                           : other_gid());
    EXPECT_EQ(try_open(victim, victim_gid, link, O_WRONLY | O_TRUNC, false), "opened");
    EXPECT_EQ(read_file(victim_file), "X");
  }
}

TEST_F(SafeOpen, ALinkChainIsJudgedAtEveryLinkAndTheRefusedOneIsNamed) {
  // The user's own link leads to the attacker's link in the shared directory.
  const fs::path theirs = shared / "THEIRS";
  fs::create_symlink(victim_file, theirs);
  own(theirs, other_uid(), other_gid());
  const fs::path mine = victim_dir / "MINE";
  fs::create_symlink(theirs, mine);
  own(mine, victim, victim_gid);
  const std::string got = try_open(victim, victim_gid, mine, O_WRONLY | O_TRUNC, false);
  EXPECT_EQ(got, "errno EACCES: " + theirs.string() +
                     ": symbolic link of another user in a shared directory: not followed");
  EXPECT_EQ(read_file(victim_file), precious);

  // A relative link is read against its own directory, not the current one.
  const fs::path relative = victim_dir / "RELATIVE";
  fs::create_symlink("PRECIOUS", relative);
  own(relative, victim, victim_gid);
  EXPECT_EQ(try_open(victim, victim_gid, relative, O_WRONLY | O_APPEND, false), "opened");
  EXPECT_EQ(read_file(victim_file), precious + "X");
}

TEST_F(SafeOpen, ADanglingLinkOfTheUsersOwnLeadsToTheNameItPointsAt) {
  const fs::path link = victim_dir / "NEW.RMP";
  fs::create_symlink("MADE.RMP", link);
  own(link, victim, victim_gid);
  const std::string got = in_child_as(victim, victim_gid, [&] {
    std::string error;
    safe_place place;
    if (!safe_locate(link, place, error)) return "not located: " + error;
    if (place.exists) return std::string("exists");
    const int fd = safe_create_new_at(place.dir.fd, place.name, place.path, O_WRONLY, 0600, error);
    if (fd < 0) return "not made: " + error;
    ::close(fd);
    return place.path;
  });
  EXPECT_EQ(got, (victim_dir / "MADE.RMP").string());
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(victim_dir / "MADE.RMP")));
}

TEST(SafeOpenAlone, LoopsDirectoriesAndMissingNames) {
  temp_dir dir{"rmp-safe"};
  fs::create_symlink("B", dir.path / "A");
  fs::create_symlink("A", dir.path / "B");
  fs::create_directory(dir.path / "SUB");
  struct row {
    fs::path path;
    int expected;
  };
  const row rows[] = {
      {dir.path / "A", ELOOP},
      {dir.path / "SUB", EISDIR},
      {dir.path / "SUB/", EISDIR},
      {dir.path / "MISSING", ENOENT},
      {dir.path / "NO" / "FILE", ENOENT},
      {"", ENOENT},
  };
  for (const row& r : rows) {
    std::string error;
    errno = 0;
    EXPECT_EQ(safe_open_existing(r.path, O_RDONLY, error), -1) << r.path;
    EXPECT_EQ(errno, r.expected) << r.path << ": " << error;
    EXPECT_EQ(error.rfind(r.path.string() + ": ", 0), 0u) << error;
  }
  // O_CREAT belongs to safe_create_new.
  write_file(dir.path / "F", "f");
  std::string error;
  EXPECT_EQ(safe_open_existing(dir.path / "F", O_WRONLY | O_CREAT, error), -1);
  EXPECT_EQ(read_file(dir.path / "F"), "f");
}

TEST(SafeOpenAlone, NewFilesGetExactlyTheModeAskedWhateverTheUmask) {
  temp_dir dir{"rmp-safe"};
  struct row {
    mode_t umask, mode;
  };
  const row rows[] = {{0, 0600}, {0, 0640}, {077, 0640}, {022, 0666}, {0777, 0600}};
  int n = 0;
  for (const row& r : rows) {
    const mode_t old = ::umask(r.umask);
    std::string error, temp;
    const fs::path p = dir.path / ("N" + std::to_string(n++));
    const int fd = safe_create_new(p, O_WRONLY, r.mode, error);
    unique_fd dfd(::open(dir.path.c_str(), O_PATH | O_DIRECTORY));
    const int tfd = safe_create_temp(dfd.fd, "STEM", r.mode, temp, error);
    ::umask(old);
    ASSERT_GE(fd, 0) << error;
    ASSERT_GE(tfd, 0) << error;
    ::close(fd);
    ::close(tfd);
    EXPECT_EQ(fs::status(p).permissions(), fs::perms(r.mode)) << p;
    EXPECT_EQ(fs::status(dir.path / temp).permissions(), fs::perms(r.mode)) << temp;
  }
}

TEST(SafeOpenAlone, TemporaryNamesAreRandomAndNeverReuseAName) {
  temp_dir dir{"rmp-safe"};
  unique_fd dfd(::open(dir.path.c_str(), O_PATH | O_DIRECTORY));
  std::set<std::string> names;
  for (int i = 0; i < 200; ++i) {
    std::string error, name;
    const int fd = safe_create_temp(dfd.fd, "LIST.RMP", 0600, name, error);
    ASSERT_GE(fd, 0) << error;
    ::close(fd);
    EXPECT_EQ(name.rfind(".LIST.RMP.", 0), 0u) << name;
    EXPECT_EQ(name.size(), std::string(".LIST.RMP.").size() + 8) << name;
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 200u);
  // A very long stem still gives a name the file system takes.
  std::string error, name;
  const int fd = safe_create_temp(dfd.fd, std::string(255, 'n'), 0600, name, error);
  EXPECT_GE(fd, 0) << error;
  if (fd >= 0) ::close(fd);
}

TEST(SafeOpenAlone, RenameReplacesALinkAndLinkNewReplacesNothing) {
  temp_dir dir{"rmp-safe"};
  write_file(dir.path / "TARGET", "target");
  write_file(dir.path / "NEW", "new");
  fs::create_symlink(dir.path / "TARGET", dir.path / "OUT");
  unique_fd dfd(::open(dir.path.c_str(), O_PATH | O_DIRECTORY));
  EXPECT_EQ(safe_link_new_at(dfd.fd, "NEW", "OUT"), -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_TRUE(fs::is_symlink(dir.path / "OUT"));
  EXPECT_EQ(safe_rename_at(dfd.fd, "NEW", "OUT"), 0);
  EXPECT_FALSE(fs::is_symlink(dir.path / "OUT"));
  EXPECT_EQ(read_file(dir.path / "OUT"), "new");
  EXPECT_EQ(read_file(dir.path / "TARGET"), "target");
  EXPECT_EQ(safe_link_new_at(dfd.fd, "OUT", "FRESH"), 0);
  EXPECT_EQ(read_file(dir.path / "FRESH"), "new");
}

TEST(SafeOpenAlone, PathsSplitIntoDirectoryAndName) {
  struct row {
    const char* path;
    const char* dir;
    const char* base;
  };
  const row rows[] = {{"NAME", ".", "NAME"},         {"/NAME", "/", "NAME"},
                      {"a/b/NAME", "a/b", "NAME"},   {"a//NAME", "a", "NAME"},
                      {"//NAME", "/", "NAME"},       {"a/", "a", ""}};
  for (const row& r : rows) {
    EXPECT_EQ(safe_directory_of(r.path), r.dir) << r.path;
    EXPECT_EQ(safe_base_of(r.path), r.base) << r.path;
  }
}

// ---- a name swapped between the look and the open ------------------------------------------

fs::path swap_from, swap_to;
void swap_name(const std::string&) { fs::rename(swap_to, swap_from); }

TEST_F(SafeOpen, ANameSwappedAfterTheLookGainsNothing) {
  // The name is the root's own file when looked at; the attacker then puts something else in
  // its place. Only a check of the opened descriptor notices.
  struct row {
    const char* what;
    plant kind;
    int expected;
  };
  const row rows[] = {
      {"a symbolic link to the victim's file", plant::symlink, EAGAIN},
      {"a hard link to the victim's file", plant::hardlink, EAGAIN},
      {"a FIFO", plant::fifo, ENXIO},
  };
  int n = 0;
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    swap_from = shared / ("OUT" + std::to_string(n));
    swap_to = shared / ("PLANT" + std::to_string(n++));
    write_file(swap_from, "root's");
    plant_at(r.kind, swap_to, victim_file);
    std::string error;
    safe_place place;
    ASSERT_TRUE(safe_locate(swap_from, place, error)) << error;
    ASSERT_TRUE(place.exists);
    safe_open_set_race_hook(swap_name);
    errno = 0;
    const int fd = safe_open_at(place, O_WRONLY | O_TRUNC, error);
    const int got = errno;
    safe_open_set_race_hook(nullptr);
    if (fd >= 0) {
      [[maybe_unused]] ssize_t w = ::write(fd, "X", 1);
      ::close(fd);
    }
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(got, r.expected) << error;
    EXPECT_EQ(error.rfind(swap_from.string() + ": ", 0), 0u) << error;
    EXPECT_EQ(read_file(victim_file), precious);
  }
}

}  // namespace
