// The ways out of the program that do not pass through main's return, and the window-size signal.
//
// SIGTERM, SIGHUP and SIGINT (and lost terminal input, which is a hang-up too) end the program in
// an orderly way: the handler only records the signal and wakes the key wait; the program then
// stops at the next key wait or screen update, where its data is consistent, runs the shutdown
// hook, restores the terminal and dies of the signal. Crash signals (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT, SIGQUIT) restore the terminal straight from the handler and re-raise.
#pragma once
#include <functional>

// What the program does before it ends on SIGTERM, SIGHUP, SIGINT or a hang-up: saving an
// emergency copy, say. Runs once, in normal program context, before the terminal is restored.
void set_shutdown_hook(std::function<void()> hook);

// Installs the handlers. Safe to call more than once; terminal_open calls it.
void install_signal_handlers();

// Readable while a signal waits to be looked at, so the key wait polls it next to the keyboard
// and never sleeps through a signal. -1 before install_signal_handlers.
int signal_wake_fd();
// Empties signal_wake_fd once it has been seen readable.
void drain_signal_wake_fd();

// True once after the terminal window changed its size.
bool take_window_resized();

// Ends the program if a termination signal is pending; otherwise returns at once. Called by the
// key wait and by every screen update.
void run_pending_shutdown();

// Ends the program now as if sig had arrived: hook, terminal restored, the signal's default
// action.
[[noreturn]] void shutdown_now(int sig);
// The terminal's input is gone: a hang-up. Ends the program as shutdown_now(SIGHUP) does, or,
// while the end is held off, makes it wait as a signal would.
void terminal_hung_up();

// A radio command on the screen must not be cut off half-way: the radio would be left powered
// on a half-written memory and the history without the write's end. While one of these lives, a
// termination signal (or a hang-up) only waits: the command sees it through shutdown_waiting(),
// stops where the radio is left in a known state, and every key wait answers Esc meanwhile, so
// that no panel holds the command up. When the last one goes, a waiting signal ends the program
// there, as it would have at once. Further signals meanwhile change nothing: every wait of a
// command is bounded, so the command ends by itself, and SIGKILL still ends it at once.
struct shutdown_held {
  shutdown_held();
  ~shutdown_held();
  shutdown_held(const shutdown_held&) = delete;
  shutdown_held& operator=(const shutdown_held&) = delete;
};
// true while a termination signal waits for the program to end, held off or not yet seen.
bool shutdown_waiting();
// true while a shutdown_held lives.
bool shutdown_is_held();

// Without the screen (the command line's radio commands) SIGINT, SIGTERM and SIGHUP (a dropped
// ssh session) do not end the program: they only ask the command at work to stop where the radio
// is left in a known state. Calls are not restarted, so a wait for the user's line ends too.
// SIGPIPE is ignored meanwhile: a reader of the messages that has gone away must not kill the
// program between a stop and the radio switched off; the write fails and the command goes on.
void catch_stop_signals();
// true once SIGINT, SIGTERM or SIGHUP has arrived since catch_stop_signals.
bool stop_signal_seen();

// Either of the two: the program has been told to end, or the command to stop. A long wait of a
// command looks at it, so that it is not waited out first.
bool termination_pending();
