#include "platform/filelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

void file_claim::release() {
  if (fd < 0) return;
  ::close(fd);  // the lock goes with the last descriptor of the open file
  fd = -1;
}

claim_result claim_file(const std::string& path, file_claim& claim) {
  claim.release();
  const std::string lock_path = path + ".lock";
  // Non-blocking, so that a FIFO of that name cannot keep the open waiting; anything but a
  // regular file is refused.
  const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                        0666);
  if (fd < 0) return claim_result::failed;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return claim_result::failed;
  }
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const int error = errno;
    ::close(fd);
    errno = error;
    return error == EWOULDBLOCK ? claim_result::in_use : claim_result::failed;
  }
  claim.fd = fd;
  return claim_result::claimed;
}
