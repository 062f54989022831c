#include "platform/i2c.h"

#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/clock.h"
#include "platform/device_access.h"
#include "platform/in_use.h"
#include "platform/message.h"

// ---- the machine's kernel ----------------------------------------------------------------------
namespace {
struct system_kernel : i2c_kernel {
  int stat(const char* path, struct stat* st) override { return ::stat(path, st); }
  int open(const char* path, int flags) override { return ::open(path, flags); }
  int fstat(int fd, struct stat* st) override { return ::fstat(fd, st); }
  int ioctl(int fd, unsigned long request, void* arg) override { return ::ioctl(fd, request, arg); }
  int flock(int fd, int operation) override { return ::flock(fd, operation); }
  int close(int fd) override { return ::close(fd); }
};

system_kernel machine_kernel;
i2c_kernel* installed_kernel = nullptr;  // null: the machine's
}  // namespace

void set_i2c_kernel(i2c_kernel* kernel) { installed_kernel = kernel; }
i2c_kernel& get_i2c_kernel() { return installed_kernel ? *installed_kernel : machine_kernel; }

// ---- naming ------------------------------------------------------------------------------------
namespace {
bool all_digits(const std::string& s) {
  return !s.empty() && s.size() <= 6 &&
         std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}
}  // namespace

std::string i2c_device_path(const std::string& device) {
  return all_digits(device) ? "/dev/i2c-" + std::to_string(std::stoi(device)) : device;
}

int i2c_bus_number(const std::string& path) {
  const std::string prefix = "/dev/i2c-";
  if (path.compare(0, prefix.size(), prefix) == 0 && all_digits(path.substr(prefix.size())))
    return std::stoi(path.substr(prefix.size()));
  struct stat st {};
  if (get_i2c_kernel().stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode) &&
      major(st.st_rdev) == i2c_dev_major)
    return int(minor(st.st_rdev));
  return -1;
}

std::string i2c_label(const std::string& path) {
  int n = i2c_bus_number(path);
  return n < 0 ? path : "I2C-" + std::to_string(n);
}

// ---- messages ----------------------------------------------------------------------------------
bool i2c_errno_is_nack(int e) { return e == ENXIO || e == EREMOTEIO || e == EIO; }

bool i2c_errno_is_transient(int e) {
  return e == EBUSY || e == ETIMEDOUT || e == EAGAIN || e == EOPNOTSUPP;
}

std::string i2c_errno_message(const std::string& label, int e) {
  switch (e) {
    case ENXIO:
    case EREMOTEIO:
    case EIO:
      return message_fill(i2c_messages::no_acknowledge, {label});
    case EBUSY:
      return message_fill(i2c_messages::bus_busy, {label});
    case ENODEV:
    case ESHUTDOWN:
      return message_fill(i2c_messages::gone, {label});
    case ETIMEDOUT:
      return message_fill(i2c_messages::timed_out, {label});
    case EAGAIN:
      return message_fill(i2c_messages::arbitration_lost, {label});
    case EOPNOTSUPP:
    case EINVAL:
    case EPROTO:
      return message_fill(i2c_messages::cannot_transfer, {label});
    default:
      return label + ": " + std::strerror(e);
  }
}

// ---- transfers, each bounded in time ------------------------------------------------------
// The kernel's I2C_RDWR normally ends within the adapter's own timeout, but a USB bridge that
// stops answering can hold it much longer. Transfers therefore run on a thread of the adapter's
// own, and one that is not back in time leaves that thread with the device: it closes the device
// once the kernel lets go, and the program carries on without the adapter.
struct i2c_worker {
  i2c_kernel* kernel = nullptr;
  int fd = -1;
  dev_t device = 0;  // the adapter's device number, for telling the claim it keeps apart
  std::mutex mutex;
  std::condition_variable wake;
  bool has_job = false, job_done = false, quitting = false, abandoned = false;
  // The job: the messages and their buffers, kept here so that they outlive a transfer abandoned.
  i2c_msg messages[2]{};
  int message_count = 0;
  uint8_t out[i2c_max_message]{}, in[i2c_max_message]{};
  int result = 0, error_number = 0;

  void run() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      wake.wait(lock, [&] { return has_job || quitting; });
      if (quitting && !has_job) break;
      lock.unlock();
      i2c_rdwr_ioctl_data data{messages, uint32_t(message_count)};
      int r = kernel->ioctl(fd, I2C_RDWR, &data);
      int e = errno;
      lock.lock();
      result = r;
      error_number = e;
      has_job = false;
      job_done = true;
      wake.notify_all();
      if (abandoned) break;
    }
    if (abandoned) close_stuck();
  }
  void close_stuck();
};

namespace {
unsigned transfer_timeout_ms = i2c_transfer_timeout_ms;

// The adapter's worker, kept beside the adapter by its descriptor.
struct worker_slot {
  int fd;
  std::shared_ptr<i2c_worker> worker;
  std::thread thread;
};
// Never destroyed: a program that ends in the middle of a command (SIGTERM) must not have its
// exit stopped by a worker's thread still being joinable.
std::vector<worker_slot>& workers = *new std::vector<worker_slot>;
std::mutex workers_mutex;
// The devices that abandoned workers still hold open, and so still claimed: a new claim of one
// is refused by this program's own lock, not by another program's.
std::vector<dev_t>& stuck = *new std::vector<dev_t>;

bool is_stuck(dev_t device) {
  std::lock_guard<std::mutex> lock(workers_mutex);
  return std::find(stuck.begin(), stuck.end(), device) != stuck.end();
}

std::shared_ptr<i2c_worker> worker_of(int fd) {
  std::lock_guard<std::mutex> lock(workers_mutex);
  for (const worker_slot& s : workers)
    if (s.fd == fd) return s.worker;
  return nullptr;
}

// Takes the worker's thread away from the list, for joining or leaving.
std::thread forget_worker(int fd) {
  std::lock_guard<std::mutex> lock(workers_mutex);
  std::thread t;
  for (worker_slot& s : workers)
    if (s.fd == fd) t = std::move(s.thread);
  std::erase_if(workers, [&](const worker_slot& s) { return s.fd == fd; });
  return t;
}
}  // namespace

// The device closed and no longer counted as stuck in one step: whoever looks sees it either
// still held by this program or free of it.
void i2c_worker::close_stuck() {
  std::lock_guard<std::mutex> lock(workers_mutex);
  kernel->close(fd);
  if (auto it = std::find(stuck.begin(), stuck.end(), device); it != stuck.end()) stuck.erase(it);
}

void set_i2c_transfer_timeout_ms(unsigned ms) {
  transfer_timeout_ms = ms ? ms : i2c_transfer_timeout_ms;
}

bool i2c_open(const std::string& device, i2c_adapter& adapter, std::string& error) {
  i2c_kernel& kernel = get_i2c_kernel();
  const std::string path = i2c_device_path(device);
  adapter = i2c_adapter{};
  adapter.path = path;
  adapter.label = i2c_label(path);

  // Nothing is opened that is not an i2c-dev device: opening a FIFO or a terminal is already
  // something done to it.
  struct stat st {};
  if (kernel.stat(path.c_str(), &st) != 0) {
    int e = errno;
    error = e == ENOENT ? message_fill(i2c_messages::no_such_adapter, {path})
                        : path + ": " + std::strerror(e);
    return false;
  }
  if (!S_ISCHR(st.st_mode)) {
    error = message_fill(i2c_messages::not_an_adapter_kind, {path, file_kind(st.st_mode)});
    return false;
  }
  if (major(st.st_rdev) != i2c_dev_major) {
    error = message_fill(i2c_messages::not_i2c_dev, {path});
    return false;
  }
  int fd = kernel.open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    int e = errno;
    if (e == EACCES || e == EPERM)
      error = permission_denied(path, st, "i2c");
    else if (e == ENXIO || e == ENODEV)
      error = message_fill(i2c_messages::nothing_behind, {path});
    else
      error = path + ": " + std::strerror(e);
    return false;
  }
  // The path may have been replaced between the look and the opening.
  struct stat opened {};
  if (kernel.fstat(fd, &opened) != 0 || !S_ISCHR(opened.st_mode) ||
      major(opened.st_rdev) != i2c_dev_major) {
    kernel.close(fd);
    error = message_fill(i2c_messages::not_i2c_dev, {path});
    return false;
  }
  adapter.label = "I2C-" + std::to_string(minor(opened.st_rdev));

  // The claim comes before anything is asked of the adapter: another program's command is left
  // entirely alone.
  if (kernel.flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int e = errno;
    kernel.close(fd);
    if (e != EWOULDBLOCK)
      error = message_fill(i2c_messages::cannot_claim, {adapter.label, std::strerror(e)});
    else if (is_stuck(opened.st_rdev))
      error = message_fill(i2c_messages::still_held, {adapter.label});
    else
      error = in_use_message(adapter.label);
    return false;
  }

  unsigned long funcs = 0;
  if (kernel.ioctl(fd, I2C_FUNCS, &funcs) != 0) {
    int e = errno;
    kernel.close(fd);
    error = message_fill(i2c_messages::functions_unknown,
                        {adapter.label, path, e == ENOTTY ? i2c_messages::not_an_adapter
                                                          : std::strerror(e)});
    return false;
  }
  if (!(funcs & I2C_FUNC_I2C)) {
    kernel.close(fd);
    error = message_fill(i2c_messages::smbus_only, {adapter.label, path});
    return false;
  }
  adapter.fd = fd;
  auto w = std::make_shared<i2c_worker>();
  w->kernel = &kernel;
  w->fd = fd;
  w->device = opened.st_rdev;
  // The worker takes no signals: SIGINT, SIGTERM and the rest stay with the program's own
  // thread, whose waits they are meant to end. It inherits the mask at its start.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  std::lock_guard<std::mutex> lock(workers_mutex);
  workers.push_back({fd, w, std::thread([w] { w->run(); })});
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return true;
}

void i2c_close(i2c_adapter& adapter) {
  if (adapter.fd >= 0) {
    if (std::shared_ptr<i2c_worker> w = worker_of(adapter.fd)) {
      {
        std::lock_guard<std::mutex> lock(w->mutex);
        w->quitting = true;
      }
      w->wake.notify_all();
      // The worker is idle (every transfer waited for it), so it ends at once.
      std::thread t = forget_worker(adapter.fd);
      if (t.joinable()) t.join();
    }
    get_i2c_kernel().close(adapter.fd);
  }
  adapter.fd = -1;
}

namespace {
// One I2C_RDWR on the adapter's worker. false when it was not back in time (the adapter is then
// lost, and `error` says so); else true with its errno in `e`, 0 when it went through.
bool run_transfer(i2c_adapter& adapter, i2c_worker& w, uint8_t address, const uint8_t* out,
                  size_t out_len, size_t in_len, int& e, std::string& error) {
  std::unique_lock<std::mutex> lock(w.mutex);
  int n = 0;
  if (out_len) {
    std::memcpy(w.out, out, out_len);
    w.messages[n++] = i2c_msg{address, 0, uint16_t(out_len), w.out};
  }
  if (in_len) w.messages[n++] = i2c_msg{address, I2C_M_RD, uint16_t(in_len), w.in};
  w.message_count = n;
  w.has_job = true;
  w.job_done = false;
  w.wake.notify_all();
  if (!w.wake.wait_for(lock, std::chrono::milliseconds(transfer_timeout_ms),
                       [&] { return w.job_done; })) {
    // The worker keeps the device, and so its claim, until the kernel gives the transfer back.
    w.abandoned = true;
    {
      std::lock_guard<std::mutex> held(workers_mutex);
      stuck.push_back(w.device);
    }
    lock.unlock();
    std::thread t = forget_worker(adapter.fd);
    if (t.joinable()) t.detach();
    adapter.fd = -1;
    adapter.lost = true;
    error = message_fill(i2c_messages::took_over,
                        {adapter.label, std::to_string(transfer_timeout_ms / 1000.0).substr(0, 3)});
    return false;
  }
  e = w.result < 0 ? w.error_number : 0;
  return true;
}
}  // namespace

i2c_result i2c_transfer(i2c_adapter& adapter, uint8_t address, const uint8_t* out,
                        size_t out_len, uint8_t* in, size_t in_len, std::string& error) {
  if (adapter.lost) {
    error = message_fill(i2c_messages::no_answer, {adapter.label});
    return i2c_result::failed;
  }
  std::shared_ptr<i2c_worker> w = adapter.fd >= 0 ? worker_of(adapter.fd) : nullptr;
  if (!w) {
    error = message_fill(i2c_messages::not_open, {adapter.label});
    return i2c_result::failed;
  }
  if (out_len > i2c_max_message || in_len > i2c_max_message || (out_len == 0 && in_len == 0) ||
      address < 0x03 || address > 0x77) {
    error = message_fill(i2c_messages::cannot_transfer, {adapter.label});
    return i2c_result::failed;
  }

  for (int attempt = 0;; ++attempt) {
    int e = 0;
    if (!run_transfer(adapter, *w, address, out, out_len, in_len, e, error))
      return i2c_result::failed;  // not back in time: the adapter is lost
    if (e == 0) {
      if (in_len) std::memcpy(in, w->in, in_len);
      return i2c_result::ok;
    }
    if (e == ENODEV || e == ESHUTDOWN) adapter.lost = true;
    if (i2c_errno_is_nack(e)) return i2c_result::nack;
    if (attempt == 0 && i2c_errno_is_transient(e)) {
      delay_ms(i2c_retry_pause_ms);
      continue;
    }
    error = i2c_errno_message(adapter.label, e);
    return i2c_result::failed;
  }
}

// ---- finding adapters ----------------------------------------------------------------------
namespace {
std::string first_line(const std::filesystem::path& file) {
  std::ifstream f(file);
  std::string line;
  if (f) std::getline(f, line);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
    line.pop_back();
  return line;
}
}  // namespace

std::vector<i2c_adapter_info> i2c_list_adapters(const std::string& sysfs) {
  std::vector<i2c_adapter_info> found;
  std::error_code ec;
  const std::filesystem::path dir = std::filesystem::path(sysfs) / "class" / "i2c-dev";
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.compare(0, 4, "i2c-") != 0 || !all_digits(name.substr(4))) continue;
    i2c_adapter_info a;
    a.bus = std::stoi(name.substr(4));
    a.device = "/dev/" + name;
    a.name = first_line(entry.path() / "name");
    if (a.name.empty()) a.name = first_line(entry.path() / "device" / "name");
    found.push_back(a);
  }
  std::sort(found.begin(), found.end(),
            [](const i2c_adapter_info& a, const i2c_adapter_info& b) { return a.bus < b.bus; });
  return found;
}
