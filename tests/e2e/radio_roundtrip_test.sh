# A radio programmed end to end in a real terminal, on the simulated radio: channel 005 edited to
# 145.6250 / -00.6000 / Tone / 100.0, Radio Write, leave; the EEPROM image holds the channel's
# block, and the radio as it was before the Write is kept as a backup with a line in the history;
# start again, Radio Read, and the row is back.
set -u
. "$(dirname "$0")/lib.sh"
RMP=$1

work=$(mktemp -d)
trap 'e2e_stop; rm -rf "$work"' EXIT
img="$work/radio.img"
export XDG_STATE_HOME="$work/state"
row='  005   │ 145.6250  │ -00.6000 │ Tone  │ 100.0'

E2E_DIR="$work" e2e_start "$RMP" --simulate "$img" --no-delays
e2e_wait "EEPROM Programmer Software"
cp "$img" "$work/before.img"
e2e_keys Down Down Down Down Down Enter
e2e_wait "Channel Number: 005"
e2e_type "145.6250"
e2e_keys Tab
e2e_type "-00.6000"
e2e_keys Tab Down Tab
e2e_type "100"
e2e_keys Enter
e2e_wait "$row"
e2e_keys M-r
e2e_wait "Information"
e2e_keys w
e2e_wait_written 1
e2e_keys M-x
e2e_wait "Channel Table Not Saved.  Are You Sure?"
e2e_keys y
e2e_wait_exit >/dev/null
e2e_stop

block=$(od -A n -t x1 -j $((176 + 5 * 8)) -N 8 "$img" | tr -s ' ')
[ "$block" = " a1 45 62 00 60 00 05 34" ] || { echo "FAIL: channel 005's block is '$block'"; exit 1; }
backups=("$work"/state/rmp/backups/*.img)
[ ${#backups[@]} -eq 1 ] && [ -f "${backups[0]}" ] || { echo "FAIL: backups: ${backups[*]}"; exit 1; }
cmp -s "${backups[0]}" "$work/before.img" || { echo "FAIL: the backup is not the radio before the Write"; exit 1; }
history=$(cat "$work/state/rmp/history.log")
case "$history" in
  *"	write	UNTITLED	200 channels	done	${backups[0]##*/}") ;;
  *) echo "FAIL: history line '$history'"; exit 1 ;;
esac

E2E_SOCKET="rmp-$$-again"
E2E_TMUX=(tmux -L "$E2E_SOCKET" -f /dev/null)
E2E_DIR="$work" e2e_start "$RMP" --simulate "$img" --no-delays
e2e_wait "EEPROM Programmer Software"
e2e_screen | grep -qF "$row" && e2e_fail "the row is there before the radio was read"
e2e_keys M-r
e2e_wait "Information"
e2e_keys r
e2e_wait "$row"
e2e_keys M-x
e2e_wait "Are You Sure?"
e2e_keys y
e2e_wait_exit >/dev/null
echo PASS
