// Opening and creating files so that names planted by another user lead nowhere: links are read
// from the descriptor of the link itself, files are checked on the opened descriptor.
#include "platform/safe_open.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/safe_open_hook.h"

unique_fd::~unique_fd() {
  if (fd >= 0) ::close(fd);
}

unique_fd& unique_fd::operator=(unique_fd&& o) noexcept {
  if (this != &o) {
    if (fd >= 0) ::close(fd);
    fd = o.release();
  }
  return *this;
}

// Why a file is refused; the path goes before it ("PATH: why").
namespace safe_open_messages {
constexpr const char* others_file = "belongs to another user in a shared directory: not written";
constexpr const char* other_links = "has other links in a shared directory: not written";
constexpr const char* a_directory = "Is a directory";
constexpr const char* not_regular = "not a regular file";
constexpr const char* others_link =
    "symbolic link of another user in a shared directory: not followed";
constexpr const char* empty_link = "empty symbolic link";
constexpr const char* became_link = "became a symbolic link while being opened";
constexpr const char* replaced = "replaced by another file while being opened";
constexpr const char* exists = "already exists: not replaced";
constexpr const char* no_temporary_name = "no free temporary name";
}  // namespace safe_open_messages

namespace {

void (*race_hook)(const std::string&) = nullptr;

// -1 with errno `code` and "PATH: why" in `error`.
int refuse(std::string& error, const std::string& path, int code, const std::string& why) {
  error = path + ": " + why;
  errno = code;
  return -1;
}

int refuse_errno(std::string& error, const std::string& path) {
  const int code = errno;
  return refuse(error, path, code, std::strerror(code));
}

// The same for the calls that answer true or false.
bool refused(std::string& error, const std::string& path, int code, const std::string& why) {
  refuse(error, path, code, why);
  return false;
}

bool refused_errno(std::string& error, const std::string& path) {
  refuse_errno(error, path);
  return false;
}

bool is_shared(const struct stat& dir) {
  return (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH);
}

// Why a write to this file in this directory is refused, or null. As the kernel's
// protected_regular: in a shared directory only the caller's or the directory owner's files;
// and no file with other links there, whose other name could be anyone's.
const char* write_refusal(const struct stat& file, const struct stat& dir) {
  if (!is_shared(dir)) return nullptr;
  if (file.st_uid != ::geteuid() && file.st_uid != dir.st_uid)
    return safe_open_messages::others_file;
  if (file.st_nlink > 1) return safe_open_messages::other_links;
  return nullptr;
}

const char* kind_refusal(const struct stat& st, int& code) {
  if (S_ISREG(st.st_mode)) return nullptr;
  code = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  return S_ISDIR(st.st_mode) ? safe_open_messages::a_directory : safe_open_messages::not_regular;
}

bool is_writing(int flags) { return (flags & O_ACCMODE) != O_RDONLY; }

}  // namespace

void safe_open_set_race_hook(void (*hook)(const std::string& path)) { race_hook = hook; }

std::string safe_directory_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  const size_t end = path.find_last_not_of('/', slash);
  return end == std::string::npos ? "/" : path.substr(0, end + 1);
}

std::string safe_base_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool safe_locate(const std::string& path, safe_place& out, std::string& error) {
  out = safe_place{};
  if (path.empty()) return refused(error, path, ENOENT, std::strerror(ENOENT));
  std::string shown = path;
  std::string name = safe_base_of(path);
  unique_fd dir(::open(safe_directory_of(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return refused_errno(error, path);
  // As many links as the kernel follows in one lookup.
  for (int links = 0; links <= 40; ++links) {
    if (name.empty() || name == "." || name == "..")
      return refused(error, shown, EISDIR, std::strerror(EISDIR));
    struct stat dir_st;
    if (::fstat(dir.fd, &dir_st) != 0) return refused_errno(error, shown);
    struct stat st;
    if (::fstatat(dir.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return refused_errno(error, shown);
      out.exists = false;
    } else if (!S_ISLNK(st.st_mode)) {
      out.exists = true;
      out.st = st;
    } else {
      // The link is judged and read through its own descriptor, so a link swapped for another
      // after the look above is never the one followed.
      unique_fd link(::openat(dir.fd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
      if (!link) return refused_errno(error, shown);
      struct stat lst;
      if (::fstat(link.fd, &lst) != 0) return refused_errno(error, shown);
      if (!S_ISLNK(lst.st_mode)) continue;  // replaced since the look: look again
      if (is_shared(dir_st) && lst.st_uid != ::geteuid() && lst.st_uid != dir_st.st_uid)
        return refused(error, shown, EACCES,
                      safe_open_messages::others_link);
      char to[PATH_MAX];
      const ssize_t n = ::readlinkat(link.fd, "", to, sizeof to - 1);
      if (n <= 0) return refused(error, shown, n == 0 ? ENOENT : errno,
                                n == 0 ? safe_open_messages::empty_link : std::strerror(errno));
      const std::string target(to, size_t(n));
      const std::string next_dir = safe_directory_of(target);
      unique_fd next(::openat(target[0] == '/' ? AT_FDCWD : dir.fd, next_dir.c_str(),
                              O_PATH | O_DIRECTORY | O_CLOEXEC));
      shown = target[0] == '/' ? target : safe_directory_of(shown) + "/" + target;
      if (!next) return refused_errno(error, shown);
      dir = std::move(next);
      name = safe_base_of(target);
      continue;
    }
    out.dir = std::move(dir);
    out.name = name;
    out.path = shown;
    out.dir_st = dir_st;
    out.shared = is_shared(dir_st);
    return true;
  }
  return refused(error, path, ELOOP, std::strerror(ELOOP));
}

int safe_open_at(const safe_place& place, int flags, std::string& error) {
  if ((flags & O_CREAT) || !place.dir) return refuse(error, place.path, EINVAL, "bad open");
  if (!place.exists) return refuse(error, place.path, ENOENT, std::strerror(ENOENT));
  int code = 0;
  // A device or FIFO is refused before it is ever opened: opening one can have effects.
  if (const char* why = kind_refusal(place.st, code)) return refuse(error, place.path, code, why);
  if (race_hook) race_hook(place.path);
  const int open_flags =
      (flags & ~(O_TRUNC | O_CREAT | O_EXCL)) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  unique_fd fd(::openat(place.dir.fd, place.name.c_str(), open_flags));
  if (!fd) {
    if (errno == ELOOP)
      return refuse(error, place.path, EAGAIN, safe_open_messages::became_link);
    return refuse_errno(error, place.path);
  }
  // What was opened is what counts, whatever the name shows by now.
  struct stat st;
  if (::fstat(fd.fd, &st) != 0) return refuse_errno(error, place.path);
  if (const char* why = kind_refusal(st, code)) return refuse(error, place.path, code, why);
  if (st.st_dev != place.st.st_dev || st.st_ino != place.st.st_ino)
    return refuse(error, place.path, EAGAIN, safe_open_messages::replaced);
  if (is_writing(flags))
    if (const char* why = write_refusal(st, place.dir_st))
      return refuse(error, place.path, EACCES, why);
  if (::fcntl(fd.fd, F_SETFL, ::fcntl(fd.fd, F_GETFL) & ~O_NONBLOCK) != 0)
    return refuse_errno(error, place.path);
  if ((flags & O_TRUNC) && is_writing(flags) && ::ftruncate(fd.fd, 0) != 0)
    return refuse_errno(error, place.path);
  return fd.release();
}

bool safe_may_write(const safe_place& place, std::string& error) {
  if (!place.exists) return true;
  int code = 0;
  if (const char* why = kind_refusal(place.st, code)) return refused(error, place.path, code, why);
  if (const char* why = write_refusal(place.st, place.dir_st))
    return refused(error, place.path, EACCES, why);
  return true;
}

int safe_open_existing(const std::string& path, int flags, std::string& error) {
  safe_place place;
  if (!safe_locate(path, place, error)) return -1;
  return safe_open_at(place, flags, error);
}

int safe_create_new_at(int dir_fd, const std::string& name, const std::string& shown, int flags,
                       mode_t mode, std::string& error) {
  const int f = (flags & ~O_TRUNC) | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
  unique_fd fd(::openat(dir_fd, name.c_str(), f, mode & 07777));
  if (!fd) {
    if (errno == EEXIST) return refuse(error, shown, EEXIST, safe_open_messages::exists);
    return refuse_errno(error, shown);
  }
  // The umask has had its say in the open; the mode asked is the one the content needs.
  if (::fchmod(fd.fd, mode & 07777) != 0) {
    const int code = errno;
    ::unlinkat(dir_fd, name.c_str(), 0);
    return refuse(error, shown, code, std::strerror(code));
  }
  return fd.release();
}

int safe_create_new(const std::string& path, int flags, mode_t mode, std::string& error) {
  const std::string name = safe_base_of(path);
  if (name.empty() || name == "." || name == "..")
    return refuse(error, path, EISDIR, std::strerror(EISDIR));
  unique_fd dir(::open(safe_directory_of(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return refuse_errno(error, path);
  return safe_create_new_at(dir.fd, name, path, flags, mode, error);
}

int safe_create_temp(int dir_fd, const std::string& stem, mode_t mode, std::string& name,
                     std::string& error) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int tries = 0; tries < 100; ++tries) {
    unsigned char random[8];
    if (::getrandom(random, sizeof random, 0) != ssize_t(sizeof random))
      return refuse_errno(error, stem);
    // Kept within the file system's limit however long the stem is.
    name = "." + stem.substr(0, 200) + ".";
    for (unsigned char r : random) name += letters[r % (sizeof letters - 1)];
    const int fd = safe_create_new_at(dir_fd, name, name, O_RDWR, mode, error);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return refuse(error, stem, EEXIST, safe_open_messages::no_temporary_name);
}

int safe_rename_at(int dir_fd, const std::string& from, const std::string& to) {
  return ::renameat(dir_fd, from.c_str(), dir_fd, to.c_str());
}

int safe_link_new_at(int dir_fd, const std::string& from, const std::string& to) {
  if (::linkat(dir_fd, from.c_str(), dir_fd, to.c_str(), 0) == 0) return 0;
  // A file system without hard links may still rename without replacing.
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return -1;
  return ::renameat2(dir_fd, from.c_str(), dir_fd, to.c_str(), RENAME_NOREPLACE);
}
