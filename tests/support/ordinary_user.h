// Tests about permissions run as an ordinary user, also when the suite runs as root (as CI
// does): there permissions would not bind, and the test would prove nothing.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>

// The user such a test runs as: "nobody" when running as root, else the user running the tests.
uid_t ordinary_uid();
gid_t ordinary_gid();

// Runs `work` in a child process, as ordinary_uid()/ordinary_gid() with no supplementary groups
// when `as_ordinary_user` is set, and gives back what it returned. The child is stopped after
// `seconds`, so work that would block for ever fails instead; then, or when the child could not
// change its user, the text returned starts with "[child" and says what happened.
std::string in_child(bool as_ordinary_user, const std::function<std::string()>& work,
                     int seconds = 20);

// A second ordinary user, neither root nor ordinary_uid(), for tests of one user's files against
// another's: a user and group of their own (numbers need no account). Only root can become it:
// false when the suite does not run as root.
bool have_other_user();
uid_t other_uid();
gid_t other_gid();
// As in_child, as the user `uid`/`gid` with no supplementary groups (root when uid is 0).
std::string in_child_as(uid_t uid, gid_t gid, const std::function<std::string()>& work,
                        int seconds = 20);

// What the second user leaves at `at` to make a program write the victim's file `victim`: a
// symbolic link to it, a dangling one (to "CREATED" beside it), a hard link to it (as
// protected_hardlinks=0 would allow; the file stays the victim's), or a FIFO. The name is the
// second user's. Throws when it cannot be made.
enum class planted { symlink, dangling, hardlink, fifo };
void plant(planted kind, const std::filesystem::path& at, const std::filesystem::path& victim);

// Where an attack through a shared directory is played: `shared` made anew, everyone's and sticky
// as /tmp is, and `own` made anew as the victim's (uid/gid), mode `own_mode`, holding `file` with
// `content`, mode `file_mode`, also the victim's. Throws when it cannot be made.
struct victim_scene {
  std::filesystem::path shared, own, file;
  std::string content;
  uid_t uid;
  gid_t gid;
  mode_t own_mode, file_mode;
};
void make_scene(const victim_scene& scene);

// Makes `dir` (mode 0755) and everything in it belong to the ordinary user, as if that user had
// made them; links themselves, not what they lead to. Throws when that user cannot reach `dir`.
void hand_over(const std::filesystem::path& dir);
