# Helpers for the end-to-end tests: the built program in a real terminal (tmux, 80 x 25 with no
# status line, or E2E_COLS x E2E_ROWS when set), driven by real key presses and read back from the
# screen.
#
# A test is a bash script run as `bash TEST RMP_BINARY SOURCE_DIR`; it starts with
#     . "$(dirname "$0")/lib.sh"
# and then uses:
#     e2e_start CMD [ARG...]   start CMD in a tmux server of its own (cwd: $E2E_DIR if set)
#     e2e_keys KEY...          press keys by tmux name: F1..F12 Enter Escape Tab BTab BSpace
#                              Up Down Left Right Home End PPage NPage IC DC, M-x (Alt-x),
#                              C-h (^H, which stands in for Ctrl-Backspace)
#     e2e_type TEXT            type TEXT literally
#     e2e_paste TEXT           paste TEXT (bracketed, when the program asked for it)
#     e2e_wait TEXT [SECS]     wait until TEXT is on the screen (default 10 s), else fail
#     e2e_wait_gone TEXT [SECS]  wait until TEXT has left the screen, else fail
#     e2e_screen               print the screen as text
#     e2e_screen_ansi          print the screen with its colours as SGR escapes
#     e2e_row N                print screen row N (0-24)
#     e2e_pid                  print the program's process id (to send it signals)
#     e2e_wait_written N [SECS]  wait until N writes have ended (their end lines are in the
#                              history) and the program shows the screen after the last one
#     e2e_wait_exit [SECS]     wait until the program has ended, print its exit status
#     e2e_fail MESSAGE         report MESSAGE with the screen and end the test with status 1
#     e2e_stop                 end the tmux server (done on exit anyway)
# Waits poll the screen; no test sleeps a fixed time to let the program catch up.

E2E_SOCKET="rmp-$$"
E2E_TMUX=(tmux -L "$E2E_SOCKET" -f /dev/null)
E2E_SESSION=e2e

# What the program keeps per user goes to a directory of this test's own, never the user's.
E2E_USER_DIRS=$(mktemp -d "${TMPDIR:-/tmp}/rmp-e2e-user-XXXXXX")
export XDG_CONFIG_HOME="$E2E_USER_DIRS/config" XDG_STATE_HOME="$E2E_USER_DIRS/state"

e2e_stop() {
  "${E2E_TMUX[@]}" kill-server >/dev/null 2>&1 || true
  rm -rf "$E2E_USER_DIRS"
}
trap e2e_stop EXIT

e2e_start() {
  local cmd
  printf -v cmd '%q ' "$@"
  command -v tmux >/dev/null || { echo "e2e: tmux is not installed" >&2; exit 1; }
  # One invocation, so the options hold before the program can end. The command is quoted for
  # bash, which runs it whatever the user's login shell (an account's may be nologin).
  "${E2E_TMUX[@]}" start-server \; \
    set -g exit-empty off \; \
    set -g default-shell "$BASH" \; \
    set -g default-terminal tmux-256color \; \
    set -g status off \; \
    set -g remain-on-exit on \; \
    set -g escape-time 0 \; \
    new-session -d -s "$E2E_SESSION" -x "${E2E_COLS:-80}" -y "${E2E_ROWS:-25}" -c "${E2E_DIR:-$PWD}" "exec $cmd" ||
    { echo "e2e: cannot start tmux" >&2; exit 1; }
}

e2e_keys() {
  "${E2E_TMUX[@]}" send-keys -t "$E2E_SESSION" "$@"
}

e2e_type() {
  "${E2E_TMUX[@]}" send-keys -t "$E2E_SESSION" -l -- "$1"
}

e2e_paste() {
  "${E2E_TMUX[@]}" set-buffer -b e2e -- "$1" \; paste-buffer -p -d -b e2e -t "$E2E_SESSION"
}

e2e_screen() {
  "${E2E_TMUX[@]}" capture-pane -p -t "$E2E_SESSION" 2>/dev/null
}

e2e_screen_ansi() {
  "${E2E_TMUX[@]}" capture-pane -p -e -t "$E2E_SESSION" 2>/dev/null
}

e2e_pid() {
  "${E2E_TMUX[@]}" display -p -t "$E2E_SESSION" '#{pane_pid}'
}

e2e_row() {
  e2e_screen | sed -n "$(($1 + 1))p"
}

e2e_fail() {
  echo "FAIL: $*" >&2
  echo "---- screen ----" >&2
  e2e_screen >&2 || true
  echo "----------------" >&2
  exit 1
}

# Polls until the condition command succeeds or SECS run out.
_e2e_poll() {
  local secs=$1
  shift
  local tries=$((secs * 20))
  while ((tries-- > 0)); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}

_e2e_shows() { e2e_screen | grep -qF -- "$1"; }
_e2e_lacks() { ! _e2e_shows "$1"; }
_e2e_dead() { [ "$("${E2E_TMUX[@]}" display -p -t "$E2E_SESSION" '#{pane_dead}' 2>/dev/null)" = 1 ]; }

e2e_wait() {
  _e2e_poll "${2:-10}" _e2e_shows "$1" || e2e_fail "\"$1\" did not appear"
}

e2e_wait_gone() {
  _e2e_poll "${2:-10}" _e2e_lacks "$1" || e2e_fail "\"$1\" did not go away"
}

# The history's end lines: every line but the one a write adds when it starts.
_e2e_writes_ended() {
  [ "$(grep -cv "$(printf '\tstarted\t')" "$XDG_STATE_HOME/rmp/history.log" 2>/dev/null)" -ge "$1" ]
}

e2e_wait_written() {
  _e2e_poll "${2:-10}" _e2e_writes_ended "$1" || e2e_fail "$1 writes did not end"
  # The screen is brought up to date when the program next waits for a key, once the command
  # is over: keys sent from then on are read.
  e2e_wait_gone "WRITE" "${2:-10}"
}

e2e_wait_exit() {
  _e2e_poll "${1:-10}" _e2e_dead || e2e_fail "the program did not end"
  "${E2E_TMUX[@]}" display -p -t "$E2E_SESSION" '#{pane_dead_status}'
}
