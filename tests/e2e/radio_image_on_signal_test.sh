# Ended by a signal in the middle of a Radio Write, the simulated radio's image holds what the
# radio had taken: the information blocks and the channels written and verified so far, and the
# old content past them. SIGTERM lets the program finish its own way; SIGKILL lets nothing run.
set -u
. "$(dirname "$0")/lib.sh"
RMP=$1
SRC=$2

work=$(mktemp -d)
trap 'e2e_stop; rm -rf "$work"' EXIT
img="$work/radio.img"
cp "$SRC/data/SAMPLE.RMP" "$work/club.rmp"

block() { od -A n -t x1 -j $((176 + $1 * 8)) -N 8 "$img" | tr -s ' '; }

for sig in TERM KILL; do
  rm -f "$img"
  # Real delays and the byte-by-byte Write, so that the Write is still at work when the signal
  # comes (a page Write is over in about a second).
  E2E_DIR="$work" e2e_start bash --norc --noprofile -c \
    "$RMP --simulate $img --compatible-write club.rmp; echo EXIT=\$?; sleep 60"
  e2e_wait "EEPROM Programmer Software"
  e2e_wait "  000   │ 145.5000"
  [ -f "$img" ] || e2e_fail "no image was created"
  empty_199=$(block 199)
  e2e_keys M-r
  e2e_wait "Information"
  e2e_keys w
  e2e_wait "Writing Channel 041" 30
  # The program is the only child of the shell in the pane.
  pid=$(pgrep -P "$(e2e_pid)" -x "$(basename "$RMP")") || e2e_fail "no program to signal"
  kill -"$sig" "$pid"
  e2e_wait "EXIT=" 20
  case $sig in TERM) want=143 ;; KILL) want=137 ;; esac
  e2e_screen | grep -q "EXIT=$want" || e2e_fail "SIG$sig: the program did not end by the signal"

  # Channel 000 of the file: 145.5000, no offset, no tone.
  [ "$(block 0)" = " 81 45 50 00 00 00 00 4a" ] || e2e_fail "SIG$sig: channel 000's block is '$(block 0)'"
  # The file's environmental code 456, in the DTMF block.
  [ "$(od -A n -t x1 -j $((48 + 3)) -N 1 "$img" | tr -d ' ')" = 56 ] ||
    e2e_fail "SIG$sig: the DTMF block was not kept"
  # Channel 199 was not reached.
  [ "$(block 199)" = "$empty_199" ] || e2e_fail "SIG$sig: channel 199 changed: '$(block 199)'"
  # The image alone in its directory beside the file: nothing made beside it, even by SIGKILL.
  left=$(ls -A "$work" | grep -vxF -e radio.img -e club.rmp)
  [ -z "$left" ] || e2e_fail "SIG$sig: left beside the image: $left"
  e2e_stop
done
echo PASS
