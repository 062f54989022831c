# Checks the Debian package that `make deb` built: its file list, that nothing writable is put
# under /usr, that the unpacked program runs, and that lintian finds no error.
#   bash tests/pkg/deb_test.sh PACKAGE.deb
set -u
deb=$1
fail() { echo "package: $*" >&2; exit 1; }
[ -f "$deb" ] || fail "no package at $deb"

list=$(dpkg-deb -c "$deb" | awk '{ $1=$2=$3=$4=$5=""; sub(/^ +/, ""); print }' | sed 's|^\./|/|')
want=(
  "/usr/lib/rmp/rmp"
  "/usr/bin/rmp -> ../lib/rmp/rmp"
  "/usr/lib/rmp/TARVOS.HLP" "/usr/lib/rmp/HYPE.HLP" "/usr/lib/rmp/HELP.GLB"
  "/usr/lib/rmp/SAMPLE.RMP" "/usr/lib/rmp/CLUB.RMP"
  "/usr/share/man/man1/rmp.1.gz"
  "/usr/share/bash-completion/completions/rmp"
  "/usr/lib/udev/rules.d/60-rmp.rules"
  "/usr/share/doc/rmp/README.md.gz" "/usr/share/doc/rmp/copyright"
)

for f in "${want[@]}"; do
  echo "$list" | grep -qxF -- "$f" || fail "the package lacks $f"
done
# The program keeps its settings per user; the package ships no configuration to rewrite.
echo "$list" | grep -q 'RMP\.CFG' && fail "the package installs RMP.CFG under /usr"
dpkg-deb -c "$deb" | awk '$1 ~ /^-/ && $1 ~ /w/ && $1 !~ /^-rw[-x]r/ { print }' | grep -q . &&
  fail "the package installs group- or world-writable files"

dpkg-deb -f "$deb" Suggests | grep -qw bash-completion || fail "the package does not suggest bash-completion"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libtinfo6 libieee1284-3 libusb-1.0-0; do
  echo "$depends" | grep -q "$lib" || fail "Depends lacks $lib: $depends"
done

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
dpkg-deb -x "$deb" "$dir"
# Every link of the installed README that names a file reaches one the package installs.
doc=$dir/usr/share/doc/rmp
links=$(zcat "$doc/README.md.gz" | grep -oE '\]\([^)#]+\)' | sed 's/^](//; s/)$//' | grep -v '://' | sort -u)
echo "$links" | grep -q '\.svg$' || fail "the installed README links no pictures"
for f in $links; do
  [ -f "$doc/$f" ] || fail "the installed README links $f, which the package lacks"
done
version=$("$dir/usr/bin/rmp" --version) || fail "the unpacked program does not run"
[ "$version" = "rmp 6.0 (QV-318)" ] || fail "the unpacked program says '$version'"

# Installed, used as root (the commands that write a configuration, backups and the history) and
# purged, the package leaves nothing behind. Only where it is not installed already, as on a
# build machine, and for the machine's own architecture.
if [ "$(id -u)" = 0 ] && [ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] &&
   ! dpkg-query -W -f='${Status}' rmp 2>/dev/null | grep -q installed; then
  dpkg -i "$deb" >/dev/null 2>&1 || fail "the package does not install"
  use=$(mktemp -d)
  (
    export HOME=$use XDG_CONFIG_HOME= XDG_STATE_HOME=
    cd "$use" || exit 1
    rmp --simulate radio.img --info >/dev/null 2>&1 &&
      rmp --simulate radio.img --read list.rmp >/dev/null 2>&1 &&
      rmp --simulate radio.img --write list.rmp >/dev/null 2>&1 &&
      rmp --list-ports >/dev/null 2>&1
  ) || { dpkg --purge rmp >/dev/null 2>&1; rm -rf "$use"; fail "the installed program's commands fail"; }
  rm -rf "$use"
  dpkg --purge rmp >/dev/null 2>&1 || fail "the package does not purge"
  for d in /usr/lib/rmp /usr/share/doc/rmp /usr/lib/udev/rules.d/60-rmp.rules /usr/bin/rmp; do
    [ -e "$d" ] && fail "purge leaves $d behind"
  done
fi

if command -v lintian >/dev/null; then
  lintian --fail-on error "$deb" 2>/dev/null || fail "lintian reports errors"
else
  fail "lintian is not installed"
fi
echo "package: ok ($(basename "$deb"))"
