// The adapter's claim between real processes: each program is this test executable started
// again under umockdev's preload, claiming an emulated /dev/i2c-7 with the machine's own open and
// flock, and holding it until told to let go (or killed). The lock is the kernel's, on the node
// umockdev gives every process that opens the device, so what one program holds the others see.
//
// umockdev's node is a pseudo-terminal behind the device's name: fstat of the opened node says
// so, where the kernel would say the i2c-dev device, and stat of a link to the node says nothing
// of the node. The programs' kernel answers those two as the kernel would, from the node's own
// entry, and answers I2C_FUNCS (plain I2C); the opening, the lock and the closing are the
// machine's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <umockdev.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "platform/i2c.h"
#include "umockdev_preload.h"

namespace {

// ---- the program, as a child ---------------------------------------------------------------
struct umockdev_kernel : i2c_kernel {
  std::map<int, std::string> opened;  // descriptor -> the path it was opened by

  // A link to the node is followed by its text to the node, whose entry umockdev gives.
  int stat(const char* path, struct stat* st) override {
    std::string p = path;
    for (int depth = 0; depth < 8; ++depth) {
      const int r = ::stat(p.c_str(), st);
      if (r != 0 || major(st->st_rdev) == i2c_dev_major) return r;
      char target[4096];
      const ssize_t n = readlink(p.c_str(), target, sizeof target - 1);
      if (n <= 0) return r;
      target[n] = 0;
      p = target[0] == '/' ? std::string(target)
                           : std::filesystem::path(p).parent_path().string() + "/" + target;
    }
    return ::stat(p.c_str(), st);
  }
  int open(const char* path, int flags) override {
    const int fd = ::open(path, flags);
    if (fd >= 0) opened[fd] = path;
    return fd;
  }
  int fstat(int fd, struct stat* st) override {
    auto it = opened.find(fd);
    return it == opened.end() ? ::fstat(fd, st) : stat(it->second.c_str(), st);
  }
  int ioctl(int fd, unsigned long request, void* arg) override {
    if (request == I2C_FUNCS && opened.count(fd)) {
      *static_cast<unsigned long*>(arg) = I2C_FUNC_I2C;
      return 0;
    }
    return ::ioctl(fd, request, arg);
  }
  int flock(int fd, int operation) override { return ::flock(fd, operation); }
  int close(int fd) override {
    opened.erase(fd);
    return ::close(fd);
  }
};

constexpr const char* child_variable = "RMP_I2C_CLAIM_CHILD";

constexpr int report_fd = 3;  // where a child says what happened, one line at a time

void say(const std::string& line) {
  const std::string l = line + "\n";
  if (write(report_fd, l.data(), l.size()) != ssize_t(l.size())) _exit(2);
}

// The child claims the device its variable names, says "claimed" or why not, and when claimed
// holds the adapter until its standard input ends, then says "released".
void child_claims(const char* device) {
  umockdev_kernel kernel;
  set_i2c_kernel(&kernel);
  i2c_adapter adapter;
  std::string error;
  if (!i2c_open(device, adapter, error)) return say(error);
  say("claimed");
  char c;
  while (read(0, &c, 1) > 0) {
  }
  i2c_close(adapter);
  say("released");
}

// A child does its part once the program is up (every static of it made), before any test.
struct child_environment : ::testing::Environment {
  void SetUp() override {
    if (const char* device = std::getenv(child_variable)) {
      child_claims(device);
      _exit(0);
    }
  }
};
::testing::Environment* const child = ::testing::AddGlobalTestEnvironment(new child_environment);

// ---- the test's side ------------------------------------------------------------------------
struct program {
  pid_t pid = -1;
  int in = -1, out = -1;  // its standard input and output, from here

  program(const std::string& root, const std::string& device) {
    int to[2], from[2];
    if (pipe(to) != 0 || pipe(from) != 0) return;
    pid = fork();
    if (pid == 0) {
      dup2(to[0], 0);
      dup2(from[1], report_fd);
      const int null = ::open("/dev/null", O_WRONLY);
      dup2(null, 1);
      for (int fd : {to[0], to[1], from[0], from[1], null})
        if (fd != report_fd) ::close(fd);
      setenv("UMOCKDEV_DIR", root.c_str(), 1);
      add_umockdev_preload();
      setenv(child_variable, device.c_str(), 1);
      execl("/proc/self/exe", "i2c_claim_child", static_cast<char*>(nullptr));
      _exit(127);
    }
    ::close(to[0]);
    ::close(from[1]);
    in = to[1];
    out = from[0];
  }
  ~program() {
    let_go();
    if (out >= 0) ::close(out);
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  // Its next line; "[timeout]" when none comes within 20 s, "[ended]" when it ends first.
  std::string line() {
    std::string got;
    for (;;) {
      pollfd p{out, POLLIN, 0};
      if (poll(&p, 1, 20000) <= 0) return "[timeout] " + got;
      char c;
      if (read(out, &c, 1) != 1) return "[ended] " + got;
      if (c == '\n') return got;
      got += c;
    }
  }
  void let_go() {
    if (in >= 0) ::close(in);
    in = -1;
  }
  // Killed where it stands, the adapter still claimed: the kernel ends the lock with it.
  void kill_now() {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
};

struct i2c_claim_processes : ::testing::Test {
  UMockdevTestbed* testbed = nullptr;
  std::string root;

  void SetUp() override {
    testbed = umockdev_testbed_new();
    GError* error = nullptr;
    ASSERT_TRUE(umockdev_testbed_add_from_string(
        testbed,
        "P: /devices/platform/i2c-gpio.1/i2c-7/i2c-dev/i2c-7\n"
        "N: i2c-7\n"
        "E: DEVNAME=/dev/i2c-7\n"
        "E: SUBSYSTEM=i2c-dev\n"
        "A: dev=89:7\n"
        "A: name=radio adapter\n",
        &error))
        << (error ? error->message : "");
    gchar* r = umockdev_testbed_get_root_dir(testbed);
    root = r;
    g_free(r);
    // A udev rule's link to the node, as /dev/i2c-radio.
    std::filesystem::create_symlink("i2c-7", root + "/dev/i2c-radio");
  }
  void TearDown() override { g_object_unref(testbed); }
};

TEST_F(i2c_claim_processes, a_second_program_is_refused_by_any_name_of_the_adapter) {
  struct {
    const char* first;
    const char* second;
  } cases[] = {
      {"/dev/i2c-7", "/dev/i2c-7"},
      {"7", "/dev/i2c-radio"},
      {"/dev/i2c-radio", "/dev/i2c-7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " then " + c.second);
    program first(root, c.first);
    ASSERT_EQ(first.line(), "claimed");
    {
      program second(root, c.second);
      EXPECT_EQ(second.line(), "I2C-7 In Use by Another Program");
    }
    first.let_go();
    EXPECT_EQ(first.line(), "released");
    program after(root, c.second);
    EXPECT_EQ(after.line(), "claimed");
  }
}

TEST_F(i2c_claim_processes, a_program_killed_holding_the_adapter_leaves_it_free) {
  program first(root, "/dev/i2c-7");
  ASSERT_EQ(first.line(), "claimed");
  first.kill_now();
  program next(root, "/dev/i2c-radio");
  EXPECT_EQ(next.line(), "claimed");
}

}  // namespace
