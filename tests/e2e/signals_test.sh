# Told to end with unsaved work: SIGTERM and SIGHUP keep the table and settings in a channel file
# beside the current file (never over an existing one) and give the terminal back, also after an
# Open agreed to and then cancelled; without unsaved work nothing is written.
set -u
. "$(dirname "$0")/lib.sh"
RMP=$1
SRC=$2

work=$(mktemp -d)
trap 'e2e_stop; rm -rf "$work"' EXIT
phase=0
next_server() {
  e2e_stop
  phase=$((phase + 1))
  E2E_SOCKET="rmp-$$-$phase"
  E2E_TMUX=(tmux -L "$E2E_SOCKET" -f /dev/null)
}
cp "$SRC/data/SAMPLE.RMP" "$work/club.rmp"
row='  003   │ 146.5200  │  00.0000 │ None  │ None'

# Edits channel 003 of the file given (or of an empty table), then sends the signal.
edit_and_signal() {
  local sig=$1
  shift
  next_server
  E2E_DIR="$work" e2e_start bash --norc --noprofile -c \
    "$RMP --simulate $work/radio.img --no-delays $*; echo EXIT=\$?; sleep 60"
  e2e_wait "EEPROM Programmer Software"
  e2e_keys Down Down Down Enter
  e2e_wait "Channel Number: 003"
  e2e_type "146.52"
  e2e_keys Enter
  e2e_wait "$row"
  pkill -"$sig" -P "$(e2e_pid)" -x "$(basename "$RMP")" || e2e_fail "no program to signal"
  e2e_wait "EXIT="
}

edit_and_signal TERM club.rmp
[ -f "$work/club.rmp.save" ] || e2e_fail "no club.rmp.save after SIGTERM"
grep -aqF "146.5200" "$work/club.rmp.save" || e2e_fail "the edit is not in the copy"
cmp -s "$SRC/data/SAMPLE.RMP" "$work/club.rmp" || e2e_fail "the file itself was changed"
e2e_screen | grep -q "unsaved changes kept in club.rmp.save" || e2e_fail "no note of the copy"

edit_and_signal HUP club.rmp
[ -f "$work/club.rmp.save.1" ] || e2e_fail "SIGHUP did not write club.rmp.save.1 beside the first copy"

edit_and_signal TERM
[ -f "$work/UNTITLED.save" ] || e2e_fail "no UNTITLED.save for a table without a file"

# An Open agreed to and then cancelled gave nothing up: the edit is still kept.
rm -f "$work"/*.save*
next_server
E2E_DIR="$work" e2e_start bash --norc --noprofile -c \
  "$RMP --simulate $work/radio.img --no-delays club.rmp; echo EXIT=\$?; sleep 60"
e2e_wait "EEPROM Programmer Software"
e2e_keys Down Down Down Enter
e2e_wait "Channel Number: 003"
e2e_type "146.52"
e2e_keys Enter
e2e_wait "$row"
e2e_keys F3
e2e_wait "Channel Table Not Saved.  Are You Sure?"
e2e_keys y
e2e_wait "OPEN FILE"
e2e_keys Escape
e2e_wait_gone "OPEN FILE"
pkill -TERM -P "$(e2e_pid)" -x "$(basename "$RMP")" || e2e_fail "no program to signal"
e2e_wait "EXIT="
grep -aqF "146.5200" "$work/club.rmp.save" 2>/dev/null ||
  e2e_fail "no copy of the edit after a cancelled Open"

# The copy opens like any other channel file.
next_server
E2E_DIR="$work" e2e_start "$RMP" --simulate "$work/radio.img" --no-delays club.rmp.save
e2e_wait "club.rmp.save"
e2e_wait "$row"
e2e_keys M-x
e2e_wait_exit >/dev/null

# Nothing unsaved: nothing written.
rm -f "$work"/*.save*
next_server
E2E_DIR="$work" e2e_start bash --norc --noprofile -c \
  "$RMP --simulate $work/radio.img --no-delays club.rmp; echo EXIT=\$?; sleep 60"
e2e_wait "EEPROM Programmer Software"
pkill -TERM -P "$(e2e_pid)" -x "$(basename "$RMP")" || e2e_fail "no program to signal"
e2e_wait "EXIT="
ls "$work" | grep -q '\.save' && e2e_fail "a copy was written without unsaved changes"
echo PASS
