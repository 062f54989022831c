// The simulated radio behind a kernel I2C adapter: a double of i2c-dev that keeps the kernel's
// rules (an I2C_RDWR of at most 42 messages, each a write or an I2C_M_RD read, one STOP at the
// end, ENXIO when a device address is not acknowledged and EIO for a data byte, I2C_FUNCS) and
// carries each message onto the simulated 24C16 bit by bit, as the kernel's bit-banging adapters
// do. The chip therefore answers exactly as it does behind the writer: it does not acknowledge
// during its write cycle, and the faults armed on it take effect at the same bytes.
//
// It stands for one adapter at `device` (and its bus number), also reached through `links`;
// every other path goes to the machine's kernel unchanged, counted, so a test sees whether
// anything reached it. Each opening is a descriptor of its own, and the exclusive lock is the
// device's, as flock's is: two adapters opened on it here are two programs on one adapter.
#pragma once
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/i2c.h"
#include "sim/bus_master.h"
#include "sim/eeprom24c16.h"

struct sim_i2c_kernel : i2c_kernel {
  eeprom_24c16 chip;
  std::string device = "/dev/i2c-7";
  std::vector<std::string> links;  // other paths to the same device (udev's links, a symlink)
  unsigned bus = 7;
  unsigned long functions = 0;  // what I2C_FUNCS answers; plain I2C and SMBus emulation at start
  unsigned khz = 100;           // the adapter's bus speed: each bit takes its time on the clock
  bool radio_on = true;         // the radio is switched on (and so is its EEPROM)
  bool chip_present = true;     // false: nothing on the bus answers
  bool deny_open = false;       // the user may not open the device: the opening fails with
  int deny_errno = EACCES;      // this
  int flock_errno = 0;          // not 0: every flock fails with it (ENOLCK, say)

  // Faults of the adapter, counted over I2C_RDWR calls from 0: from call N on, every call fails
  // with fail_errno (EBUSY, ETIMEDOUT, EAGAIN ...), or the adapter vanishes (ENODEV for every
  // call, the opening included), or call N never returns until release_hang().
  long fail_at_call = -1;
  int fail_errno = 0;
  long fail_calls = -1;  // how many calls fail from fail_at_call on; -1: every one
  long vanish_at_call = -1;
  long hang_at_call = -1;

  unsigned long calls = 0;          // I2C_RDWR calls so far
  unsigned long opens = 0, closes = 0;
  unsigned long lock_refusals = 0;  // flocks refused because another descriptor holds the lock
  unsigned long foreign_ioctls = 0;  // ioctls that went to the machine's kernel

  sim_i2c_kernel();
  ~sim_i2c_kernel() override;

  // Lets a hung call return (with ETIMEDOUT) and waits until it has.
  void release_hang();

  int stat(const char* path, struct stat* st) override;
  int open(const char* path, int flags) override;
  int fstat(int fd, struct stat* st) override;
  int ioctl(int fd, unsigned long request, void* arg) override;
  int flock(int fd, int operation) override;
  int close(int fd) override;

  // Whether some descriptor holds the device's lock now.
  bool locked() const;

 private:
  static constexpr int first_fd = 4242;  // the adapter's descriptors from here; nothing real has them
  int next_fd = first_fd;
  mutable std::mutex fds_mutex;          // the descriptors are used from the adapters' threads too
  std::set<int> open_fds;
  int lock_holder = -1;                  // the descriptor holding the lock; -1: none
  bool vanished = false;
  bus_master master{chip};  // the adapter's side of the lines
  std::mutex hang_mutex;
  std::condition_variable hang_cv;
  bool hanging = false, hang_released = false, hang_closed = false;

  bool ours(const char* path) const;
  bool ours(int fd) const;
  void fill_stat(struct stat* st) const;
  int rdwr(void* arg);
};
