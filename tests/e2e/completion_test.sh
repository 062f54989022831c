# The bash completion script against the program's own --help: every option the help lists is
# offered and nothing else, --port offers LPTn=NAME, and file arguments offer their files.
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

help_opts=$("$rmp" --help | grep -oE '^  --[a-z][a-z-]*|^  --( |$)' | sed 's/ *$//; s/^ *//' | sort -u)
[ -n "$help_opts" ] || fail "no options found in --help"
offered=$(complete_words -- | sort -u)
missing=$(comm -23 <(echo "$help_opts") <(echo "$offered"))
extra=$(comm -13 <(echo "$help_opts") <(echo "$offered"))
[ -z "$missing" ] || fail "--help lists options the completion does not offer: $missing"
[ -z "$extra" ] || fail "the completion offers options --help does not list: $extra"
complete_words --ve | grep -qx -- --version || fail "--ve does not complete to --version"

ports=$(complete_words --port "")
for n in LPT1 LPT2 LPT3; do
  echo "$ports" | grep -q "^$n=" || fail "--port offers no $n= choice: $ports"
done
echo "$ports" | grep -vq '^LPT[123]=[^ ]' && fail "--port offers something else: $ports"
# With "=" a word break, bash hands over LPT2, = and the start of the name.
after=$(complete_words --port LPT2 = "")
[ -n "$after" ] || fail "--port LPT2= offers no port name"
echo "$after" | grep -q = && fail "--port LPT2= offers names with '=': $after"

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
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
echo "completion: ok"
