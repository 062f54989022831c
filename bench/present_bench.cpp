// Bytes the terminal backend sends: the first paint of a busy screen, a present after one cell
// changed, a dialog opening, and a scrolled list, each on a pty as a real terminal would get
// them. Run on several terminal types; prints one line per case.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/terminal.h"
#include "platform/video.h"

namespace {

// A screen as busy as the program's: shaded background, framed boxes, list rows in two colours.
void busy_screen() {
  for (int i = 0; i < screen_rows * screen_cols; ++i) video_buffer[i] = {0xB0, 0x17};
  for (int r = 2; r < 22; ++r)
    for (int c = 4; c < 76; ++c) {
      uint8_t ch = (r == 2 || r == 21) ? 0xCD : (c == 4 || c == 75) ? 0xBA : uint8_t('0' + (r * c) % 43);
      video_buffer[r * screen_cols + c] = {ch, uint8_t(r == 10 ? 0x1F : 0x30)};
    }
  for (int c = 0; c < screen_cols; ++c) video_buffer[24 * screen_cols + c] = {uint8_t(' ' + c % 90), 0x70};
  video_cursor = {10, 5, 0x2000};
}

struct figures {
  uint64_t full, one_cell, dialog, scroll;
  double full_us, one_us;
};

uint64_t present_counted(double* us = nullptr) {
  uint64_t before = terminal_bytes_written();
  auto t0 = std::chrono::steady_clock::now();
  platform_present();
  auto t1 = std::chrono::steady_clock::now();
  if (us) *us = std::chrono::duration<double, std::micro>(t1 - t0).count();
  return terminal_bytes_written() - before;
}

void child_run(int report) {
  std::string error;
  if (!terminal_open(error)) {
    std::fprintf(stderr, "present_bench: %s\n", error.c_str());
    _exit(1);
  }
  set_screen_backend(terminal_screen());
  figures f{};
  busy_screen();
  f.full = present_counted(&f.full_us);
  video_buffer[12 * screen_cols + 40].ch ^= 1;
  f.one_cell = present_counted(&f.one_us);
  // A dialog of 8 x 40 with a frame and a shadow.
  for (int r = 8; r < 16; ++r)
    for (int c = 20; c < 60; ++c) video_buffer[r * screen_cols + c] = {uint8_t(r == 8 ? 0xC4 : ' '), 0x70};
  for (int c = 21; c < 61; ++c) video_buffer[16 * screen_cols + c].attr = 0x08;
  f.dialog = present_counted();
  // The list moved by one row: every list row shows its neighbour's text.
  for (int r = 3; r < 20; ++r)
    for (int c = 5; c < 75; ++c) video_buffer[r * screen_cols + c] = video_buffer[(r + 1) * screen_cols + c];
  f.scroll = present_counted();
  terminal_close();
  ssize_t n = write(report, &f, sizeof f);
  (void)n;
  _exit(0);
}

bool run(const char* term, const char* no_color, figures& f) {
  int rep[2];
  if (pipe(rep) != 0) return false;
  winsize ws{};
  ws.ws_row = screen_rows;
  ws.ws_col = screen_cols;
  int master;
  pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) return false;
  if (pid == 0) {
    close(rep[0]);
    setenv("TERM", term, 1);
    if (no_color)
      setenv("NO_COLOR", no_color, 1);
    else
      unsetenv("NO_COLOR");
    child_run(rep[1]);
  }
  close(rep[1]);
  // Drain the terminal so the child never blocks on a full pty.
  char buf[8192];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 2000) <= 0) break;
    if (read(master, buf, sizeof buf) <= 0) break;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  bool ok = read(rep[0], &f, sizeof f) == ssize_t(sizeof f);
  close(rep[0]);
  close(master);
  return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main() {
  struct terminal_case {
    const char* label;
    const char* term;
    const char* no_color;
  } cases[] = {
      {"xterm-256color", "xterm-256color", nullptr},
      {"tmux-256color", "tmux-256color", nullptr},
      {"xterm (8 colours)", "xterm", nullptr},
      {"linux console", "linux", nullptr},
      {"NO_COLOR=1", "xterm-256color", "1"},
  };
  std::printf("%-20s %10s %10s %10s %10s %12s %12s\n", "terminal", "full", "one cell", "dialog",
              "list row", "full us", "one cell us");
  for (const terminal_case& c : cases) {
    figures f{};
    if (!run(c.term, c.no_color, f)) {
      std::printf("%-20s failed\n", c.label);
      continue;
    }
    std::printf("%-20s %10llu %10llu %10llu %10llu %12.1f %12.1f\n", c.label,
                (unsigned long long)f.full, (unsigned long long)f.one_cell,
                (unsigned long long)f.dialog, (unsigned long long)f.scroll, f.full_us, f.one_us);
  }
  std::printf("(bytes per present; the full paint is the first present after opening)\n");
  return 0;
}
