# Editing the channel list in a real terminal: Shift-Down marks three rows, Ctrl-X cuts them,
# Ctrl-V pastes them lower down, and two Ctrl-Z take both back: the list is as at the start. The
# keys travel as tmux sends them (Shift-Down as ESC [ 1 ; 2 B), and Alt-X then leaves without a
# question, since undoing went back to the table as opened.
set -u
. "$(dirname "$0")/lib.sh"
RMP=$(realpath "$1")
SRC=$(realpath "$2")

work=$(mktemp -d)
trap 'e2e_stop; rm -rf "$work"' EXIT
cp "$SRC/data/CLUB.RMP" "$work/"

E2E_DIR="$work" e2e_start "$RMP" --simulate "$work/radio.img" --no-delays CLUB.RMP
e2e_wait "CLUB.RMP"
e2e_wait "145.6750"
list_rows() { e2e_screen | sed -n '4,12p'; }
at_start=$(list_rows)

# Channels 003..005 marked from 003 down, then cut.
e2e_keys Down Down Down S-Down S-Down
e2e_keys C-x
e2e_wait_gone "145.6750"
list_rows | grep -qF "145.7125" && e2e_fail "channel 004 was not cut"

# Pasted at channel 006: typed as its number.
e2e_type 6
e2e_keys C-v
e2e_wait "145.6750"
row=$(e2e_row 9)
grep -qF "006" <<<"$row" && grep -qF "145.6750" <<<"$row" ||
  e2e_fail "channel 003's row is not at 006: $row"

e2e_keys C-z
e2e_wait_gone "145.6750"
e2e_keys C-z
e2e_wait "145.6750"
e2e_keys Home
e2e_wait "►  000"
[ "$(list_rows)" = "$at_start" ] || e2e_fail "two undos did not give back the list: $(list_rows)"

# A question about an unsaved table would keep the program running.
e2e_keys M-x
e2e_wait_exit >/dev/null
exit 0
