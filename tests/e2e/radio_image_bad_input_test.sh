# Images the simulated radio is given by hand: a file of the wrong size is refused before the
# terminal is touched and left as it was; an image whose capacity code the radio does not know is
# a 10-channel radio, which Read reads up to channel 009 and Write refuses a table beyond.
set -u
. "$(dirname "$0")/lib.sh"
RMP=$1

work=$(mktemp -d)
trap 'e2e_stop; rm -rf "$work"' EXIT

for size in 0 2047 2049 4096; do
  img="$work/size$size.img"
  head -c "$size" /dev/urandom >"$img"
  cp "$img" "$work/copy.img"
  "$RMP" --simulate "$img" --no-delays >"$work/out" 2>"$work/err" </dev/null
  rc=$?
  [ $rc = 1 ] || { echo "FAIL: a $size-byte image: status $rc"; exit 1; }
  grep -q "not a 2048-byte EEPROM image" "$work/err" ||
    { echo "FAIL: a $size-byte image: '$(cat "$work/err")'"; exit 1; }
  cmp -s "$img" "$work/copy.img" || { echo "FAIL: a $size-byte image was changed"; exit 1; }
done

# An empty radio made by the program, then patched: capacity code 0x02 0x00, channels 009 and 010
# holding 145.5000 MHz.
img="$work/radio.img"
E2E_DIR="$work" e2e_start "$RMP" --simulate "$img" --no-delays
e2e_wait "EEPROM Programmer Software"
e2e_keys M-x
e2e_wait_exit >/dev/null
e2e_stop
[ "$(wc -c <"$img")" = 2048 ] || { echo "FAIL: no image was created"; exit 1; }
patch_bytes() { printf "$2" | dd of="$img" bs=1 seek="$1" conv=notrunc status=none; }
patch_bytes 6 '\002\000'
patch_bytes $((176 + 9 * 8)) '\201\105\120\000\000\000\000\112'
patch_bytes $((176 + 10 * 8)) '\201\105\120\000\000\000\000\112'
cp "$img" "$work/before.img"

E2E_SOCKET="rmp-$$-patched"
E2E_TMUX=(tmux -L "$E2E_SOCKET" -f /dev/null)
E2E_DIR="$work" e2e_start "$RMP" --simulate "$img" --no-delays
e2e_wait "EEPROM Programmer Software"
e2e_keys M-r
e2e_wait "Information"
e2e_keys i
e2e_wait "This radio has 10 channels."
e2e_keys Enter
e2e_wait_gone "This radio has"
e2e_keys M-r
e2e_wait "Information"
e2e_keys r
e2e_wait_gone "Reading Channel"
# Down to channel 009. The Read may still be running (its box can be gone before it is seen),
# and keys typed during a radio command are dropped: each Down waits for the selection to move,
# and one that did not is made again.
for _ in $(seq 40); do
  e2e_screen | grep -qF "►  009" && break
  before=$(e2e_screen)
  e2e_keys Down
  for _ in $(seq 20); do [ "$(e2e_screen)" != "$before" ] && break; sleep 0.1; done
done
e2e_wait "►  009   │ 145.5000"
e2e_keys Down
e2e_wait "  010   │           │"
e2e_screen | grep -qF "  010   │ 145.5000" && e2e_fail "channel 010 was read past the capacity"
# Channel 010 given a frequency: Write shows the capacity warning and writes nothing.
e2e_keys Enter
e2e_wait "Channel Number: 010"
e2e_type "146"
e2e_keys Enter
e2e_wait "  010   │ 146.0000"
e2e_keys M-r
e2e_wait "Information"
e2e_keys w
e2e_wait "maximum channel capacity of your radio."
e2e_keys Enter
e2e_wait_gone "maximum channel capacity"
cmp -s "$img" "$work/before.img" || e2e_fail "the refused Write changed the image"
e2e_keys M-x
e2e_wait "Are You Sure?"
e2e_keys y
e2e_wait_exit >/dev/null
echo PASS
