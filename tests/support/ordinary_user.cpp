#include "ordinary_user.h"

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "temp_dir.h"

uid_t ordinary_uid() {
  if (::geteuid() != 0) return ::geteuid();
  const struct passwd* pw = ::getpwnam("nobody");
  return pw ? pw->pw_uid : 65534;
}

gid_t ordinary_gid() {
  if (::geteuid() != 0) return ::getegid();
  const struct passwd* pw = ::getpwnam("nobody");
  return pw ? pw->pw_gid : 65534;
}

namespace {

bool become(uid_t uid, gid_t gid) {
  if (::geteuid() == uid) return true;
  if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 ||
      ::setresuid(uid, uid, uid) != 0)
    return false;
  return ::geteuid() == uid && ::getegid() == gid;
}

bool become_ordinary_user() {
  if (::geteuid() != 0) return true;
  return become(ordinary_uid(), ordinary_gid()) && ::geteuid() != 0;
}

void write_all(int fd, const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    const ssize_t n = ::write(fd, s.data() + done, s.size() - done);
    if (n <= 0) return;
    done += size_t(n);
  }
}

}  // namespace

bool have_other_user() { return ::geteuid() == 0; }
uid_t other_uid() { return ordinary_uid() - 1; }
gid_t other_gid() { return ordinary_gid() - 1; }

namespace {

std::string run_child(const std::function<bool()>& change_user,
                      const std::function<std::string()>& work, int seconds) {
  int pipe_fd[2];
  if (::pipe(pipe_fd) != 0) return "[child: no pipe]";
  const pid_t pid = ::fork();
  if (pid < 0) return "[child: cannot fork]";
  if (pid == 0) {
    ::close(pipe_fd[0]);
    ::alarm(unsigned(seconds));
    if (!change_user()) {
      write_all(pipe_fd[1], "[child: cannot become an ordinary user]");
      ::_exit(1);
    }
    write_all(pipe_fd[1], work());
    ::_exit(0);
  }
  ::close(pipe_fd[1]);
  std::string out;
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(pipe_fd[0], chunk, sizeof chunk);
    if (n > 0) {
      out.append(chunk, size_t(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  ::close(pipe_fd[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status))
    return "[child stopped by signal " + std::to_string(WTERMSIG(status)) + "] " + out;
  return out;
}

}  // namespace

std::string in_child(bool as_ordinary_user, const std::function<std::string()>& work,
                     int seconds) {
  return run_child([&] { return !as_ordinary_user || become_ordinary_user(); }, work, seconds);
}

std::string in_child_as(uid_t uid, gid_t gid, const std::function<std::string()>& work,
                        int seconds) {
  return run_child([&] { return become(uid, gid); }, work, seconds);
}

void plant(planted kind, const std::filesystem::path& at, const std::filesystem::path& victim) {
  switch (kind) {
    case planted::symlink:
      std::filesystem::create_symlink(victim, at);
      break;
    case planted::dangling:
      std::filesystem::create_symlink(victim.parent_path() / "CREATED", at);
      break;
    case planted::hardlink:
      std::filesystem::create_hard_link(victim, at);
      return;
    case planted::fifo:
      if (::mkfifo(at.c_str(), 0666) != 0) throw std::runtime_error("cannot make " + at.string());
      break;
  }
  if (::lchown(at.c_str(), other_uid(), other_gid()) != 0)
    throw std::runtime_error("cannot hand " + at.string() + " to the second user");
}

void hand_over(const std::filesystem::path& dir) {
  ::chmod(dir.c_str(), 0755);
  // Under a directory the user may not enter (TMPDIR in root's home) every case would fail for
  // a reason that has nothing to do with what it tests.
  const std::string reached = in_child(true, [&] {
    return std::string(::access(dir.c_str(), X_OK) == 0 ? "" : std::strerror(errno));
  });
  if (!reached.empty())
    throw std::runtime_error("the ordinary user cannot reach " + dir.string() + " (" + reached +
                             "): set TMPDIR to a directory every user may enter");
  if (::geteuid() != 0) return;
  if (::chown(dir.c_str(), ordinary_uid(), ordinary_gid()) != 0)
    throw std::runtime_error("cannot hand over " + dir.string());
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    if (::lchown(e.path().c_str(), ordinary_uid(), ordinary_gid()) != 0)
      throw std::runtime_error("cannot hand over " + e.path().string());
}

void make_scene(const victim_scene& scene) {
  auto check = [](bool ok, const std::filesystem::path& at) {
    if (!ok) throw std::runtime_error("cannot make " + at.string() + ": " + std::strerror(errno));
  };
  std::filesystem::remove_all(scene.shared);
  std::filesystem::create_directory(scene.shared);
  check(::chmod(scene.shared.c_str(), 01777) == 0, scene.shared);
  std::filesystem::remove_all(scene.own);
  std::filesystem::create_directory(scene.own);
  write_file(scene.file, scene.content);
  check(::chmod(scene.file.c_str(), scene.file_mode) == 0, scene.file);
  check(::chown(scene.own.c_str(), scene.uid, scene.gid) == 0, scene.own);
  check(::chown(scene.file.c_str(), scene.uid, scene.gid) == 0, scene.file);
  check(::chmod(scene.own.c_str(), scene.own_mode) == 0, scene.own);
}
