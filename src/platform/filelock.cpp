#include "platform/filelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/safe_open.h"

namespace {

// ---- reaching the file -------------------------------------------------------------------------

std::string with_errno(const std::string& path) { return path + ": " + std::strerror(errno); }

// The existing file at `path`, opened with `flags`, and refused where a write to it would be
// (the image is to be written, whatever this open is for); -1 with errno ENOENT when there is
// none, and with the reason otherwise. A file swapped while it was opened is looked at again.
int open_existing(const std::string& path, int flags, std::string& error) {
  for (int tries = 0;; ++tries) {
    safe_place p;
    if (!safe_locate(path, p, error)) return -1;
    if (!p.exists) {
      errno = ENOENT;
      return -1;
    }
    if (!safe_may_write(p, error)) return -1;
    const int fd = safe_open_at(p, flags, error);
    if (fd >= 0 || errno != EAGAIN || tries == 8) return fd;
  }
}

// As a file the user makes: the umask decides its mode.
mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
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
    if (bytes.size() > limit) {
      errno = EFBIG;
      error = with_errno(path);
      return false;
    }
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

}  // namespace

void file_claim::release() {
  if (fd < 0) return;
  ::close(fd);  // the lock goes with the last descriptor of the open file
  fd = -1;
}

claim_result claim_file(const std::string& path, file_claim& claim, std::string& error) {
  claim.release();
  unique_fd fd(open_existing(path, O_RDWR, error));
  if (!fd) return errno == ENOENT ? claim_result::missing : claim_result::failed;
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
  safe_place p;
  if (!safe_locate(path, p, error)) return claim_result::failed;
  if (p.exists) return claim_result::missing;
  std::string temp;
  unique_fd fd(safe_create_temp(p.dir.fd, p.name, new_file_mode(), temp, error));
  if (!fd) {
    error = with_errno(p.path);
    return claim_result::failed;
  }
  // Locked before it has the name, so that no other program claims it before its maker.
  const bool ok = write_all(fd.fd, 0, bytes.data(), bytes.size()) && ::fsync(fd.fd) == 0 &&
                  lock(fd.fd) && safe_link_new_at(p.dir.fd, temp, p.name) == 0;
  const int why = errno;
  ::unlinkat(p.dir.fd, temp.c_str(), 0);  // gone already where the name came by a rename
  if (!ok) {
    if (why == EEXIST) return claim_result::missing;
    errno = why;
    error = with_errno(p.path);
    return claim_result::failed;
  }
  // The new name is lasting too, not only the bytes under it.
  unique_fd dir(::openat(p.dir.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir) ::fsync(dir.fd);
  claim.fd = fd.release();
  claim.path = path;
  return claim_result::claimed;
}

bool read_unclaimed(const std::string& path, std::string& bytes, size_t limit,
                    std::string& error) {
  unique_fd fd(open_existing(path, O_RDONLY, error));
  return fd && read_all(fd.fd, path, bytes, limit, error);
}

bool claimed_read(const file_claim& claim, std::string& bytes, size_t limit, std::string& error) {
  return read_all(claim.fd, claim.path, bytes, limit, error);
}

bool claimed_write(const file_claim& claim, uint64_t offset, const void* data, size_t size) {
  return write_all(claim.fd, offset, static_cast<const char*>(data), size);
}

bool claimed_sync(const file_claim& claim) { return ::fsync(claim.fd) == 0; }
