# Two builds of the program, for two architectures (amd64 and arm64 run under qemu-user), given the
# same seeded inputs write the same bytes: channel files, CSV lists, EEPROM images, backups, bus
# traces and the history, with the same messages and exit status. The inputs carry bytes above
# 0x7F wherever a reader meets them (names and comments in CSV lists, CP437 and stray bytes in
# channel files, whole images of random bytes), where a char that is signed on one and unsigned
# on the other would part them.
#   bash tests/arch/same_bytes_test.sh RMP_A RMP_B [CASES [JOBS]]
set -u
rmp_a=$(realpath "$1")
rmp_b=$(realpath "$2")
cases=${3:-30}
jobs=${4:-$(nproc 2>/dev/null || echo 2)}
fail() { echo "same bytes: $*" >&2; exit 1; }
for p in "$rmp_a" "$rmp_b"; do [ -x "$p" ] || fail "no program at $p"; done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C

# A CSV list of random rows: locations in order with gaps, frequencies on and off the raster,
# offsets, tones known and unknown, and names and comments of random bytes (some above 0x7F).
random_csv() {
  awk -v seed="$1" 'function pick(n) { return int(rand() * n) }
  function junk(n,   s, i) { s = ""; for (i = 0; i < n; i++) s = s sprintf("%c", 32 + pick(224)); gsub(/[,"\r\n]/, "x", s); return s }
  BEGIN {
    srand(seed)
    print "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,DtcsPolarity,RxDtcsCode,CrossMode,Mode,TStep,Skip,Power,Comment,URCALL,RPT1CALL,RPT2CALL,DVCODE"
    split("67.0 71.9 88.5 100.0 123.0 151.4 203.5 250.3 69.3", tones, " ")
    split(",+,-,split", duplex, ",")
    split(",Tone,TSQL,DTCS", tone, ",")
    loc = pick(5)
    while (loc < 200) {
      mhz = 128 + pick(48); khz = pick(2) ? pick(200) * 5000 : pick(80) * 12500
      if (pick(10) == 0) khz += 100 * pick(10)
      printf "%d,%s,%d.%06d,%s,%d.%06d,%s,%s,%s,023,NN,023,Tone->Tone,FM,5.00,,,%s,,,,\r\n",
        loc, pick(3) ? "" : junk(pick(12)), mhz, khz, duplex[1 + pick(4)], pick(3), pick(40) * 25000,
        tone[1 + pick(4)], tones[1 + pick(9)], tones[1 + pick(9)], pick(4) ? "" : junk(pick(20))
      loc += 1 + pick(pick(3) ? 2 : 30)
    }
  }'
}

# 2048 random bytes with a valid information block header, so that the radio answers and its
# blocks, not its absence, are what is read.
random_image() {
  awk -v seed="$1" 'BEGIN { srand(seed)
    for (i = 0; i < 2048; i++) { b = int(rand() * 256)
      if (i == 0) b = 165; if (i == 6) b = int(rand() * 2); if (i == 7) b = 16 * int(rand() * 10) + 9
      printf "%c", b } }'
}

# The bytes of FILE past its first SKIP lines with COUNT of them, at seeded places, replaced by
# seeded bytes.
damaged() {
  local file=$1 seed=$2 count=$3 skip=$4 size from
  size=$(stat -c %s "$file")
  from=$(head -n "$skip" "$file" | wc -c)
  [ "$from" -lt "$size" ] || from=0
  cp "$file" "$file.damaged"
  awk -v seed="$seed" -v from="$from" -v size="$size" -v count="$count" 'BEGIN { srand(seed)
    for (i = 0; i < count; i++) print from + int(rand() * (size - from)), int(rand() * 256) }' |
    while read -r at byte; do
      printf "$(printf '\\%03o' "$byte")" | dd of="$file.damaged" bs=1 seek="$at" conv=notrunc status=none
    done
}

# Every command of one case, in DIR, by PROGRAM; each one's output and status kept in DIR.
run_case() {
  local rmp=$1 dir=$2
  (
    cd "$dir" || exit 1
    export XDG_STATE_HOME="$dir/state" HOME="$dir"
    cmd() { local name=$1; shift; "$rmp" "$@" >"$name.out" 2>"$name.err"; echo $? >"$name.status"; }
    cmd convert-in --convert list.csv table.rmp
    cmd convert-out --convert table.rmp table.csv
    cmd write --simulate radio.img --no-delays --trace write.vcd --write table.rmp
    cmd read --simulate radio.img --no-delays --read read.rmp
    cmd read-csv --simulate radio.img --no-delays --read read.csv
    cmd verify --simulate radio.img --no-delays --verify list.csv
    cmd backup --simulate radio.img --no-delays --backup backup.img
    cmd info --simulate radio.img --no-delays --info
    cmd random-read --simulate random.img --no-delays --read random.rmp
    cmd random-restore --simulate radio.img --no-delays --restore random.img
    cmd random-after --simulate radio.img --no-delays --backup after.img
    cmd damaged-rmp --convert damaged.rmp damaged.csv
    cmd damaged-csv --convert damaged.csv damaged-again.rmp
    rm -f ./*.lock
    # Backups are named after the wall clock, and the history says when: each backup is given
    # its place in the history for a name, and the times are set aside.
    n=0
    for b in $(grep -ohE '[0-9]{8}-[0-9]{6}(-[0-9]+)?\.img' state/rmp/history.log 2>/dev/null | awk '!seen[$0]++'); do
      n=$((n + 1))
      [ -e "state/rmp/backups/$b" ] && mv "state/rmp/backups/$b" "state/rmp/backups/backup-$n.img"
      sed -i "s/$b/backup-$n.img/g" state/rmp/history.log ./*.out ./*.err
    done
    [ -f state/rmp/history.log ] && sed -i -E 's/^[0-9-]+ [0-9:]+\t//' state/rmp/history.log
    true
  )
}

# One seeded case in a directory of its own; its failure is the file "failed" there.
one_case() {
  local seed=$1 dir=$work/case-$1
  mkdir -p "$dir/in"
  random_csv "$seed" >"$dir/in/list.csv"
  random_image "$seed" >"$dir/in/random.img"
  # A channel file the program wrote, damaged: the reader meets CP437 and stray bytes in it.
  "$rmp_a" --convert "$dir/in/list.csv" "$dir/in/damaged.rmp" >/dev/null 2>&1 ||
    cp "$fixtures/golden.rmp" "$dir/in/damaged.rmp"
  # Past the settings now and then, so that the rows are read too.
  damaged "$dir/in/damaged.rmp" "$seed" $((1 + seed % 6)) $((seed % 3 ? 35 : 0))
  mv "$dir/in/damaged.rmp.damaged" "$dir/in/damaged.rmp"
  cp "$dir/in/list.csv" "$dir/in/damaged.csv"
  damaged "$dir/in/damaged.csv" "$((seed + 1000))" $((1 + seed % 9)) 1
  mv "$dir/in/damaged.csv.damaged" "$dir/in/damaged.csv"
  cp -r "$dir/in" "$dir/a"
  cp -r "$dir/in" "$dir/b"
  run_case "$rmp_a" "$dir/a"
  run_case "$rmp_b" "$dir/b"
  # Each case must have written something of each kind, or the comparison shows nothing.
  for f in table.rmp table.csv radio.img write.vcd read.rmp read.csv backup.img state/rmp/history.log; do
    if [ ! -s "$dir/a/$f" ]; then
      echo "case $seed: $f was not written ($(head -3 "$dir/a/convert-in.err"))" >"$dir/failed"
      return
    fi
  done
  if ! diff -r "$dir/a" "$dir/b" >"$dir/diff" 2>&1; then
    { echo "case $seed: the two programs wrote different bytes"; head -40 "$dir/diff"; } >"$dir/failed"
    return
  fi
  rm -rf "$dir"
}

# The cases run side by side, JOBS at a time.
fixtures=$(cd "$(dirname "$0")/../fixtures" && pwd)
running=0
for seed in $(seq 1 "$cases"); do
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
  one_case "$seed" &
  running=$((running + 1))
done
wait
failed=$(cat "$work"/case-*/failed 2>/dev/null)
[ -z "$failed" ] || fail "$failed"
echo "same bytes: $cases cases, $(basename "$(dirname "$rmp_a")") and $(basename "$(dirname "$rmp_b")") agree"
