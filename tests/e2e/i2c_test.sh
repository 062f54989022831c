# --i2c, --power-gpio and --list-ports as a user types them: the usage errors (status 2), paths
# that are not an I2C adapter refused by every radio command (status 1, the file they name left
# alone), and the listing of this machine's ports, adapters and GPIO chips.
set -u
RMP=$1
fail() { echo "i2c: $*" >&2; exit 1; }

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

expect 2 "--i2c and --port both choose" --i2c 1 --port LPT1=parport0 --info
expect 2 "--i2c and --simulate both choose" --i2c 1 --simulate "$work/r.img" --info
expect 2 "bad --i2c-address value '0x02'" --i2c 1 --i2c-address 0x02 --info
expect 2 "bad --i2c-address value '0x78'" --i2c 1 --i2c-address 0x78 --info
expect 2 "--i2c-address needs --i2c" --i2c-address 0x50 --info
expect 2 "--probe needs --list-ports" --probe
mkfifo "$work/gpio-fifo"
expect 2 "--power-gpio needs --i2c: the writer switches the radio itself" \
  --power-gpio gpiochip0:17 --info
expect 2 "--power-gpio needs --i2c: the simulated radio is switched by its writer" \
  --simulate "$work/r.img" --power-gpio gpiochip0:17 --info
[ -e "$work/r.img" ] && fail "a refused command line made the simulated radio's image"
for bad in gpiochip0 gpiochip0: :17 gpiochip0:-1 gpiochip0:x gpiochip0:1x gpiochip0:65536 \
           gpiochip0:!! "$work/gpio-fifo"; do
  expect 2 "bad --power-gpio" --i2c 1 --power-gpio "$bad" --info
done
# On the screen too, before the terminal is taken.
expect 2 "bad --power-gpio" --i2c 1 --power-gpio gpiochip0
grep -q "Try 'rmp --help'" "$work/err" || fail "a usage error does not point to --help"

printf 'keep me' >"$work/plain"
mkdir "$work/dir"
mkfifo "$work/fifo"
for cmd in --info "--backup $work/b.img" "--read $work/r.rmp" "--write $2/tests/fixtures/golden.rmp"; do
  # shellcheck disable=SC2086
  expect 1 "$work/plain: Not an I2C Adapter (It Is a regular file)" --i2c "$work/plain" $cmd
  # shellcheck disable=SC2086
  expect 1 "$work/dir: Not an I2C Adapter (It Is a directory)" --i2c "$work/dir" $cmd
  # shellcheck disable=SC2086
  expect 1 "$work/fifo: Not an I2C Adapter (It Is a FIFO)" --i2c "$work/fifo" $cmd
  # shellcheck disable=SC2086
  expect 1 "/dev/null: Not an I2C Adapter (Not an i2c-dev Device)" --i2c /dev/null $cmd
done
[ "$(cat "$work/plain")" = "keep me" ] || fail "the regular file was changed"
[ -e "$work/b.img" ] || [ -e "$work/r.rmp" ] && fail "a command wrote its file without a radio"
# A bus number the machine lacks.
expect 1 "/dev/i2c-250: No Such I2C Adapter" --i2c 250 --info
# The adapter is claimed first: without it nothing else is tried.
expect 1 "/dev/i2c-250: No Such I2C Adapter" --i2c 250 --power-gpio "$work/fifo:1" --info

"$RMP" --list-ports >"$work/out" 2>"$work/err" || fail "--list-ports ended with $?"
[ -s "$work/err" ] && fail "--list-ports said something on standard error: $(cat "$work/err")"
n_adapters=$(ls /sys/class/i2c-dev 2>/dev/null | grep -c '^i2c-[0-9]*$')
if [ "$n_adapters" = 0 ]; then
  grep -qx "no I2C adapter found (is the i2c-dev module loaded?)" "$work/out" ||
    fail "--list-ports on a machine without adapters: $(cat "$work/out")"
else
  [ "$(grep -c '^I2C-' "$work/out")" = "$n_adapters" ] || fail "--list-ports: $(cat "$work/out")"
fi
n_chips=$(ls /sys/bus/gpio/devices 2>/dev/null | grep -c '^gpiochip[0-9]*$')
if [ "$n_chips" = 0 ]; then
  grep -qx "no GPIO chip found" "$work/out" || fail "--list-ports without chips: $(cat "$work/out")"
else
  [ "$(grep -c '^gpiochip[0-9]*	/dev/gpiochip' "$work/out")" = "$n_chips" ] ||
    fail "--list-ports: $(cat "$work/out")"
fi
echo "i2c: ok"
