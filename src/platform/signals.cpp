#include "platform/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/terminal.h"

namespace {

// ---- State shared with the handlers ----

std::function<void()> shutdown_hook;  // the program's last words; never touched by a handler

// Where an orderly shutdown stands. A second termination signal while the first is still
// waiting for the program to notice it means the program is stuck: that one ends it at once.
enum : int { none, pending, running };
volatile sig_atomic_t shutdown_state = none;
volatile sig_atomic_t shutdown_signal = 0;  // the signal to die of
volatile sig_atomic_t window_resized = 0;
volatile sig_atomic_t stop_seen = 0;  // catch_stop_signals: a stop was asked for
volatile sig_atomic_t held = 0;       // shutdown_held objects alive: the end waits for them

int wake_pipe[2] = {-1, -1};  // the self-pipe: handlers write, the key wait polls the read end
bool installed = false;
struct sigaction crash_previous[NSIG];  // what a crash signal did before us (a sanitizer's report)

// Room for the crash handler when the crash is a stack overflow.
alignas(16) char crash_stack[64 * 1024];

void wake() {
  if (wake_pipe[1] < 0) return;
  int saved = errno;
  char b = 1;
  ssize_t r = write(wake_pipe[1], &b, 1);  // a full pipe already wakes the reader
  (void)r;
  errno = saved;
}

// Restores the terminal and dies of sig with its default action.
[[noreturn]] void die_of(int sig) {
  terminal_close();
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  _exit(128 + sig);  // only if the default action did not end the process
}

// ---- Handlers ----

void on_termination(int sig) {
  if (shutdown_state == none) {
    shutdown_signal = sig;
    shutdown_state = pending;
    wake();
  } else if (shutdown_state == pending && !held) {
    die_of(sig);
  }
  // running: the hook is at work; let it finish.
}

// The crash goes on to whatever handled it before (the default action, or a sanitizer that
// prints where it happened), now with the terminal restored.
void on_crash(int sig) {
  terminal_close();
  sigaction(sig, &crash_previous[sig], nullptr);
  raise(sig);
  die_of(sig);  // the previous handler returned
}

void on_stop(int) { stop_seen = 1; }

void on_window_change(int) {
  window_resized = 1;
  wake();
}

void handle(int sig, void (*fn)(int), int flags, struct sigaction* previous = nullptr) {
  struct sigaction sa {};
  sa.sa_handler = fn;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(sig, &sa, previous);
}

[[noreturn]] void finish_shutdown(int sig) {
  if (shutdown_hook) {
    try {
      shutdown_hook();
    } catch (...) {
      // The program is ending either way; the terminal must still be restored.
    }
  }
  die_of(sig);
}

}  // namespace

void set_shutdown_hook(std::function<void()> hook) { shutdown_hook = std::move(hook); }

void install_signal_handlers() {
  if (installed) return;
  installed = true;
  if (pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) wake_pipe[0] = wake_pipe[1] = -1;

  stack_t ss{};
  ss.ss_sp = crash_stack;
  ss.ss_size = sizeof crash_stack;
  sigaltstack(&ss, nullptr);

  // SA_NODEFER lets a repeated signal reach the handler, which then ends the program. The key
  // wait is woken through the pipe, so other calls may as well be restarted: a file being saved
  // when the signal comes is still saved.
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) handle(sig, on_termination, SA_NODEFER | SA_RESTART);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT})
    handle(sig, on_crash, SA_ONSTACK | SA_NODEFER, &crash_previous[sig]);
  handle(SIGWINCH, on_window_change, SA_RESTART);
}

int signal_wake_fd() { return wake_pipe[0]; }

void drain_signal_wake_fd() {
  char buf[64];
  if (wake_pipe[0] < 0) return;
  while (read(wake_pipe[0], buf, sizeof buf) > 0) {
  }
}

bool take_window_resized() {
  if (!window_resized) return false;
  window_resized = 0;
  return true;
}

void run_pending_shutdown() {
  if (shutdown_state != pending || held) return;
  shutdown_state = running;
  finish_shutdown(shutdown_signal);
}

void shutdown_now(int sig) {
  if (shutdown_state == running) die_of(sig);  // lost input while the hook runs: no second hook
  shutdown_state = running;
  finish_shutdown(sig);
}

void terminal_hung_up() {
  if (!held) shutdown_now(SIGHUP);
  // Blocked while the state changes, so that a signal arriving now does not find it half-set.
  sigset_t set, old;
  sigemptyset(&set);
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) sigaddset(&set, sig);
  sigprocmask(SIG_BLOCK, &set, &old);
  if (shutdown_state == none) {
    shutdown_signal = SIGHUP;
    shutdown_state = pending;
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

shutdown_held::shutdown_held() { held = held + 1; }

shutdown_held::~shutdown_held() {
  held = held - 1;
  if (!held) run_pending_shutdown();
}

bool shutdown_waiting() { return shutdown_state == pending; }

bool shutdown_is_held() { return held != 0; }

void catch_stop_signals() {
  stop_seen = 0;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) handle(sig, on_stop, 0);
  signal(SIGPIPE, SIG_IGN);
}

bool stop_signal_seen() { return stop_seen != 0; }

bool termination_pending() { return shutdown_waiting() || stop_signal_seen(); }
