# The screen at the terminal's size, in a real terminal: started at 80 x 24 the list shows 8
# rows, at 120 x 40 it shows 24; the window resized while the channel edit panel is open keeps
# the panel usable, and its OK stores the edit, which a save then writes.
set -u
. "$(dirname "$0")/lib.sh"
RMP=$(realpath "$1")
SRC=$(realpath "$2")

work=$(mktemp -d)
trap 'e2e_stop; rm -rf "$work"' EXIT
cp "$SRC/data/SAMPLE.RMP" "$work/"

phase=0
next_server() {
  e2e_stop
  phase=$((phase + 1))
  E2E_SOCKET="rmp-$$-$phase"
  E2E_TMUX=(tmux -L "$E2E_SOCKET" -f /dev/null)
}

# The list's rows: screen rows 3 on, down to the window's bottom frame.
list_rows() { e2e_screen | sed -n '4,$p' | sed '/╘/,$d'; }
bottom_row() { e2e_screen | grep -n '╘' | head -1 | cut -d: -f1; }

# ---- 80 x 24: one row fewer ---------------------------------------------------------------------
next_server
E2E_COLS=80 E2E_ROWS=24 E2E_DIR="$work" e2e_start "$RMP" --simulate "$work/radio.img" --no-delays SAMPLE.RMP
e2e_wait "SAMPLE.RMP"
e2e_wait "F10 Menu"
[ "$(list_rows | wc -l)" = 8 ] || e2e_fail "80 x 24: the list shows $(list_rows | wc -l) rows, not 8"
list_rows | tail -1 | grep -qF "007" || e2e_fail "80 x 24: the last row shown is not channel 007"
[ "$(e2e_screen | wc -l)" = 24 ] || e2e_fail "80 x 24: not 24 lines"
e2e_row 23 | grep -qF "F1 Help" || e2e_fail "80 x 24: the key line is not on the last row"
e2e_keys M-x
e2e_wait_exit >/dev/null

# ---- 120 x 40: the list grows, and a resize while the edit panel is open ------------------------
next_server
E2E_COLS=120 E2E_ROWS=40 E2E_DIR="$work" e2e_start "$RMP" --simulate "$work/radio.img" --no-delays SAMPLE.RMP
e2e_wait "SAMPLE.RMP"
e2e_wait "F10 Menu"
[ "$(list_rows | wc -l)" = 24 ] || e2e_fail "120 x 40: the list shows $(list_rows | wc -l) rows, not 24"
list_rows | tail -1 | grep -qF "023" || e2e_fail "120 x 40: the last row shown is not channel 023"
e2e_row 5 | grep -qF "┌────────STATUS────────┐" || e2e_fail "120 x 40: no STATUS box"
[ "$(e2e_row 5 | sed 's/.*┐//')" = "░" ] || e2e_fail "120 x 40: the STATUS box is not against the right edge"
e2e_row 39 | grep -qF "F1 Help" || e2e_fail "120 x 40: the key line is not on the last row"

e2e_keys Down Down Down
e2e_keys Enter
e2e_wait "Channel Number: 003"
"${E2E_TMUX[@]}" resize-window -t "$E2E_SESSION" -x 90 -y 30
e2e_wait "Channel Number: 003"
e2e_type "146.52"
"${E2E_TMUX[@]}" resize-window -t "$E2E_SESSION" -x 80 -y 24
e2e_wait "OK<ENTER>"
e2e_keys Enter
e2e_wait_gone "Channel Number: 003"
e2e_wait "146.5200"
# Back at the main window the screen is laid out for 80 x 24.
e2e_wait "F10 Menu"
[ "$(list_rows | wc -l)" = 8 ] || e2e_fail "after the resize: the list shows $(list_rows | wc -l) rows, not 8"
e2e_row 23 | grep -qF "F1 Help" || e2e_fail "after the resize: the key line is not on the last row"
list_rows | grep -F "003" | grep -qF "146.5200" || e2e_fail "the edit is not in channel 003's row"

# Saved, the file holds it.
e2e_keys F2
e2e_wait "File Exists.  Overwrite?"
e2e_keys y
e2e_wait_gone "File Exists.  Overwrite?"
e2e_keys M-x
e2e_wait_exit >/dev/null
grep -q "146.5200" "$work/SAMPLE.RMP" || e2e_fail "the edit was not saved"
