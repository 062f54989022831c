# Start-up and the ways out, in a real terminal: the program started from another directory finds
# RMP.CFG beside itself, paints the main screen, gives the shell's screen back with the closing line
# after Alt-X, and leaves the terminal sane after Alt-X, SIGTERM and SIGHUP. Also the refusals that
# happen before the terminal is touched.
set -u
. "$(dirname "$0")/lib.sh"
RMP=$1

work=$(mktemp -d)
trap 'e2e_stop; rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/elsewhere"
cp "$RMP" "$work/bin/rmp"
printf 'Default Printer Port: LPT3\r\n' >"$work/bin/RMP.CFG"

# Each phase gets a tmux server of its own, so none starts while the last one is going away.
phase=0
next_server() {
  e2e_stop
  phase=$((phase + 1))
  E2E_SOCKET="rmp-$$-$phase"
  E2E_TMUX=(tmux -L "$E2E_SOCKET" -f /dev/null)
}

# A shell that marks the screen, runs the program (on the simulated radio unless other arguments
# are given), then reports what the terminal is like.
run_in_shell() {
  next_server
  local args=${1:---simulate $work/radio.img --no-delays}  # " " for none
  E2E_DIR="$work/elsewhere" e2e_start bash --norc --noprofile -c \
    "echo SHELL-BEFORE; $work/bin/rmp $args; \
     echo EXIT=\$?; echo SANE=\$(stty -a | tr ' ;' '\n\n' | grep -cx -e echo -e icanon); sleep 60"
}

check_sane() {
  e2e_wait "EXIT=$1"
  e2e_wait "SANE="
  local s
  s=$(e2e_screen)
  grep -q "SANE=2" <<<"$s" ||
    e2e_fail "terminal not restored after $2 (want echo icanon)"
  grep -q SHELL-BEFORE <<<"$s" || e2e_fail "the shell's screen is not back after $2"
}

# ---- Alt-X: closing line right after the shell's screen ---------------------------------------
# The printer port RMP.CFG names shows where the radio is reached through it, not the simulated
# radio, which the STATUS box names instead.
run_in_shell " "
e2e_wait "EEPROM Programmer Software"
e2e_wait "Version 6.0 (QV-318)"
e2e_wait "Printer Port: LPT3"
e2e_wait "LCD Display: Channel"
e2e_keys M-x
check_sane 0 Alt-X
screen=$(e2e_screen)
[ "$(sed -n 2p <<<"$screen")" = "Thank-you for using Tarvos products!" ] ||
  e2e_fail "closing line does not follow the shell's screen"
e2e_stop

# ---- SIGTERM and SIGHUP: terminal restored, no closing line -----------------------------------
for sig in TERM HUP; do
  run_in_shell
  e2e_wait "EEPROM Programmer Software"
  e2e_wait "Radio: Simulated"
  pkill -"$sig" -P "$(e2e_pid)" -x rmp || e2e_fail "no program to signal"
  e2e_wait "EXIT="
  s=$(e2e_screen)
  grep -q "Thank-you" <<<"$s" && e2e_fail "closing line printed after SIG$sig"
  e2e_wait "SANE="
  grep -q "SANE=2" <<<"$(e2e_screen)" || e2e_fail "terminal not restored after SIG$sig"
  e2e_stop
done

# ---- a terminal too small, then enlarged ------------------------------------------------------
next_server
E2E_DIR="$work/elsewhere" e2e_start "$work/bin/rmp"
"${E2E_TMUX[@]}" resize-window -t "$E2E_SESSION" -x 60 -y 20
e2e_wait "80"
e2e_screen | grep -q "EEPROM Programmer Software" && e2e_fail "main screen drawn on a 60 x 20 terminal"
"${E2E_TMUX[@]}" resize-window -t "$E2E_SESSION" -x 80 -y 25
e2e_wait "EEPROM Programmer Software"
e2e_keys M-x
e2e_wait_exit >/dev/null
e2e_stop

# ---- NO_COLOR: monochrome, no colour escapes in what the terminal shows ------------------------
next_server
E2E_DIR="$work/elsewhere" e2e_start env NO_COLOR=1 "$work/bin/rmp"
e2e_wait "EEPROM Programmer Software"
e2e_screen_ansi | grep -qE $'\e\\[[0-9;]*(3[0-7]|4[0-7]|9[0-7]|38;5)[;m]' && e2e_fail "colours drawn with NO_COLOR set"
e2e_keys M-x
e2e_wait_exit >/dev/null
e2e_stop

# ---- refusals before the terminal is touched --------------------------------------------------
out=$("$work/bin/rmp" </dev/null 2>&1); status=$?
[ $status = 1 ] || { echo "FAIL: stdin not a terminal gave status $status"; exit 1; }
grep -qi "terminal" <<<"$out" || { echo "FAIL: no clear message for stdin not a terminal: $out"; exit 1; }
[ "$(printf '%s' "$out" | grep -c $'\e')" = 0 ] || { echo "FAIL: escape sequences sent while refusing"; exit 1; }

out=$("$work/bin/rmp" --bogus 2>&1); status=$?
[ $status = 2 ] && grep -q "unknown option '--bogus'" <<<"$out" || { echo "FAIL: unknown option: $status $out"; exit 1; }
"$work/bin/rmp" --help | grep -q "Usage: rmp" || { echo "FAIL: --help"; exit 1; }
out=$("$work/bin/rmp" --bus-khz 200 2>&1); status=$?
[ $status = 2 ] && grep -q "bad --bus-khz value '200' (expected 100 or 400)" <<<"$out" ||
  { echo "FAIL: --bus-khz 200: $status $out"; exit 1; }
# A trace that cannot be written is refused before the terminal or the radio's bus is touched.
out=$("$work/bin/rmp" --simulate "$work/radio.img" --trace "$work/no-such-dir/bus.vcd" 2>&1); status=$?
[ $status = 1 ] && grep -qF "rmp: cannot write the bus trace $work/no-such-dir/bus.vcd: No such file or directory" <<<"$out" ||
  { echo "FAIL: unwritable trace: $status $out"; exit 1; }
[ "$(printf '%s' "$out" | grep -c $'\e')" = 0 ] || { echo "FAIL: escape sequences sent while refusing the trace"; exit 1; }

next_server
E2E_DIR="$work/elsewhere" e2e_start bash --norc --noprofile -c \
  "TERM=no-such-terminal $work/bin/rmp; echo STATUS=\$?; sleep 60"
e2e_wait "STATUS="
e2e_screen | grep -q "STATUS=1" || e2e_fail "unknown TERM did not end with status 1"
e2e_screen | grep -q "no-such-terminal" || e2e_fail "unknown TERM not named in the message"
echo PASS
