// Time from start to the first complete paint of the main screen: the program is started on a
// pty (80 x 25, TERM=xterm-256color) and timed until its output holds the last text of the first
// paint. Also counts the bytes of that first paint. Prints min / median / max over the runs.
//
//   startup_bench [RMP_BINARY] [RUNS]     (default ./rmp, 25 runs)
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
struct run {
  double ms;
  size_t bytes;
};

bool one_run(const char* binary, run& out) {
  int master;
  winsize ws{25, 80, 0, 0};
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) return false;
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    unsetenv("NO_COLOR");
    execl(binary, binary, static_cast<char*>(nullptr));
    _exit(127);
  }
  // The key line is the last text drawn before the first key wait; the STATUS values come after
  // it in drawing order but in the same present, so waiting for both means the paint is complete.
  std::string seen;
  bool done = false;
  while (!done) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) break;
    char buf[4096];
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    seen.append(buf, size_t(n));
    done = seen.find("Menu") != std::string::npos && seen.find("Yes") != std::string::npos;
  }
  auto t1 = std::chrono::steady_clock::now();
  kill(pid, SIGTERM);
  int status;
  waitpid(pid, &status, 0);
  close(master);
  out = {std::chrono::duration<double, std::milli>(t1 - t0).count(), seen.size()};
  return done;
}
}  // namespace

int main(int argc, char** argv) {
  const char* binary = argc > 1 ? argv[1] : "./rmp";
  int runs = argc > 2 ? std::atoi(argv[2]) : 25;
  std::vector<double> ms;
  std::vector<size_t> bytes;
  for (int i = 0; i < runs; ++i) {
    run r;
    if (!one_run(binary, r)) {
      std::fprintf(stderr, "startup_bench: %s did not paint its main screen\n", binary);
      return 1;
    }
    ms.push_back(r.ms);
    bytes.push_back(r.bytes);
  }
  std::sort(ms.begin(), ms.end());
  std::sort(bytes.begin(), bytes.end());
  std::printf("start to first complete paint: min %.2f ms, median %.2f ms, max %.2f ms (%d runs)\n",
              ms.front(), ms[ms.size() / 2], ms.back(), runs);
  std::printf("bytes of the first paint: median %zu\n", bytes[bytes.size() / 2]);
  return 0;
}
