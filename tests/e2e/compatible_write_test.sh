# The same edit written into two copies of one radio, once the default way and once with
# --compatible-write, in a real terminal: both copies end up byte for byte the same, and hold the
# edited channel.
set -u
. "$(dirname "$0")/lib.sh"
RMP=$1

work=$(mktemp -d)
trap 'e2e_stop; rm -rf "$work"' EXIT
row='  002   │ 151.3750  │ +01.0000 │ Tone  │ 100.0'

e2e_session() {  # e2e_session NAME IMAGE [OPTION]: edit channel 002, Radio Write, leave
  E2E_SOCKET="rmp-$$-$1"
  E2E_TMUX=(tmux -L "$E2E_SOCKET" -f /dev/null)
  E2E_DIR="$work" e2e_start "$RMP" --simulate "$2" --no-delays ${3:+"$3"}
  e2e_wait "EEPROM Programmer Software"
  e2e_keys Down Down Enter
  e2e_wait "Channel Number: 002"
  e2e_type "151.3750"
  e2e_keys Tab
  e2e_type "+01.0000"
  e2e_keys Tab Down Tab
  e2e_type "100"
  e2e_keys Enter
  e2e_wait "$row"
  e2e_keys M-r
  e2e_wait "Information"
  e2e_keys w
  e2e_wait_written 1
  e2e_screen | grep -q "ERROR" && e2e_fail "the Write failed"
  e2e_keys M-x
  e2e_wait "Channel Table Not Saved.  Are You Sure?"
  e2e_keys y
  e2e_wait_exit >/dev/null
  e2e_stop
}

e2e_session first "$work/base.img"  # creates the radio and writes the edit: a radio with data
cp "$work/base.img" "$work/fast.img"
cp "$work/base.img" "$work/compatible.img"
# Channel 002 blanked again in both copies, so that each Write has something to put.
printf '\000' | dd of="$work/fast.img" bs=1 seek=$((176 + 2 * 8)) conv=notrunc 2>/dev/null
printf '\000' | dd of="$work/compatible.img" bs=1 seek=$((176 + 2 * 8)) conv=notrunc 2>/dev/null
cmp -s "$work/fast.img" "$work/base.img" && e2e_fail "blanking channel 002 changed nothing"

e2e_session fast "$work/fast.img"
e2e_session compatible "$work/compatible.img" --compatible-write
cmp "$work/fast.img" "$work/compatible.img" || e2e_fail "the two Writes left different radios"
cmp -s "$work/fast.img" "$work/base.img" || e2e_fail "the Writes did not restore channel 002"
echo PASS
