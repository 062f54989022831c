#include "platform/filelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// ---- reaching the file -------------------------------------------------------------------------

// A descriptor closed when it goes out of scope.
struct fd_holder {
  int fd = -1;
  fd_holder() = default;
  explicit fd_holder(int f) : fd(f) {}
  ~fd_holder() { reset(); }
  fd_holder(const fd_holder&) = delete;
  fd_holder& operator=(const fd_holder&) = delete;
  void reset(int f = -1) {
    if (fd >= 0) ::close(fd);
    fd = f;
  }
  int release() {
    const int f = fd;
    fd = -1;
    return f;
  }
};

// Where a name leads once its permitted links are followed.
struct place {
  fd_holder dir;         // the directory holding the file (O_PATH)
  std::string dir_path;  // its path, to resolve a relative link
  std::string name;      // the file's name in it
  std::string path;      // the file's path, for messages
  bool exists = false;   // something other than a link is there
  struct stat st {};     // what is there (not followed)
  struct stat dir_st {};
  bool shared = false;   // the directory is sticky and writable by everyone, as /tmp is
};

std::string with_errno(const std::string& path) { return path + ": " + std::strerror(errno); }

bool refuse(std::string& error, const std::string& path, const char* why, int code) {
  error = path + ": " + why;
  errno = code;
  return false;
}

void split(const std::string& path, std::string& dir, std::string& name) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    dir = ".";
    name = path;
  } else {
    dir = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
  }
}

// The kernel's protected_symlinks rule: in a sticky directory everyone may write, a link is
// followed only when it is the caller's or the directory owner's. Anyone could have planted it.
bool link_followed(const struct stat& link, const struct stat& dir) {
  const bool shared = (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH);
  return !shared || link.st_uid == ::geteuid() || link.st_uid == dir.st_uid;
}

// Follows `path` to the file a write would reach. false with the reason: a link that is not
// followed, a loop, a directory that is not there.
bool locate(const std::string& path, place& out, std::string& error) {
  std::string at = path;
  for (int links = 0;; ++links) {
    if (links > 40) return refuse(error, path, "too many levels of symbolic links", ELOOP);
    split(at, out.dir_path, out.name);
    out.path = at;
    if (out.name.empty() || out.name == "." || out.name == "..")
      return refuse(error, at, "is a directory", EISDIR);
    out.dir.reset(::open(out.dir_path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (out.dir.fd < 0 || ::fstat(out.dir.fd, &out.dir_st) != 0) {
      error = with_errno(at);
      return false;
    }
    out.shared = (out.dir_st.st_mode & S_ISVTX) && (out.dir_st.st_mode & S_IWOTH);
    if (::fstatat(out.dir.fd, out.name.c_str(), &out.st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) {
        error = with_errno(at);
        return false;
      }
      out.exists = false;
      return true;
    }
    if (!S_ISLNK(out.st.st_mode)) {
      out.exists = true;
      return true;
    }
    if (!link_followed(out.st, out.dir_st))
      return refuse(error, at,
                    "symbolic link not followed (another user's link in a directory everyone "
                    "may write)",
                    EACCES);
    char target[4096];
    const ssize_t n = ::readlinkat(out.dir.fd, out.name.c_str(), target, sizeof target - 1);
    if (n < 0) {
      error = with_errno(at);
      return false;
    }
    target[n] = '\0';
    at = target[0] == '/' ? std::string(target) : out.dir_path + "/" + target;
  }
}

// What may not be written in a shared directory, where anyone may have put the file: one that is
// neither the caller's nor the directory owner's, or one with another name elsewhere.
bool writable_there(const place& p, std::string& error) {
  if (!S_ISREG(p.st.st_mode))
    return refuse(error, p.path, S_ISDIR(p.st.st_mode) ? "is a directory" : "not a regular file",
                  S_ISDIR(p.st.st_mode) ? EISDIR : EINVAL);
  if (!p.shared) return true;
  if (p.st.st_uid != ::geteuid() && p.st.st_uid != p.dir_st.st_uid)
    return refuse(error, p.path,
                  "not written (another user's file in a directory everyone may write)", EACCES);
  if (p.st.st_nlink > 1)
    return refuse(error, p.path,
                  "not written (a file with other hard links in a directory everyone may write)",
                  EACCES);
  return true;
}

// Opens the regular file `p` looked at, never waiting on what is there: the descriptor must be
// that same file, else it was swapped meanwhile (EAGAIN).
int open_located(const place& p, int flags, std::string& error) {
  if (!writable_there(p, error)) return -1;
  fd_holder fd(::openat(p.dir.fd, p.name.c_str(),
                        flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.fd < 0) {
    if (errno == ELOOP) errno = EAGAIN;  // a link put there since the look
    if (errno != ENOENT) error = with_errno(p.path);
    return -1;
  }
  struct stat now;
  if (::fstat(fd.fd, &now) != 0) {
    error = with_errno(p.path);
    return -1;
  }
  if (now.st_dev != p.st.st_dev || now.st_ino != p.st.st_ino) {
    errno = EAGAIN;
    return -1;
  }
  return fd.release();
}

// The existing file at `path`, opened with `flags`; -1 with errno ENOENT when there is none, and
// with the reason otherwise. A file swapped while it was opened is looked at again.
int open_existing(const std::string& path, int flags, std::string& error) {
  for (int tries = 0; tries < 8; ++tries) {
    place p;
    if (!locate(path, p, error)) return -1;
    if (!p.exists) {
      errno = ENOENT;
      return -1;
    }
    const int fd = open_located(p, flags, error);
    if (fd >= 0 || errno != EAGAIN) return fd;
  }
  refuse(error, path, "keeps changing while being opened", EAGAIN);
  return -1;
}

// ---- reading and writing -----------------------------------------------------------------------

bool read_all(int fd, const std::string& path, std::string& bytes, size_t limit,
              std::string& error) {
  bytes.clear();
  char chunk[4096];
  for (uint64_t at = 0;;) {
    const ssize_t n = ::pread(fd, chunk, sizeof chunk, off_t(at));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = with_errno(path);
      return false;
    }
    if (n == 0) return true;
    bytes.append(chunk, size_t(n));
    at += uint64_t(n);
    if (bytes.size() > limit) return refuse(error, path, std::strerror(EFBIG), EFBIG);
  }
}

bool write_all(int fd, uint64_t offset, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, data, size, off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    data += n;
    size -= size_t(n);
    offset += uint64_t(n);
  }
  return true;
}

// Locks without waiting; false with errno EWOULDBLOCK when another holds it.
bool lock(int fd) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    if (errno != EINTR) return false;
  return true;
}

// A name no one is likely to have taken: ".NAME." and twelve random hex digits.
std::string temporary_name(const std::string& name) {
  uint64_t r = 0;
  if (::getrandom(&r, sizeof r, GRND_NONBLOCK) != ssize_t(sizeof r))
    r = uint64_t(::getpid()) << 32 ^ uint64_t(std::clock()) ^ uint64_t(std::time(nullptr));
  char tail[16];
  std::snprintf(tail, sizeof tail, ".%012llx", static_cast<unsigned long long>(r & 0xFFFFFFFFFFFFull));
  // Within the file system's limit on a name, however long the file's is.
  return "." + name.substr(0, 200) + tail;
}

}  // namespace

void file_claim::release() {
  if (fd < 0) return;
  ::close(fd);  // the lock goes with the last descriptor of the open file
  fd = -1;
}

claim_result claim_file(const std::string& path, file_claim& claim, std::string& error) {
  claim.release();
  fd_holder fd(open_existing(path, O_RDWR, error));
  if (fd.fd < 0) return errno == ENOENT ? claim_result::missing : claim_result::failed;
  if (!lock(fd.fd)) {
    if (errno == EWOULDBLOCK) return claim_result::in_use;
    error = with_errno(path);
    return claim_result::failed;
  }
  claim.fd = fd.release();
  claim.path = path;
  return claim_result::claimed;
}

claim_result claim_new_file(const std::string& path, std::string_view bytes, file_claim& claim,
                            std::string& error) {
  claim.release();
  place p;
  if (!locate(path, p, error)) return claim_result::failed;
  if (p.exists) return claim_result::missing;
  std::string temp;
  fd_holder fd;
  for (int tries = 0; fd.fd < 0; ++tries) {
    temp = temporary_name(p.name);
    fd.reset(::openat(p.dir.fd, temp.c_str(),
                      O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666));
    if (fd.fd < 0 && (errno != EEXIST || tries == 100)) {
      error = with_errno(p.path);
      return claim_result::failed;
    }
  }
  // Locked before it has the name, so that no other program claims it before its maker.
  bool ok = write_all(fd.fd, 0, bytes.data(), bytes.size()) && ::fsync(fd.fd) == 0 && lock(fd.fd);
  bool linked = false;
  if (ok) {
    linked = ::linkat(p.dir.fd, temp.c_str(), p.dir.fd, p.name.c_str(), 0) == 0;
    // A file system without hard links may still rename without replacing.
    if (!linked && (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS)) {
      ok = ::renameat2(p.dir.fd, temp.c_str(), p.dir.fd, p.name.c_str(), RENAME_NOREPLACE) == 0;
      if (ok) temp.clear();
    } else {
      ok = linked;
    }
  }
  const int why = errno;
  if (!temp.empty()) ::unlinkat(p.dir.fd, temp.c_str(), 0);
  if (!ok) {
    if (why == EEXIST) return claim_result::missing;
    errno = why;
    error = with_errno(p.path);
    return claim_result::failed;
  }
  // The new name is lasting too, not only the bytes under it.
  fd_holder dir(::openat(p.dir.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd >= 0) ::fsync(dir.fd);
  claim.fd = fd.release();
  claim.path = path;
  return claim_result::claimed;
}

bool read_unclaimed(const std::string& path, std::string& bytes, size_t limit,
                    std::string& error) {
  fd_holder fd(open_existing(path, O_RDONLY, error));
  return fd.fd >= 0 && read_all(fd.fd, path, bytes, limit, error);
}

bool claimed_read(const file_claim& claim, std::string& bytes, size_t limit, std::string& error) {
  return read_all(claim.fd, claim.path, bytes, limit, error);
}

bool claimed_write(const file_claim& claim, uint64_t offset, const void* data, size_t size) {
  return write_all(claim.fd, offset, static_cast<const char*>(data), size);
}

bool claimed_sync(const file_claim& claim) { return ::fsync(claim.fd) == 0; }
