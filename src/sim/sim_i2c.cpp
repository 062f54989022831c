#include "sim/sim_i2c.h"

#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/clock.h"

namespace {
constexpr unsigned max_message_len = 8192;  // i2c-dev refuses longer messages
}

sim_i2c_kernel::sim_i2c_kernel() {
  functions = I2C_FUNC_I2C | I2C_FUNC_SMBUS_EMUL;
  chip.memory.fill(0xFF);
}

sim_i2c_kernel::~sim_i2c_kernel() {
  std::unique_lock<std::mutex> lock(hang_mutex);
  if (!hanging) return;
  lock.unlock();
  release_hang();
}

void sim_i2c_kernel::release_hang() {
  std::unique_lock<std::mutex> lock(hang_mutex);
  hang_released = true;
  hang_cv.notify_all();
  // The adapter's thread gives the call back and then closes the device it was left with.
  hang_cv.wait_for(lock, std::chrono::seconds(10), [&] { return !hanging && hang_closed; });
}

bool sim_i2c_kernel::ours(const char* path) const {
  if (!path) return false;
  if (device == path) return true;
  for (const std::string& l : links)
    if (l == path) return true;
  return false;
}

bool sim_i2c_kernel::ours(int fd) const {
  std::lock_guard<std::mutex> lock(fds_mutex);
  return open_fds.count(fd) != 0;
}

bool sim_i2c_kernel::locked() const {
  std::lock_guard<std::mutex> lock(fds_mutex);
  return lock_holder >= 0;
}

void sim_i2c_kernel::fill_stat(struct stat* st) const {
  std::memset(st, 0, sizeof *st);
  st->st_mode = S_IFCHR | 0660;
  st->st_rdev = makedev(i2c_dev_major, bus);
}

int sim_i2c_kernel::stat(const char* path, struct stat* st) {
  if (!ours(path)) return ::stat(path, st);
  if (vanished) {
    errno = ENOENT;
    return -1;
  }
  fill_stat(st);
  return 0;
}

int sim_i2c_kernel::open(const char* path, int flags) {
  if (!ours(path)) return ::open(path, flags);
  if (vanished) {
    errno = ENODEV;
    return -1;
  }
  if (deny_open) {
    errno = deny_errno;
    return -1;
  }
  ++opens;
  std::lock_guard<std::mutex> lock(fds_mutex);
  open_fds.insert(next_fd);
  return next_fd++;
}

int sim_i2c_kernel::fstat(int fd, struct stat* st) {
  if (!ours(fd)) return ::fstat(fd, st);
  fill_stat(st);
  return 0;
}

int sim_i2c_kernel::flock(int fd, int operation) {
  if (!ours(fd)) return ::flock(fd, operation);
  if (flock_errno) {
    errno = flock_errno;
    return -1;
  }
  std::lock_guard<std::mutex> lock(fds_mutex);
  if (operation & LOCK_UN) {
    if (lock_holder == fd) lock_holder = -1;
    return 0;
  }
  if (lock_holder >= 0 && lock_holder != fd) {
    ++lock_refusals;
    errno = EWOULDBLOCK;
    return -1;
  }
  lock_holder = fd;
  return 0;
}

int sim_i2c_kernel::close(int fd) {
  if (!ours(fd)) return ::close(fd);
  {
    std::lock_guard<std::mutex> lock(fds_mutex);
    open_fds.erase(fd);
    if (lock_holder == fd) lock_holder = -1;  // the lock ends with its descriptor
  }
  std::lock_guard<std::mutex> lock(hang_mutex);
  ++closes;
  if (hang_released) hang_closed = true;
  hang_cv.notify_all();
  return 0;
}

int sim_i2c_kernel::ioctl(int fd, unsigned long request, void* arg) {
  if (!ours(fd)) {
    ++foreign_ioctls;
    return ::ioctl(fd, request, arg);
  }
  switch (request) {
    case I2C_FUNCS:
      if (vanished) break;
      *static_cast<unsigned long*>(arg) = functions;
      return 0;
    case I2C_RDWR:
      return rdwr(arg);
    default:
      errno = ENOTTY;
      return -1;
  }
  errno = ENODEV;
  return -1;
}

int sim_i2c_kernel::rdwr(void* arg) {
  const long index = long(calls++);
  if (vanish_at_call >= 0 && index >= vanish_at_call) vanished = true;
  if (vanished) {
    errno = ENODEV;
    return -1;
  }
  if (index == hang_at_call) {
    std::unique_lock<std::mutex> lock(hang_mutex);
    hanging = true;
    hang_cv.wait(lock, [&] { return hang_released; });
    hanging = false;
    hang_cv.notify_all();
    errno = ETIMEDOUT;
    return -1;
  }
  if (fail_at_call >= 0 && index >= fail_at_call &&
      (fail_calls < 0 || index < fail_at_call + fail_calls)) {
    errno = fail_errno;
    return -1;
  }

  auto* data = static_cast<i2c_rdwr_ioctl_data*>(arg);
  if (!data || !data->msgs) {
    errno = EFAULT;
    return -1;
  }
  if (data->nmsgs == 0 || data->nmsgs > I2C_RDWR_IOCTL_MAX_MSGS) {
    errno = EINVAL;
    return -1;
  }
  for (unsigned i = 0; i < data->nmsgs; ++i) {
    const i2c_msg& m = data->msgs[i];
    if (m.len > max_message_len || (m.len && !m.buf)) {
      errno = EINVAL;
      return -1;
    }
    if ((m.flags & ~I2C_M_RD) != 0 || m.addr > 0x7F) {
      errno = EOPNOTSUPP;  // ten-bit addresses and the protocol mangling flags: not here
      return -1;
    }
  }

  chip.set_power(radio_on && chip_present);
  master.khz = khz;
  int result = int(data->nmsgs);
  for (unsigned i = 0; i < data->nmsgs && result > 0; ++i) {
    const i2c_msg& m = data->msgs[i];
    const bool read = m.flags & I2C_M_RD;
    master.start();  // a repeated start after the first message
    if (!master.write_byte(uint8_t((m.addr << 1) | (read ? 1 : 0)))) {
      errno = ENXIO;
      result = -1;
      break;
    }
    for (unsigned j = 0; j < m.len; ++j) {
      if (read) {
        m.buf[j] = master.read_byte(j + 1 < m.len);
      } else if (!master.write_byte(m.buf[j])) {
        errno = EIO;
        result = -1;
        break;
      }
    }
  }
  master.stop();
  return result;
}
