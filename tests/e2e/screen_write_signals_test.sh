# A Radio Write on the screen told to end from outside: SIGHUP (a dropped ssh session) and
# SIGTERM at random points (seeded) of a Write with the radio's real waits stop the Write where
# the radio is left in a known state, then end the program as the signal does elsewhere: the
# terminal given back, the unsaved edit kept beside the file, the radio switched off in the trace,
# the history's start and end lines, the Write's message on the user's screen, and restoring the
# Write's backup gives the radio back. A Read stopped so says so there too, and the Information
# box waiting for its OK lets the program end.
set -u
. "$(dirname "$0")/lib.sh"
RMP=$1
SRC=$2

work=$(mktemp -d)
trap 'e2e_stop; rm -rf "$work"' EXIT
img="$work/radio.img"
history="$XDG_STATE_HOME/rmp/history.log"
row='  003   │ 146.5200  │  00.0000 │ None  │ None'
RANDOM=20261226
phase=0

for round in 1 2 3 4; do
  signal=$([ $((round % 2)) = 1 ] && echo HUP || echo TERM)
  # From the power-up (3.2 s) through the backup into the channels: the compatible way takes
  # some 26 s, so the restart is never reached.
  after_ms=$((RANDOM % 9000))
  what="SIG$signal $after_ms ms into the Write"
  e2e_stop
  phase=$((phase + 1))
  E2E_SOCKET="rmp-$$-$phase"
  E2E_TMUX=(tmux -L "$E2E_SOCKET" -f /dev/null)
  rm -rf "$XDG_STATE_HOME" "$img" "$work"/club.rmp* "$work/bus.vcd"
  mkdir -p "$XDG_STATE_HOME"
  cp "$SRC/data/SAMPLE.RMP" "$work/club.rmp"
  "$RMP" --simulate "$img" --no-delays --info >/dev/null 2>&1 || e2e_fail "no radio"
  printf '\x5c' | dd of="$img" bs=1 seek=300 conv=notrunc status=none
  cp "$img" "$work/before.img"

  E2E_DIR="$work" e2e_start bash --norc --noprofile -c \
    "$RMP --simulate $img --trace $work/bus.vcd --compatible-write club.rmp; echo EXIT=\$?; \
     echo SANE=\$(stty -a | tr ' ;' '\n\n' | grep -cx -e echo -e icanon); sleep 60"
  e2e_wait "EEPROM Programmer Software"
  e2e_keys Down Down Down Enter
  e2e_wait "Channel Number: 003"
  e2e_type "146.52"
  e2e_keys Enter
  e2e_wait "$row"
  e2e_keys M-r
  e2e_wait "Information"
  e2e_keys w
  e2e_wait "WRITE"
  sleep "$((after_ms / 1000)).$(printf %03d $((after_ms % 1000)))"
  pid=$(pgrep -P "$(e2e_pid)" -x "$(basename "$RMP")") || e2e_fail "$what: no program to signal"
  kill -"$signal" "$pid"
  e2e_wait "SANE=" 20

  case $signal in HUP) want=129 ;; TERM) want=143 ;; esac
  screen=$(e2e_screen)
  grep -q "EXIT=$want" <<<"$screen" || e2e_fail "$what: the program did not end by the signal"
  grep -q "SANE=2" <<<"$screen" || e2e_fail "$what: the terminal's modes were not undone"
  modes=$("${E2E_TMUX[@]}" display -p -t "$E2E_SESSION" \
    '#{alternate_on} #{mouse_any_flag} #{keypad_flag} #{cursor_flag}')
  [ "$modes" = "0 0 0 1" ] || e2e_fail "$what: alternate, mouse, keypad, cursor: $modes"
  grep -qE "^rmp: Write Interrupted; (Radio Not Changed|No Channel Verified|Last Verified Channel [0-9]+)$" \
    <<<"$screen" || e2e_fail "$what: no message of the Write"
  grep -q "unsaved changes kept in club.rmp.save" <<<"$screen" || e2e_fail "$what: no note of the copy"
  grep -aqF "146.5200" "$work/club.rmp.save" || e2e_fail "$what: the edit is not in the copy"

  [ "$(grep -E '^[01]#$' "$work/bus.vcd" | tail -1)" = "0#" ] || e2e_fail "$what: the radio was left powered"
  tail -1 "$history" | grep -q "	Write Interrupted" || e2e_fail "$what: history: $(cat "$history")"
  backup=$(ls "$XDG_STATE_HOME"/rmp/backups/*.img 2>/dev/null)
  if [ -n "$backup" ]; then
    [ "$(grep -c "	started	" "$history")" = 1 ] || e2e_fail "$what: no start line: $(cat "$history")"
    [ "$(wc -l <"$history")" = 2 ] || e2e_fail "$what: history: $(cat "$history")"
    cmp -s "$backup" "$work/before.img" || e2e_fail "$what: the backup is not the radio before"
    "$RMP" --simulate "$img" --no-delays --quiet --restore "$backup" >/dev/null 2>"$work/err" ||
      e2e_fail "$what: restore failed: $(cat "$work/err")"
  else
    [ "$(wc -l <"$history")" = 1 ] || e2e_fail "$what: history: $(cat "$history")"
  fi
  cmp -s "$img" "$work/before.img" || e2e_fail "$what: the radio is not what it was"
done

# Starts the program on the radio in a server of its own, with `keys` opening the command.
start_command() {
  e2e_stop
  phase=$((phase + 1))
  E2E_SOCKET="rmp-$$-$phase"
  E2E_TMUX=(tmux -L "$E2E_SOCKET" -f /dev/null)
  E2E_DIR="$work" e2e_start bash --norc --noprofile -c \
    "$RMP --simulate $img $*; echo EXIT=\$?; \
     echo SANE=\$(stty -a | tr ' ;' '\n\n' | grep -cx -e echo -e icanon); sleep 60"
  e2e_wait "EEPROM Programmer Software"
  e2e_keys M-r
  e2e_wait "Information"
}
signal_program() {
  pid=$(pgrep -P "$(e2e_pid)" -x "$(basename "$RMP")") || e2e_fail "$1: no program to signal"
  kill -"$1" "$pid"
  e2e_wait "SANE=" 20
  e2e_screen | grep -q "EXIT=$2" || e2e_fail "$1: the program did not end by the signal"
  e2e_screen | grep -q "SANE=2" || e2e_fail "$1: the terminal's modes were not undone"
}

start_command --compatible-write
e2e_keys r
# The radio's power-up takes 3.2 s; the Read stops before its first channel.
e2e_wait "Initialization and Power Up"
signal_program TERM 143
e2e_screen | grep -qx "rmp: Read Interrupted" || e2e_fail "no message of the Read"

start_command --no-delays
e2e_keys i
e2e_wait "This radio has 200 channels."
signal_program HUP 129
echo "screen write signals: ok"
