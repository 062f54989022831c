# The bus options through the built program: Radio Information on the simulated radio of a fast
# host at each bus speed, traced. The trace's clock-high phases follow the chosen speed, the
# simulated EEPROM has nothing to report on standard error, and the trace carries xwr and power.
set -u
. "$(dirname "$0")/lib.sh"
RMP=$1

work=$(mktemp -d)
trap 'e2e_stop; rm -rf "$work"' EXIT

# The shortest time SCL stays high, in the trace's units of 100 ns.
shortest_high() {
  awk '/^#/ { t = substr($0, 2) + 0; next }
       /^[01]!$/ { v = substr($0, 1, 1) + 0
                   if (seen && high && v == 0 && (min == "" || t - since < min)) min = t - since
                   if (v == 1) since = t
                   high = v; seen = 1 }
       END { print min }' "$1"
}

run=0
for khz in 100 400; do
  run=$((run + 1))
  e2e_stop
  E2E_SOCKET="rmp-$$-$run"
  E2E_TMUX=(tmux -L "$E2E_SOCKET" -f /dev/null)
  E2E_DIR="$work" e2e_start bash --norc --noprofile -c \
    "$RMP --simulate radio.img --no-delays --bus-khz $khz --access-ns 200 --trace bus$khz.vcd \
       2>err$khz.txt; echo EXIT=\$?; sleep 60"
  e2e_wait "EEPROM Programmer Software"
  e2e_keys M-r
  e2e_wait "Information"
  e2e_keys i
  e2e_wait "This radio has 200 channels."
  e2e_keys Enter
  e2e_wait_gone "This radio has 200 channels."
  e2e_keys M-x
  e2e_wait "EXIT=0"

  [ -s "$work/err$khz.txt" ] && e2e_fail "$khz kHz: the program reported: $(cat "$work/err$khz.txt")"
  vcd="$work/bus$khz.vcd"
  grep -qx '$timescale 100 ns $end' "$vcd" || e2e_fail "$khz kHz: the trace's time unit is not 100 ns"
  grep -q 'XWR' "$vcd" && grep -q 'POWER' "$vcd" || e2e_fail "$khz kHz: xwr or power missing in the trace"
  high=$(shortest_high "$vcd")
  [ -n "$high" ] || e2e_fail "$khz kHz: no clock pulse in the trace"
  case $khz in
    100) [ "$high" -ge 40 ] || e2e_fail "100 kHz: SCL high for only $high x 100 ns" ;;
    # At least the fast bus's 0.6 us, and shorter than the standard bus's 4 us: the speed took.
    400) [ "$high" -ge 6 ] && [ "$high" -lt 40 ] || e2e_fail "400 kHz: SCL high for $high x 100 ns" ;;
  esac
done
echo PASS
