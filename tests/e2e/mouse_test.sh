# The mouse in a real terminal: the program asks tmux for mouse reports while it runs, a double
# click (as the SGR bytes a terminal sends) on channel 005 opens its edit panel, a click on OK
# closes it, a click on a help link follows it and one on Done leaves the help; after the program
# has ended (leaving confirmed by a click on Yes) the terminal reports the mouse no more. With --no-mouse it is never asked to.
set -u
. "$(dirname "$0")/lib.sh"
RMP=$1
SRC=$2
export LC_ALL=C.UTF-8

work=$(mktemp -d)
trap 'e2e_stop; rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/elsewhere"
cp "$RMP" "$work/bin/rmp"
cp "$SRC/data/TARVOS.HLP" "$SRC/data/HYPE.HLP" "$SRC/data/HELP.GLB" "$work/bin/"

phase=0
next_server() {
  e2e_stop
  phase=$((phase + 1))
  E2E_SOCKET="rmp-$$-$phase"
  E2E_TMUX=(tmux -L "$E2E_SOCKET" -f /dev/null)
}

# "button sgr" as tmux sees the pane's mouse modes: 1 1 while reports of presses, releases and
# moves with a button held (1002) are asked for.
mouse_modes() {
  "${E2E_TMUX[@]}" display -p -t "$E2E_SESSION" '#{mouse_button_flag} #{mouse_sgr_flag}'
}
modes_are() { [ "$(mouse_modes)" = "$1" ]; }

# Sends the bytes of one SGR report: button code, 0-based row and column, M (press) or m.
sgr() {
  e2e_type "$(printf '\033[<%d;%d;%d%s' "$1" $(($3 + 1)) $(($2 + 1)) "$4")"
}
click() {
  sgr 0 "$1" "$2" M
  sgr 0 "$1" "$2" m
}

# The 0-based screen row and column where TEXT first shows, as "ROW COL".
locate() {
  local r line prefix
  for r in $(seq 0 24); do
    line=$(e2e_row "$r")
    if [[ $line == *"$1"* ]]; then
      prefix=${line%%"$1"*}
      echo "$r ${#prefix}"
      return 0
    fi
  done
  e2e_fail "\"$1\" is not on the screen"
}

# ---- a session with the mouse ----------------------------------------------------------------
next_server
E2E_DIR="$work/elsewhere" e2e_start bash --norc --noprofile -c \
  "$work/bin/rmp --simulate $work/radio.img --no-delays; echo EXIT=\$?; sleep 60"
e2e_wait "EEPROM Programmer Software"
_e2e_poll 5 modes_are "1 1" || e2e_fail "no mouse reports asked for: $(mouse_modes)"

read -r row col < <(locate "005   ")
click "$row" "$((col + 2))"
click "$row" "$((col + 2))"
e2e_wait "Channel Number: 005"

read -r row col < <(locate "OK<ENTER>")
click "$row" "$((col + 1))"
e2e_wait_gone "Channel Number: 005"
e2e_row 0 | grep -qF "File" || e2e_fail "the main screen is not back"

# The menus: a press on Options, a drag down to LCD Display and a release there runs it; a
# release outside every item runs nothing and leaves the menu open.
read -r row col < <(locate "Options")
sgr 0 "$row" "$col" M
e2e_wait "Printer Port..."
read -r irow icol < <(locate "LCD Display...")
sgr 32 "$((irow - 1))" "$((icol + 2))" M
sgr 32 "$irow" "$((icol + 2))" M
sgr 0 "$irow" "$((icol + 2))" m
e2e_wait "Select LCD display"
e2e_keys Escape
e2e_wait_gone "Select LCD display"
sgr 0 "$row" "$col" M
e2e_wait "Printer Port..."
sgr 32 "$irow" "$((icol + 2))" M
sgr 32 12 70 M
sgr 0 12 70 m
e2e_keys Down
e2e_wait "Specify whether protection"
e2e_screen | grep -qF "Select LCD display" && e2e_fail "a release outside the menu ran an item"
e2e_keys Escape
e2e_wait_gone "Printer Port..."

# Help: a click on a link follows it, a click on Done leaves the viewer.
e2e_keys F1
e2e_wait "Connecting the writer and radio"
read -r row col < <(locate "Connecting the writer and radio")
click "$row" "$((col + 3))"
e2e_wait "Which port"
read -r row col < <(locate "Done<ESC>")
click "$row" "$((col + 1))"
e2e_wait_gone "Which port"
e2e_wait "EEPROM Programmer Software"

# OK stored the channel, so leaving asks first; Yes by click.
e2e_keys M-x
e2e_wait "Are You Sure?"
read -r row col < <(locate "Yes ▄  No")
click "$row" "$((col + 1))"
e2e_wait "EXIT=0"
[ "$(mouse_modes)" = "0 0" ] || e2e_fail "mouse reports still on after the program ended: $(mouse_modes)"

# ---- --no-mouse ------------------------------------------------------------------------------
next_server
E2E_DIR="$work/elsewhere" e2e_start "$work/bin/rmp" --simulate "$work/radio.img" --no-delays \
  --no-mouse
e2e_wait "EEPROM Programmer Software"
[ "$(mouse_modes)" = "0 0" ] || e2e_fail "--no-mouse still asks for mouse reports"
e2e_keys M-x
e2e_wait_exit >/dev/null
echo "mouse: ok"
