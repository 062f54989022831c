# The help viewer in a real terminal: F1 on the main screen shows the table of contents of the
# help file beside the program, Enter follows a link, Backspace comes back to the contents, and
# Esc gives back the main screen exactly as it was.
set -u
. "$(dirname "$0")/lib.sh"
RMP=$1
SRC=$2

work=$(mktemp -d)
trap 'e2e_stop; rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/elsewhere"
cp "$RMP" "$work/bin/rmp"
cp "$SRC/data/TARVOS.HLP" "$SRC/data/HYPE.HLP" "$SRC/data/HELP.GLB" "$work/bin/"

E2E_DIR="$work/elsewhere" e2e_start "$work/bin/rmp" --simulate "$work/radio.img" --no-delays
e2e_wait "EEPROM Programmer Software"
main_screen=$(e2e_screen)

e2e_keys F1
e2e_wait "Table of Contents"
e2e_wait "Connecting the writer and radio"
e2e_row 0 | grep -qF "TARVOS.HLP" || e2e_fail "the frame does not name the help file"
e2e_row 23 | grep -qF "Done<ESC>" || e2e_fail "no Done button on row 23"
e2e_row 24 | grep -qF "2Contns" || e2e_fail "no function-key line"

# The first link is selected; Enter follows it.
e2e_keys Enter
e2e_wait "Connecting the Writer and the Radio"
e2e_wait "Which port"

e2e_keys BSpace
e2e_wait "Table of Contents"
e2e_wait_gone "Which port"

# A quick key selects a link without following it; Enter then follows that one.
e2e_type "i"
e2e_keys Enter
e2e_wait "Press a letter to go to the first term"

e2e_keys Escape
e2e_wait_gone "Press a letter to go to the first term"
e2e_wait "EEPROM Programmer Software"
[ "$(e2e_screen)" = "$main_screen" ] || e2e_fail "the main screen did not come back unchanged"

e2e_keys M-x
e2e_wait_exit >/dev/null
