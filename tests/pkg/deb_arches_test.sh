# Checks that the package built for another architecture is the same package: the same paths, link
# targets and modes, the same data files byte for byte (only the program itself differs), each
# program built for its own architecture, and the same dependencies but for the versions.
#   bash tests/pkg/deb_arches_test.sh NATIVE.deb OTHER.deb
set -u
native=$1
other=$2
fail() { echo "packages: $*" >&2; exit 1; }
for d in "$native" "$other"; do [ -f "$d" ] || fail "no package at $d"; done
arch_of() { dpkg-deb -f "$1" Architecture; }
[ "$(arch_of "$native")" != "$(arch_of "$other")" ] ||
  fail "both packages are for $(arch_of "$native")"

# Mode, path and link target of every entry; sizes and times differ by nature.
listing() { dpkg-deb -c "$1" | awk '{ m = $1; $1=$2=$3=$4=$5=""; sub(/^ +/, ""); print m, $0 }' | sort; }
if ! diff <(listing "$native") <(listing "$other") >/dev/null; then
  diff <(listing "$native") <(listing "$other") >&2
  fail "the file lists differ ($(arch_of "$native") <, $(arch_of "$other") >)"
fi

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/a" "$dir/b"
dpkg-deb -x "$native" "$dir/a"
dpkg-deb -x "$other" "$dir/b"
program=usr/lib/rmp/rmp
machine() { file -b "$1" | cut -d, -f2 | sed 's/^ *//'; }
[ "$(machine "$dir/a/$program")" = x86-64 ] || [ "$(arch_of "$native")" != amd64 ] ||
  fail "the amd64 package's program is built for $(machine "$dir/a/$program")"
[ "$(machine "$dir/b/$program")" = "ARM aarch64" ] || [ "$(arch_of "$other")" != arm64 ] ||
  fail "the arm64 package's program is built for $(machine "$dir/b/$program")"
(cd "$dir/a" && find . -type f ! -path "./$program") | sort | while read -r f; do
  cmp -s "$dir/a/$f" "$dir/b/$f" || { echo "packages: ${f#./} differs" >&2; exit 1; }
done || exit 1

names() { dpkg-deb -f "$1" "$2" | sed 's/([^)]*)//g; s/ //g' | tr ',' '\n' | sort; }
for field in Depends Suggests; do
  [ "$(names "$native" $field)" = "$(names "$other" $field)" ] ||
    fail "$field differ: $(dpkg-deb -f "$native" $field) / $(dpkg-deb -f "$other" $field)"
done
echo "packages: the same ($(basename "$native"), $(basename "$other"))"
