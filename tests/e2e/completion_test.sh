# The bash completion script against the program's own --help: every option the help lists is
# offered and nothing else, --port offers LPTn=NAME, --i2c the adapters, and file arguments
# offer their files.
set -u
rmp=$1
src=$2
fail() { echo "completion: $*" >&2; exit 1; }

. "$src/doc/rmp.bash-completion"
complete -p rmp >/dev/null || fail "the script registers no completion for rmp"

# Runs the completion for the words given (the last one is the word being completed) and prints
# the candidates, one per line.
complete_words() {
  COMP_WORDS=(rmp "$@")
  COMP_CWORD=$#
  COMPREPLY=()
  _rmp
  printf '%s\n' "${COMPREPLY[@]}"
}

help_opts=$("$rmp" --help | grep -oE '^  --[a-z][a-z0-9-]*|^  --( |$)' | sed 's/ *$//; s/^ *//' | sort -u)
[ -n "$help_opts" ] || fail "no options found in --help"
offered=$(complete_words -- | sort -u)
missing=$(comm -23 <(echo "$help_opts") <(echo "$offered"))
extra=$(comm -13 <(echo "$help_opts") <(echo "$offered"))
[ -z "$missing" ] || fail "--help lists options the completion does not offer: $missing"
[ -z "$extra" ] || fail "the completion offers options --help does not list: $extra"
complete_words --ve | grep -qx -- --version || fail "--ve does not complete to --version"

# Ports: only those the system has. A directory of its own stands in for /dev.
dev=$(mktemp -d)
trap 'rm -rf "$dev"' EXIT
_rmp_dev=$dev
[ -z "$(complete_words --port "")" ] || fail "--port offers ports where there are none: $(complete_words --port "")"
[ -z "$(complete_words --port LPT1 = "")" ] || fail "--port LPT1= offers a port where there is none"
touch "$dev/parport0" "$dev/parport2"
ports=$(complete_words --port "" | sort | tr '\n' ' ')
want="LPT1=parport0 LPT1=parport2 LPT2=parport0 LPT2=parport2 LPT3=parport0 LPT3=parport2 "
[ "$ports" = "$want" ] || fail "--port offers '$ports' instead of '$want'"
# With "=" a word break, bash hands over LPT2, = and the start of the name.
after=$(complete_words --port LPT2 = "" | sort | tr '\n' ' ')
[ "$after" = "parport0 parport2 " ] || fail "--port LPT2= offers '$after'"
after=$(complete_words --port LPT2 = "parport2" | tr '\n' ' ')
[ "$after" = "parport2 " ] || fail "--port LPT2=parport2 offers '$after'"
unset _rmp_dev
rm -rf "$dev"

speeds=$(complete_words --bus-khz "" | sort | tr '\n' ' ')
[ "$speeds" = "100 400 " ] || fail "--bus-khz offers '$speeds' instead of 100 and 400"
[ -z "$(complete_words --access-ns "")" ] || fail "--access-ns offers something for a number"

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# --i2c offers the adapters' devices, whatever else the directory holds, and only those.
mkdir "$dir/dev"
touch "$dir/dev/i2c-0" "$dir/dev/i2c-11" "$dir/dev/null" "$dir/dev/parport0"
adapters=$(RMP_COMPLETION_DEV=$dir/dev complete_words --i2c "" | sort | tr '\n' ' ')
[ "$adapters" = "$dir/dev/i2c-0 $dir/dev/i2c-11 " ] || fail "--i2c offers '$adapters'"
one=$(RMP_COMPLETION_DEV=$dir/dev complete_words --i2c "$dir/dev/i2c-1" | tr '\n' ' ')
[ "$one" = "$dir/dev/i2c-11 " ] || fail "--i2c .../i2c-1 offers '$one'"
rm -r "$dir/dev"
[ -z "$(RMP_COMPLETION_DEV=$dir/dev complete_words --i2c "")" ] || fail "--i2c offers a device that is not there"
# --i2c offers KIND:PATH for the programmers sysfs lists, and no other USB device.
usb=$dir/sys/bus/usb/devices
mkdir -p "$usb/1-4.2" "$usb/1-3" "$usb/2-1" "$usb/1-4.2:1.0"
printf '1a86\n' >"$usb/1-4.2/idVendor"; printf '5512\n' >"$usb/1-4.2/idProduct"
printf '0403\n' >"$usb/1-3/idVendor"; printf '6014\n' >"$usb/1-3/idProduct"
printf '046d\n' >"$usb/2-1/idVendor"; printf 'c52b\n' >"$usb/2-1/idProduct"
progs=$(RMP_COMPLETION_DEV=$dir/none RMP_COMPLETION_SYS=$dir/sys complete_words --i2c "" | sort | tr '\n' ' ')
[ "$progs" = "ch341a:1-4.2 ft232h:1-3 " ] || fail "--i2c offers the programmers '$progs'"
# The word broken at ':' as bash breaks it: the paths of that kind.
paths=$(RMP_COMPLETION_SYS=$dir/sys complete_words --i2c ch341a : "" | tr '\n' ' ')
[ "$paths" = "1-4.2 " ] || fail "--i2c ch341a: offers '$paths'"
[ "$(complete_words --i2c-address "")" = 0x50 ] || fail "--i2c-address does not offer 0x50"
# --power-gpio offers the GPIO chips, each ready for its line.
mkdir "$dir/dev"
touch "$dir/dev/gpiochip0" "$dir/dev/gpiochip12"
chips=$(RMP_COMPLETION_DEV=$dir/dev complete_words --power-gpio "" | sort | tr '\n' ' ')
[ "$chips" = "gpiochip0: gpiochip12: " ] || fail "--power-gpio offers '$chips'"
one=$(RMP_COMPLETION_DEV=$dir/dev complete_words --power-gpio "gpiochip1" | tr '\n' ' ')
[ "$one" = "gpiochip12: " ] || fail "--power-gpio gpiochip1 offers '$one'"
touch "$dir/radio.img" "$dir/bus.vcd" "$dir/club.RMP" "$dir/list.csv" "$dir/notes.txt"
mkdir "$dir/sub"
cd "$dir"
check() {  # check WANT NOT-WANTED WORDS...
  local want=$1 not=$2 got
  shift 2
  got=$(complete_words "$@")
  echo "$got" | grep -qx -- "$want" || fail "'$*' does not offer $want: $got"
  echo "$got" | grep -qx -- "$not" && fail "'$*' offers $not: $got"
  echo "$got" | grep -qx sub || fail "'$*' does not offer the directory: $got"
}
check radio.img notes.txt --simulate ""
check bus.vcd radio.img --trace ""
check club.RMP notes.txt ""
check list.csv radio.img ""
check list.csv radio.img --convert ""
check club.RMP bus.vcd --convert list.csv ""
check radio.img club.RMP --backup ""
check radio.img club.RMP --restore ""
check club.RMP radio.img --write ""
check club.RMP radio.img --read ""
check list.csv notes.txt --verify ""
echo "completion: ok"
