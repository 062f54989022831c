# Pasted text in a real terminal: it never answers a question, and it types into the field that
# has the focus. tmux sends a paste bracketed only when the program asked for bracketed paste.
set -u
. "$(dirname "$0")/lib.sh"
RMP=$1
SRC=$2

work=$(mktemp -d)
trap 'e2e_stop; rm -rf "$work"' EXIT
cp "$SRC/data/SAMPLE.RMP" "$work/club.rmp"
row1='  001   │ 145.5250  │  00.0000 │ None  │ None'

E2E_DIR="$work" e2e_start bash --norc --noprofile -c \
  "$RMP --simulate $work/radio.img --no-delays club.rmp; echo EXIT=\$?; sleep 60"
e2e_wait "EEPROM Programmer Software"
e2e_wait "$row1"

# Del on channel 001 asks; a pasted "y" and line end leave it unanswered. The keys after a paste
# are read after it, so once Esc has closed the question the paste had its chance.
e2e_keys Down DC
e2e_wait "Blank Channel?"
e2e_paste $'y\r'
e2e_keys Escape
e2e_wait_gone "Blank Channel?"
e2e_screen | grep -qF "$row1" || e2e_fail "the paste answered Blank Channel?"

# Pasted into the frequency field it types, line end and all dropped; Enter stores the row.
e2e_keys Enter
e2e_wait "Channel Number: 001"
e2e_paste $'146.52\r\n'
e2e_keys Enter
e2e_wait '  001   │ 146.5200  │  00.0000 │ None  │ None'

# Leaving with unsaved work asks; a pasted answer is no answer.
e2e_keys M-x
e2e_wait "Channel Table Not Saved.  Are You Sure?"
e2e_paste "y"
e2e_keys Escape
e2e_wait_gone "Channel Table Not Saved.  Are You Sure?"
e2e_screen | grep -q "EXIT=" && e2e_fail "the paste answered the question on leaving"
e2e_keys M-x
e2e_wait "Channel Table Not Saved.  Are You Sure?"
e2e_keys y
e2e_wait "EXIT=0"
echo "paste: ok"
