# --power-gpio as a user types it: the usage errors (status 2, at once, nothing opened), a line for
# an adapter that cannot be had (status 1, the adapter's word), and the GPIO chips --list-ports
# shows for this machine.
set -u
RMP=$1
fail() { echo "power_gpio: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_STATE_HOME="$work/state"

# expect STATUS TEXT ARGS...: the program ends with STATUS, within 10 s, and says TEXT on standard
# error.
expect() {
  local want=$1 text=$2 got
  shift 2
  timeout 10 "$RMP" "$@" >"$work/out" 2>"$work/err" </dev/null
  got=$?
  [ "$got" = "$want" ] || fail "'$*' ended with $got, not $want: $(cat "$work/err")"
  grep -qF -- "$text" "$work/err" || fail "'$*' did not say '$text': $(cat "$work/err")"
}

mkfifo "$work/fifo"
expect 2 "--power-gpio needs --i2c: the writer switches the radio itself" \
  --power-gpio gpiochip0:17 --info
expect 2 "--power-gpio needs --i2c: the simulated radio is switched by its writer" \
  --simulate "$work/r.img" --power-gpio gpiochip0:17 --info
[ -e "$work/r.img" ] && fail "a refused command line made the simulated radio's image"
for bad in gpiochip0 gpiochip0: :17 gpiochip0:-1 gpiochip0:x gpiochip0:1x gpiochip0:65536 \
           gpiochip0:!! "$work/fifo"; do
  expect 2 "bad --power-gpio" --i2c 1 --power-gpio "$bad" --info
done
grep -q "Try 'rmp --help'" "$work/err" || fail "a usage error does not point to --help"
# On the screen too, before the terminal is taken.
expect 2 "bad --power-gpio" --i2c 1 --power-gpio gpiochip0
# The adapter is claimed first: without it nothing else is tried.
expect 1 "/dev/i2c-250: No Such I2C Adapter" --i2c 250 --power-gpio "$work/fifo:1" --info

"$RMP" --list-ports >"$work/out" 2>"$work/err" || fail "--list-ports ended with $?"
[ -s "$work/err" ] && fail "--list-ports said something on standard error: $(cat "$work/err")"
n_chips=$(ls /sys/bus/gpio/devices 2>/dev/null | grep -c '^gpiochip[0-9]*$')
if [ "$n_chips" = 0 ]; then
  grep -qx "no GPIO chip found" "$work/out" || fail "--list-ports without chips: $(cat "$work/out")"
else
  [ "$(grep -c '^gpiochip[0-9]*	/dev/gpiochip' "$work/out")" = "$n_chips" ] ||
    fail "--list-ports: $(cat "$work/out")"
fi
echo "power_gpio: ok"
