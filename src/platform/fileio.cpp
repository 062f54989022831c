// File services on POSIX, with the critical-error hook and the test seam for injected failures.
#include "platform/fileio.h"

#include <dirent.h>
#include <pwd.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/safe_open.h"

namespace {

critical_error_handler handler = nullptr;
std::string last_error;  // the last open for writing that failed: "PATH: why"

struct injection {
  int error = 0;
  int count = 0;
  int skip = 0;
};
std::array<injection, static_cast<size_t>(fio_op::count_)> injections;

// The injected errno for the next operation of this kind, or 0 to run it for real.
int injected(fio_op op) {
  injection& i = injections[static_cast<size_t>(op)];
  if (i.count == 0) return 0;
  if (i.skip > 0) {
    --i.skip;
    return 0;
  }
  --i.count;
  return i.error;
}

// The DOS critical-error code an errno stands for, or -1 for an ordinary failure.
int critical_code(int error, bool writing) {
  switch (error) {
    case EROFS:
      return fio_write_protect;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return fio_not_ready;
    case EIO:
      return writing ? fio_write_fault : fio_read_fault;
    case ESTALE:
    case ETIMEDOUT:
    case EREMOTEIO:
    case ENOLINK:
    case ECOMM:
    case EMEDIUMTYPE:
      return fio_general_failure;
    default:
      return -1;
  }
}

// Puts a critical error to the handler and returns its answer, or -1 for an ordinary failure.
int ask_handler(int error, bool writing, unsigned allowed) {
  const int code = critical_code(error, writing);
  if (code < 0) return -1;
  return handler ? handler(code, (allowed | fio_allow_fail) << 8) : fio_fail;
}

enum class outcome { done, failed, ignored };

// Runs `attempt` (which returns true on success and leaves errno set otherwise) until it works,
// fails in an ordinary way, or the critical-error handler stops it. Interrupted calls are simply
// repeated. On failure errno holds the error.
template <class Attempt>
outcome run(fio_op op, bool writing, unsigned allowed, Attempt attempt) {
  for (;;) {
    int error = injected(op);
    if (error == 0) {
      errno = 0;
      if (attempt()) return outcome::done;
      error = errno;
      if (error == EINTR) continue;
    }
    const int answer = ask_handler(error, writing, allowed);
    if (answer == fio_retry && (allowed & fio_allow_retry)) continue;
    if (answer == fio_ignore && (allowed & fio_allow_ignore)) return outcome::ignored;
    errno = error;
    return outcome::failed;
  }
}

// Directory part of a path, for placing a file beside it.
std::string directory_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string base_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

unsigned creation_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666u & ~static_cast<unsigned>(mask);
}

}  // namespace

void set_critical_error_handler(critical_error_handler h) { handler = h; }
critical_error_handler get_critical_error_handler() { return handler; }

void fio_inject_failure(fio_op op, int error, int count, int skip) {
  injections[static_cast<size_t>(op)] = {error, count, skip};
}

void fio_clear_failures() { injections.fill({}); }

fio_file::~fio_file() {
  if (fd >= 0) ::close(fd);
}

fio_handle fio_open_read(const char* path) {
  int fd = -1;
  const auto opened = run(fio_op::open, false, fio_allow_retry, [&] {
    // Only regular files are opened: a FIFO would block until a writer comes, and opening a
    // device can do things of its own. The type is checked before the open and again on what
    // was opened, in case the name changed in between.
    struct stat st;
    if (::stat(path, &st) != 0) return false;
    if (!S_ISREG(st.st_mode)) {
      errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
      return false;
    }
    fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    return fd >= 0;
  });
  if (opened != outcome::done) return nullptr;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  auto file = std::make_unique<fio_file>();
  file->fd = fd;
  file->path = path;
  return file;
}

namespace {
// Opens path for writing (O_WRONLY and `flags`, O_TRUNC or O_APPEND): an existing file through
// the safe rules, else a new one with the bits `new_mode`.
fio_handle open_for_writing(const char* path, int flags, unsigned new_mode) {
  last_error.clear();
  int fd = -1;
  const auto opened = run(fio_op::open, true, fio_allow_retry, [&] {
    safe_place place;
    if (!safe_locate(path, place, last_error)) return false;
    fd = place.exists ? safe_open_at(place, O_WRONLY | flags, last_error)
                      : safe_create_new_at(place.dir.fd, place.name, place.path,
                                           O_WRONLY | (flags & O_APPEND), new_mode, last_error);
    return fd >= 0;
  });
  if (opened != outcome::done) return nullptr;
  auto file = std::make_unique<fio_file>();
  file->fd = fd;
  file->path = path;
  file->writing = true;
  return file;
}
}  // namespace

const std::string& fio_last_error() { return last_error; }

fio_handle fio_open_write(const char* path) {
  return open_for_writing(path, O_TRUNC, creation_mode());
}

fio_handle fio_open_append(const char* path, unsigned new_mode) {
  return open_for_writing(path, O_APPEND, new_mode);
}

fio_handle fio_create_temp(const char* target, int mode) {
  int fd = -1;
  std::string name;
  const std::string dir = directory_of(target);
  const auto opened = run(fio_op::open, true, fio_allow_retry, [&] {
    unique_fd dir_fd(::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!dir_fd) {
      last_error = dir + ": " + std::strerror(errno);
      return false;
    }
    struct stat st;
    // The temporary has what the file it replaces has, or what a new file would get.
    const unsigned bits = mode >= 0 ? unsigned(mode)
                          : ::fstatat(dir_fd.fd, base_of(target).c_str(), &st, 0) == 0
                              ? (st.st_mode & 07777)
                              : creation_mode();
    fd = safe_create_temp(dir_fd.fd, base_of(target), bits, name, last_error);
    return fd >= 0;
  });
  if (opened != outcome::done) {
    // A new random name fails only for reasons of the directory.
    const int error = errno;
    last_error = dir + ": " + std::strerror(error);
    errno = error;
    return nullptr;
  }
  auto file = std::make_unique<fio_file>();
  file->fd = fd;
  file->path = dir + "/" + name;
  file->writing = true;
  return file;
}

long fio_read(fio_file& file, void* buffer, size_t size) {
  ssize_t got = 0;
  const auto r = run(fio_op::read, false, fio_allow_retry, [&] {
    got = ::read(file.fd, buffer, size);
    return got >= 0;
  });
  return r == outcome::done ? static_cast<long>(got) : -1;
}

int fio_write(fio_file& file, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t put = 0;
    const auto r = run(fio_op::write, true, fio_allow_retry, [&] {
      put = ::write(file.fd, p, size);
      return put >= 0;
    });
    if (r != outcome::done) return 0;
    p += put;
    size -= static_cast<size_t>(put);
  }
  return 1;
}

int fio_flush(fio_file& file) {
  return run(fio_op::flush, true, fio_allow_retry, [&] { return ::fsync(file.fd) == 0; }) ==
                 outcome::done
             ? 1
             : 0;
}

int fio_close(fio_handle& file) {
  if (!file) return 0;
  // close() releases the descriptor even when it reports an error, so it is never repeated:
  // the handler is offered Cancel only, and Ignore for a file that was only read.
  int error = injected(fio_op::close);
  if (::close(file->fd) != 0 && error == 0 && errno != EINTR) error = errno;
  file->fd = -1;
  const bool writing = file->writing;
  file.reset();
  if (error == 0) return 1;
  const unsigned allowed = writing ? 0 : fio_allow_ignore;
  if (ask_handler(error, writing, allowed) == fio_ignore && (allowed & fio_allow_ignore)) return 1;
  errno = error;
  return 0;
}

int fio_read_file(const char* path, std::string& out, size_t limit) {
  out.clear();
  fio_handle file = fio_open_read(path);
  if (!file) return 0;
  char chunk[8192];
  for (;;) {
    const long got = fio_read(*file, chunk, sizeof chunk);
    if (got < 0) return 0;
    if (got == 0) break;
    if (out.size() + static_cast<size_t>(got) > limit) {
      errno = EFBIG;
      return 0;
    }
    out.append(chunk, static_cast<size_t>(got));
  }
  return fio_close(file);
}

int fio_resolve_target(const char* path, fio_target& out) {
  safe_place place;
  const auto r = run(fio_op::stat, false, fio_allow_retry,
                     [&] { return safe_locate(path, place, last_error); });
  if (r != outcome::done) return 0;
  out = fio_target{};
  out.path = place.path;
  out.exists = place.exists;
  out.regular = place.exists && S_ISREG(place.st.st_mode);
  out.directory = place.exists && S_ISDIR(place.st.st_mode);
  return 1;
}

int fio_check_output(const char* path, std::string& error) {
  safe_place place;
  if (!safe_locate(path, place, error) || !safe_may_write(place, error)) return 0;
  return 1;
}

namespace {

// Writes all of `data` at the start of the open file and cuts it there; 1 or 0, errno set.
int put_at_start(fio_file& file, std::string_view data) {
  if (::lseek(file.fd, 0, SEEK_SET) != 0) return 0;
  if (!fio_write(file, data.data(), data.size())) return 0;
  if (::ftruncate(file.fd, static_cast<off_t>(data.size())) != 0) return 0;
  return fio_flush(file);
}

// The careful way for a file that cannot be replaced by renaming (its directory is closed to
// the user, it has other links, or its owner could not be kept): the new content goes into the
// file itself, and the old content, read first, is put back when writing fails.
fio_replace_result replace_in_place(const safe_place& place, std::string_view data) {
  auto file = std::make_unique<fio_file>();
  file->path = place.path;
  file->writing = true;
  const auto opened = run(fio_op::open, true, fio_allow_retry, [&] {
    file->fd = safe_open_at(place, O_RDWR, last_error);
    return file->fd >= 0;
  });
  if (opened != outcome::done) return fio_replace_result::cannot_create;
  struct stat st;
  if (::fstat(file->fd, &st) != 0) return fio_replace_result::cannot_create;
  std::string old;
  char chunk[8192];
  for (;;) {
    const long got = fio_read(*file, chunk, sizeof chunk);
    if (got < 0) return fio_replace_result::cannot_create;  // nothing written yet
    if (got == 0) break;
    old.append(chunk, static_cast<size_t>(got));
  }
  // Room for the new content is claimed first where the file system can, so a full disk
  // stops the save before the old content is touched.
  if (data.size() > old.size() &&
      ::fallocate(file->fd, 0, 0, static_cast<off_t>(data.size())) != 0 &&
      (errno == ENOSPC || errno == EDQUOT))
    return fio_replace_result::write_failed;
  if (put_at_start(*file, data)) {
    // A write by an ordinary user clears the set-user-ID and set-group-ID bits: put them back.
    ::fchmod(file->fd, st.st_mode & 07777);
    fio_handle done = std::move(file);
    return fio_close(done) ? fio_replace_result::ok : fio_replace_result::write_failed;
  }
  const int error = errno;
  const bool restored = put_at_start(*file, old);
  fio_handle done = std::move(file);
  fio_close(done);
  errno = error;
  return restored ? fio_replace_result::write_failed : fio_replace_result::damaged;
}

enum class rename_result { ok, cannot_create, write_failed, not_this_way };

// The new content into a temporary file beside the target, renamed over it once complete. An
// existing target's owner, group and permission bits go to the new file; when they cannot,
// nothing is left behind and the caller writes in place instead.
rename_result replace_by_rename(const safe_place& place, std::string_view data) {
  const struct stat* old = place.exists ? &place.st : nullptr;
  auto file = std::make_unique<fio_file>();
  file->writing = true;
  std::string temp;
  const auto opened = run(fio_op::open, true, fio_allow_retry, [&] {
    file->fd = safe_create_temp(place.dir.fd, place.name,
                                old ? (old->st_mode & 07777) : creation_mode(), temp, last_error);
    return file->fd >= 0;
  });
  if (opened != outcome::done) return rename_result::cannot_create;
  file->path = safe_directory_of(place.path) + "/" + temp;
  auto remove_temp = [&] {
    const int error = errno;
    ::unlinkat(place.dir.fd, temp.c_str(), 0);
    errno = error;
  };
  if (old) {
    struct stat now;
    const bool owned = ::fstat(file->fd, &now) == 0 && now.st_uid == old->st_uid &&
                       now.st_gid == old->st_gid;
    // After the change of owner, which clears the set-user and set-group bits.
    if ((!owned && ::fchown(file->fd, old->st_uid, old->st_gid) != 0) ||
        ::fchmod(file->fd, old->st_mode & 07777) != 0) {
      file.reset();
      remove_temp();
      return rename_result::not_this_way;
    }
  }
  bool ok = fio_write(*file, data.data(), data.size()) && fio_flush(*file);
  // The write has cleared the set-user-ID and set-group-ID bits the file was given.
  if (ok && old) ok = ::fchmod(file->fd, old->st_mode & 07777) == 0;
  fio_handle done = std::move(file);
  ok = fio_close(done) && ok;
  // The name is replaced, whatever it has become meanwhile: nothing there is followed.
  if (ok)
    ok = run(fio_op::rename, true, fio_allow_retry, [&] {
           return safe_rename_at(place.dir.fd, temp, place.name) == 0;
         }) == outcome::done;
  if (!ok) {
    remove_temp();
    return rename_result::write_failed;
  }
  // Make the rename itself durable; the file is complete either way.
  unique_fd dir(::openat(place.dir.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir) ::fsync(dir.fd);
  return rename_result::ok;
}

}  // namespace

fio_replace_result fio_replace_file(const char* path, std::string_view data) {
  // Through a symbolic link the file it points at is written, not the link, even when that
  // file does not exist yet; only links the safe rules follow.
  last_error.clear();
  safe_place place;
  const auto located = run(fio_op::stat, false, fio_allow_retry,
                           [&] { return safe_locate(path, place, last_error); });
  if (located != outcome::done) return fio_replace_result::cannot_create;
  if (!safe_may_write(place, last_error)) return fio_replace_result::cannot_create;
  // Renaming would cut the other links off the new content, and needs the directory.
  const bool by_rename = !place.exists || (place.st.st_nlink == 1 &&
                                           ::faccessat(place.dir.fd, ".", W_OK | X_OK, 0) == 0);
  if (by_rename) {
    switch (replace_by_rename(place, data)) {
      case rename_result::ok:
        return fio_replace_result::ok;
      case rename_result::cannot_create:
        return fio_replace_result::cannot_create;
      case rename_result::write_failed:
        return fio_replace_result::write_failed;
      case rename_result::not_this_way:
        break;
    }
  }
  return replace_in_place(place, data);
}

int fio_rename(const char* from, const char* to) {
  return run(fio_op::rename, true, fio_allow_retry,
             [&] { return ::rename(from, to) == 0; }) == outcome::done
             ? 1
             : 0;
}

int fio_link_new(const char* from, const char* to) {
  return run(fio_op::rename, true, fio_allow_retry, [&] {
           if (::link(from, to) == 0) return true;
           // A file system without hard links may still rename without replacing.
           if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return false;
           return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0;
         }) == outcome::done
             ? 1
             : 0;
}

int fio_remove(const char* path) {
  return run(fio_op::remove, true, fio_allow_retry,
             [&] { return ::unlink(path) == 0; }) == outcome::done
             ? 1
             : 0;
}

int fio_stat(const char* path, fio_stat_info& info) {
  struct stat st;
  const auto r = run(fio_op::stat, false, fio_allow_retry, [&] { return ::stat(path, &st) == 0; });
  if (r != outcome::done) return 0;
  info.is_directory = S_ISDIR(st.st_mode);
  info.is_special = !S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode);
  info.size = static_cast<uint64_t>(st.st_size);
  info.mtime = static_cast<int64_t>(st.st_mtime);
  info.mode = st.st_mode & 07777;
  return 1;
}

int fio_exists(const char* path) {
  struct stat st;
  const auto r = run(fio_op::stat, false, fio_allow_retry, [&] { return ::lstat(path, &st) == 0; });
  return r == outcome::done ? 1 : 0;
}

int fio_writable(const char* path) {
  fio_target target;
  if (!fio_resolve_target(path, target)) return 0;
  const auto r = run(fio_op::stat, true, fio_allow_retry, [&] {
    if (target.exists) return ::access(target.path.c_str(), W_OK) == 0;
    return ::access(directory_of(target.path).c_str(), W_OK | X_OK) == 0;
  });
  return r == outcome::done ? 1 : 0;
}

bool fio_is_terminal(std::FILE* stream) { return stream && ::isatty(::fileno(stream)) == 1; }

int fio_is_directory(const char* path) {
  fio_stat_info info;
  return fio_stat(path, info) && info.is_directory ? 1 : 0;
}

int fio_list_directory(const char* path, std::vector<fio_entry>& entries) {
  entries.clear();
  DIR* dir = nullptr;
  const auto r = run(fio_op::list, false, fio_allow_retry, [&] {
    dir = ::opendir(path);
    return dir != nullptr;
  });
  if (r != outcome::done) return 0;
  const int dfd = ::dirfd(dir);
  for (;;) {
    errno = 0;
    const dirent* e = ::readdir(dir);
    if (!e) break;
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    fio_entry entry;
    entry.name = e->d_name;
    struct stat st;
    // A dangling symbolic link is listed as what it is rather than dropped.
    if (::fstatat(dfd, e->d_name, &st, 0) == 0 ||
        ::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      entry.is_directory = S_ISDIR(st.st_mode);
      entry.is_special = !S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode);
      entry.mode = st.st_mode & 07777;
      entry.size = static_cast<uint64_t>(st.st_size);
      entry.mtime = static_cast<int64_t>(st.st_mtime);
    }
    entries.push_back(std::move(entry));
  }
  const int error = errno;
  ::closedir(dir);
  if (error != 0) {
    errno = error;
    return 0;
  }
  return 1;
}

int fio_free_space(const char* path, uint64_t& bytes) {
  struct statvfs fs;
  const auto r =
      run(fio_op::free_space, false, fio_allow_retry, [&] { return ::statvfs(path, &fs) == 0; });
  if (r != outcome::done) return 0;
  bytes = static_cast<uint64_t>(fs.f_bavail) * static_cast<uint64_t>(fs.f_frsize);
  return 1;
}

std::string fio_current_directory() {
  std::string dir(256, '\0');
  for (;;) {
    if (::getcwd(dir.data(), dir.size())) {
      dir.resize(std::strlen(dir.c_str()));
      return dir;
    }
    if (errno != ERANGE) return "";
    dir.resize(dir.size() * 2);
  }
}

std::string fio_home_directory() {
  // A relative $HOME names no place of its own: the password database's is used instead.
  if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir)
    return pw->pw_dir;
  return "";
}

// ---- DOS text mode -------------------------------------------------------------------------

int dos_text_reader::next_byte() {
  if (!file_) {
    if (position_ >= memory_.size()) return -1;
    return static_cast<unsigned char>(memory_[position_++]);
  }
  if (position_ >= buffer_.size()) {
    buffer_.resize(4096);
    const long got = fio_read(*file_, buffer_.data(), buffer_.size());
    if (got <= 0) {
      failed_ = got < 0;
      buffer_.clear();
      return -1;
    }
    buffer_.resize(static_cast<size_t>(got));
    position_ = 0;
  }
  return static_cast<unsigned char>(buffer_[position_++]);
}

bool dos_text_reader::gets(std::string& line, size_t size) {
  line.clear();
  if (size < 2) return false;
  while (!ended_ && line.size() < size - 1) {
    const int c = next_byte();
    if (c < 0 || c == 0x1A) {
      ended_ = true;
      break;
    }
    if (c == '\r') continue;
    line.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  return !line.empty() && !failed_;
}
