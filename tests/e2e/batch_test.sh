# The radio commands without the screen, as a user runs them: --write --repeat in a real terminal
# with two simulated radios in turn (the progress line redrawn in place, the question for the
# next radio, a line per radio and the count), and Ctrl-C (SIGINT) in the middle of a write with
# the radio's real waits: the radio is left switched off, the message names the last channel
# verified, the exit status is 1, and restoring the write's backup gives the radio back.
set -u
. "$(dirname "$0")/lib.sh"
RMP=$1
SRC=$2

work=$(mktemp -d)
trap 'e2e_stop; rm -rf "$work"' EXIT
export XDG_STATE_HOME="$work/state"
file="$SRC/tests/fixtures/golden.rmp"
img="$work/radio.img"
# Channel 005 of the file, as its 8-byte block at 176 + 5 * 8.
block_005=" a1 45 77 00 60 00 05 00"
block_of() { od -A n -t x1 -j $((176 + 5 * 8)) -N 8 "$1" | tr -s ' '; }

# ---- two radios in turn ------------------------------------------------------------------------
# The second radio: an empty one whose first DTMF byte is its own, so that its image differs.
"$RMP" --simulate "$work/second.img" --info >/dev/null 2>&1 || e2e_fail "no second radio"
printf '\x42' | dd of="$work/second.img" bs=1 seek=100 conv=notrunc status=none

# Its status is echoed by the shell: tmux may not have it yet when the pane dies.
E2E_DIR="$work" e2e_start bash --norc --noprofile -c \
  "$RMP --simulate $img --no-delays --write $file --repeat; echo EXIT=\$?; sleep 60"
e2e_wait "Connect the next radio and press Enter (q to quit)"
e2e_wait "radio 1: done (backup "
# On a terminal every stage is drawn over the one before on a single line, and that line is
# erased for the result: nothing of it stands above the result line.
case "$(e2e_row 0)" in
  "radio 1: done (backup "*) ;;
  *) e2e_fail "the progress line was not redrawn in place and erased: '$(e2e_row 0)'" ;;
esac
e2e_screen | grep -q "rmp: Writing" && e2e_fail "a line per stage on a terminal"
cp "$img" "$work/first-written.img"
cp "$work/second.img" "$img"
e2e_keys Enter
e2e_wait "radio 2: done (backup "
e2e_type "q"
e2e_keys Enter
e2e_wait "EXIT="
e2e_screen | grep -q "EXIT=0" || e2e_fail "--repeat did not end with status 0"
e2e_wait "2 radios, 0 failed"
[ "$(block_of "$work/first-written.img")" = "$block_005" ] || e2e_fail "radio 1 does not hold channel 005"
[ "$(block_of "$img")" = "$block_005" ] || e2e_fail "radio 2 does not hold channel 005"
# The second radio's own byte survives: the write never touches what is not its own.
[ "$(od -A n -t x1 -j 100 -N 1 "$img" | tr -d ' ')" = 42 ] || e2e_fail "radio 2's reserved byte changed"
backups=("$work"/state/rmp/backups/*.img)
[ ${#backups[@]} = 2 ] || e2e_fail "backups: ${backups[*]}"
second=$(e2e_screen | sed -n 's/^radio 2: done (backup \(.*\))$/\1/p')
cmp -s "$work/state/rmp/backups/$second" "$work/second.img" || e2e_fail "backup $second is not the second radio"
[ "$(grep -c '	write	.*	200 channels	done	' "$work/state/rmp/history.log")" = 2 ] ||
  e2e_fail "history: $(cat "$work/state/rmp/history.log")"
e2e_stop

# ---- SIGINT during a write, with the radio's real waits -----------------------------------------
rm -f "$img"
"$RMP" --simulate "$img" --info >/dev/null 2>&1 || e2e_fail "no radio"
cp "$img" "$work/before.img"
rm -rf "$work/state"
"$RMP" --simulate "$img" --trace "$work/bus.vcd" --compatible-write --write "$file" \
  >"$work/out" 2>"$work/err" &
pid=$!
_e2e_poll 20 grep -q "Writing channels" "$work/err" || e2e_fail "the write did not reach the channels: $(cat "$work/err")"
sleep 0.3  # a few channels in
kill -INT "$pid"
wait "$pid"
status=$?
[ "$status" = 1 ] || e2e_fail "interrupted write ended with status $status"
grep -qE "^rmp: Write Interrupted; Last Verified Channel [0-9]+$" "$work/err" ||
  e2e_fail "message: $(cat "$work/err")"
# The trace's last change of the radio's power (signal #) is to off.
[ "$(grep -E '^[01]#$' "$work/bus.vcd" | tail -1)" = "0#" ] || e2e_fail "the radio was left powered"
grep -q "Write Interrupted" "$work/state/rmp/history.log" || e2e_fail "no history line"
backup=$(ls "$work"/state/rmp/backups/*.img)
cmp -s "$backup" "$work/before.img" || e2e_fail "the backup is not the radio before the write"
"$RMP" --simulate "$img" --no-delays --restore "$backup" --quiet >/dev/null 2>"$work/err" ||
  e2e_fail "restore failed: $(cat "$work/err")"
cmp -s "$img" "$work/before.img" || e2e_fail "the restore did not give the radio back"

# ---- the port RMP.CFG names ----------------------------------------------------------------------
# Without the screen the radio is on the same default port as on it: the one beside the program.
mkdir "$work/bin"
cp "$RMP" "$work/bin/rmp"
for lpt in LPT1 LPT3; do
  printf 'Default Printer Port: %s\r\n' "$lpt" >"$work/bin/RMP.CFG"
  "$work/bin/rmp" --port LPT1=/nonexistent/one --port LPT3=/nonexistent/three --info \
    >/dev/null 2>"$work/err"
  [ $? = 1 ] || e2e_fail "--info on a missing $lpt did not fail"
  case $lpt in
    LPT1) want="LPT1: No Port Named /nonexistent/one" ;;
    LPT3) want="LPT3: No Port Named /nonexistent/three" ;;
  esac
  grep -qF "rmp: $want" "$work/err" || e2e_fail "$lpt from RMP.CFG: $(cat "$work/err")"
  # A port that is not there: the next line says where to see the ones that are.
  [ "$(grep -A1 -F "rmp: $want" "$work/err" | sed -n 2p)" = \
    "rmp: rmp --list-ports lists the ports, I2C adapters and USB programmers here" ] ||
    e2e_fail "no --list-ports line after the missing $lpt: $(cat "$work/err")"
done
# ---- a missing image ---------------------------------------------------------------------------
# A command refused before it reaches the radio makes no image; the first one that reaches it
# makes it, an empty radio, with nothing beside it.
mkdir "$work/new"
"$RMP" --simulate "$work/new/radio.img" --no-delays --write "$work/new/none.rmp" \
  >/dev/null 2>"$work/err"
[ $? = 1 ] || e2e_fail "a write of a missing file did not fail"
grep -qF "none.rmp" "$work/err" || e2e_fail "the missing file was not named: $(cat "$work/err")"
[ -z "$(ls -A "$work/new")" ] || e2e_fail "a refused write left: $(ls -A "$work/new")"
"$RMP" --simulate "$work/new/radio.img" --no-delays --info >"$work/out" 2>"$work/err" ||
  e2e_fail "--info on a missing image: $(cat "$work/err")"
grep -qx "Channels: 200" "$work/out" || e2e_fail "--info said: $(cat "$work/out")"
[ "$(ls -A "$work/new")" = radio.img ] || e2e_fail "beside the made image: $(ls -A "$work/new")"
[ "$(wc -c <"$work/new/radio.img")" = 2048 ] || e2e_fail "the made image is not 2048 bytes"
echo "batch: ok"
