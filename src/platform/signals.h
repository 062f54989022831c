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
// action. The key wait calls it with SIGHUP when the terminal's input is gone.
[[noreturn]] void shutdown_now(int sig);

// Without the screen (the command line's radio commands) SIGINT, SIGTERM and SIGHUP (a dropped
// ssh session) do not end the program: they only ask the command at work to stop where the radio
// is left in a known state. Calls are not restarted, so a wait for the user's line ends too.
// SIGPIPE is ignored meanwhile: a reader of the messages that has gone away must not kill the
// program between a stop and the radio switched off; the write fails and the command goes on.
void catch_stop_signals();
// true once SIGINT, SIGTERM or SIGHUP has arrived since catch_stop_signals.
bool stop_signal_seen();
