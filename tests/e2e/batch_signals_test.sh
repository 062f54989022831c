# A command-line Write ended from outside: SIGHUP (a dropped ssh session) and SIGTERM at random
# points (seeded) of a Write with the radio's real waits each stop it where the radio is left in
# a known state: a message, status 1, the history's lines, the radio switched off in the trace,
# and restoring the write's backup gives the radio back. Ctrl-C (SIGINT) during --repeat ends the
# run without asking for the next radio.
set -u
. "$(dirname "$0")/lib.sh"
RMP=$1
SRC=$2

work=$(mktemp -d)
trap 'e2e_stop; rm -rf "$work"' EXIT
export XDG_STATE_HOME="$work/state"
file="$SRC/tests/fixtures/golden.rmp"
img="$work/radio.img"
history="$work/state/rmp/history.log"
RANDOM=20261225

for round in 1 2 3 4; do
  signal=$([ $((round % 2)) = 1 ] && echo HUP || echo TERM)
  # Anywhere from the power-up through the backup to the channels (the compatible way takes
  # some 26 s, so the restart is never reached).
  after_ms=$((300 + RANDOM % 9000))
  rm -rf "$work/state" "$img"
  "$RMP" --simulate "$img" --no-delays --info >/dev/null 2>&1 || e2e_fail "no radio"
  printf '\x5c' | dd of="$img" bs=1 seek=300 conv=notrunc status=none
  cp "$img" "$work/before.img"
  "$RMP" --simulate "$img" --trace "$work/bus.vcd" --compatible-write --write "$file" \
    >"$work/out" 2>"$work/err" &
  pid=$!
  sleep "$((after_ms / 1000)).$(printf %03d $((after_ms % 1000)))"
  kill -"$signal" "$pid"
  wait "$pid"
  status=$?
  what="SIG$signal after $after_ms ms"
  [ "$status" = 1 ] || e2e_fail "$what: status $status: $(cat "$work/err")"
  grep -qE "^rmp: Write Interrupted; (Radio Not Changed|No Channel Verified|Last Verified Channel [0-9]+)$" \
    "$work/err" || e2e_fail "$what: message: $(cat "$work/err")"
  grep -qE "^radio 1: Write Interrupted" "$work/out" || e2e_fail "$what: result: $(cat "$work/out")"
  [ "$(grep -E '^[01]#$' "$work/bus.vcd" | tail -1)" = "0#" ] || e2e_fail "$what: the radio was left powered"
  tail -1 "$history" | grep -q "	Write Interrupted" || e2e_fail "$what: history: $(cat "$history")"
  backup=$(ls "$work"/state/rmp/backups/*.img 2>/dev/null)
  if [ -n "$backup" ]; then
    # The write had begun: its start is in the history, before its end.
    [ "$(grep -c "	started	" "$history")" = 1 ] || e2e_fail "$what: no start line: $(cat "$history")"
    cmp -s "$backup" "$work/before.img" || e2e_fail "$what: the backup is not the radio before"
    "$RMP" --simulate "$img" --no-delays --quiet --restore "$backup" >/dev/null 2>"$work/err" ||
      e2e_fail "$what: restore failed: $(cat "$work/err")"
  fi
  cmp -s "$img" "$work/before.img" || e2e_fail "$what: the radio is not what it was"
done

# ---- Ctrl-C during --repeat ------------------------------------------------------------------
rm -rf "$work/state"
# Standard input stays open and silent: a question for the next radio would wait for ever.
mkfifo "$work/answers"
exec 3<>"$work/answers"
"$RMP" --simulate "$img" --write "$file" --repeat <"$work/answers" >"$work/out" 2>"$work/err" &
pid=$!
_e2e_poll 20 grep -qs "	started	" "$history" || e2e_fail "the repeat's write did not start"
kill -INT "$pid"
_e2e_poll 20 eval '! kill -0 "$pid" 2>/dev/null' || e2e_fail "--repeat went on after Ctrl-C"
wait "$pid"
status=$?
[ "$status" = 1 ] || e2e_fail "--repeat after Ctrl-C: status $status"
grep -q "Connect the next radio" "$work/err" && e2e_fail "asked for the next radio after Ctrl-C"
grep -qE "^radio 1: Write Interrupted" "$work/out" || e2e_fail "repeat result: $(cat "$work/out")"
grep -qxF "1 radio, 1 failed" "$work/out" || e2e_fail "repeat count: $(cat "$work/out")"
exec 3>&-
echo "batch signals: ok"
