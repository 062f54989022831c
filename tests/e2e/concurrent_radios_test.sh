# Several programs at once, as a fleet is programmed from one machine: thirty Writes to thirty
# simulated radios at the same moment each keep their own radio's backup under a name of their
# own; 150 Writes leave the newest 50 backups, every name given once; two programs on one radio:
# the second is refused with a message and status 1, on the command line and on the screen, and
# the radio holds what the first wrote.
set -u
. "$(dirname "$0")/lib.sh"
RMP=$1
SRC=$2

work=$(mktemp -d)
trap 'e2e_stop; rm -rf "$work"' EXIT
export XDG_STATE_HOME="$work/state"
file="$SRC/tests/fixtures/golden.rmp"
backups="$work/state/rmp/backups"

# Radio N: an empty radio with N in a byte of its DTMF block the Write leaves alone.
make_radio() {
  "$RMP" --simulate "$1" --no-delays --info >/dev/null 2>&1 || e2e_fail "no radio $1"
  printf "\\x$(printf %02x "$2")" | dd of="$1" bs=1 seek=100 conv=notrunc status=none
}
# The backup a result line names.
named_backup() { sed -n 's/^radio 1: done (backup \(.*\))$/\1/p' "$1"; }

# ---- thirty at once ----------------------------------------------------------------------------
mkdir "$work/fleet"
for n in $(seq 1 30); do
  make_radio "$work/fleet/p$n.img" "$n"
  cp "$work/fleet/p$n.img" "$work/fleet/p$n.before"
done
pids=()
for n in $(seq 1 30); do
  "$RMP" --simulate "$work/fleet/p$n.img" --no-delays --quiet --write "$file" \
    >"$work/fleet/out$n" 2>"$work/fleet/err$n" &
  pids+=($!)
done
for n in $(seq 1 30); do
  wait "${pids[$((n - 1))]}" || e2e_fail "write $n: $(cat "$work/fleet/err$n")"
done
[ "$(ls "$backups" | wc -l)" = 30 ] || e2e_fail "30 writes left backups: $(ls "$backups")"
for n in $(seq 1 30); do
  b=$(named_backup "$work/fleet/out$n")
  [ -n "$b" ] || e2e_fail "write $n named no backup: $(cat "$work/fleet/out$n")"
  cmp -s "$backups/$b" "$work/fleet/p$n.before" || e2e_fail "backup $b is not radio $n's image"
done
[ "$(cat "$work"/fleet/out* | sort | uniq -d)" = "" ] || e2e_fail "a backup named twice"

# ---- 150 writes: the newest 50 kept --------------------------------------------------------------
rm -rf "$work/state"
for round in $(seq 0 4); do
  pids=()
  for k in $(seq 1 30); do
    n=$((round * 30 + k))
    make_radio "$work/fleet/q$n.img" $((n % 256))
    cp "$work/fleet/q$n.img" "$work/fleet/q$n.before"
    "$RMP" --simulate "$work/fleet/q$n.img" --no-delays --quiet --write "$file" \
      >"$work/fleet/qout$n" 2>"$work/fleet/qerr$n" &
    pids+=($!)
  done
  for p in "${pids[@]}"; do wait "$p" || e2e_fail "a write of round $round failed"; done
done
for n in $(seq 1 150); do named_backup "$work/fleet/qout$n"; done >"$work/named"
[ "$(wc -l <"$work/named")" = 150 ] || e2e_fail "not every write named its backup"
[ "$(sort "$work/named" | uniq -d)" = "" ] || e2e_fail "a backup name given twice: $(sort "$work/named" | uniq -d)"
# Oldest first: by the second, then by the number within it.
order() { sed 's/\.img$//; s/^\([0-9-]\{15\}\)$/\1-1/' | sort -t- -k1,1 -k2,2 -k3,3n; }
order <"$work/named" | tail -50 >"$work/newest"
ls "$backups" | order >"$work/kept"
cmp -s "$work/newest" "$work/kept" || e2e_fail "the backups kept are not the newest 50: $(diff "$work/newest" "$work/kept")"
for n in $(seq 1 150); do
  b=$(named_backup "$work/fleet/qout$n")
  [ -f "$backups/$b" ] || continue
  cmp -s "$backups/$b" "$work/fleet/q$n.before" || e2e_fail "backup $b is not radio q$n's image"
done

# ---- two programs on one radio -------------------------------------------------------------------
img="$work/radio.img"
rm -rf "$work/state"
make_radio "$img" 7
LC_ALL=C sed 's/145\.5000/146.5000/' "$file" >"$work/other.rmp"
cmp -s "$file" "$work/other.rmp" && e2e_fail "the second file is the first"
# The first with the radio's real waits (several seconds); the second starts while it runs.
"$RMP" --simulate "$img" --quiet --write "$file" >"$work/first.out" 2>"$work/first.err" &
first=$!
_e2e_poll 10 grep -qs "	started	" "$work/state/rmp/history.log" || e2e_fail "the first write did not start"
"$RMP" --simulate "$img" --no-delays --write "$work/other.rmp" >"$work/second.out" 2>"$work/second.err"
status=$?
[ $status = 1 ] || e2e_fail "the second program ended with $status"
grep -qxF "rmp: $img: Simulated Radio In Use by Another Program" "$work/second.err" ||
  e2e_fail "second program said: $(cat "$work/second.err")"
grep -qxF "radio 1: $img: Simulated Radio In Use by Another Program" "$work/second.out" ||
  e2e_fail "second result: $(cat "$work/second.out")"

# The screen's Radio Write, while the first still runs, gets the same message.
E2E_DIR="$work" e2e_start "$RMP" --simulate "$img" --no-delays "$work/other.rmp"
e2e_wait "EEPROM Programmer Software"
kill -0 "$first" 2>/dev/null || e2e_fail "the first write ended too soon for the screen's try"
e2e_keys M-r
e2e_wait "Information"
e2e_keys w
e2e_wait "Simulated Radio In Use by Another"
e2e_keys Enter
e2e_wait_gone "Simulated Radio In Use"
wait "$first" || e2e_fail "the first write failed: $(cat "$work/first.err")"
"$RMP" --simulate "$img" --no-delays --quiet --verify "$file" >"$work/verify" 2>&1 ||
  e2e_fail "the radio does not hold the first file: $(cat "$work/verify")"
# Once the first is over, the screen's Write goes through.
e2e_keys M-r
e2e_wait "Information"
e2e_keys w
e2e_wait_written 4 20
e2e_screen | grep -q "In Use" && e2e_fail "refused after the first program ended"
"$RMP" --simulate "$img" --no-delays --quiet --verify "$work/other.rmp" >"$work/verify" 2>&1 ||
  e2e_fail "the screen's write did not reach the radio: $(cat "$work/verify")"
e2e_keys M-x
e2e_wait_exit >/dev/null
# The claims leave nothing beside the images.
left=$(ls -A "$work/fleet" | grep -v -e '^[pq][0-9]*\.img$' -e '^[pq][0-9]*\.before$' -e '^q\?out[0-9]*$' -e '^q\?err[0-9]*$')
[ -z "$left" ] || e2e_fail "left beside the images: $left"
echo "concurrent radios: ok"
