# The manual page as `man` shows it in an 80-column terminal, and --help beside it: every usage
# form of --help starts a line of its own in the SYNOPSIS, every example line of the page comes
# out whole, nothing runs past column 80, and --help names the same files as the page's FILES.
set -u
rmp=$1
src=$2
fail() { echo "manual: $*" >&2; exit 1; }
command -v man >/dev/null || fail "man is not installed"

page=$(MANWIDTH=80 MAN_KEEP_FORMATTING= man -l "$src/doc/rmp.1" 2>/dev/null | col -bx) ||
  fail "man cannot render the page"
[ -n "$page" ] || fail "man rendered nothing"
help=$("$rmp" --help) || fail "--help ends with an error"

# ---- widths ----------------------------------------------------------------------------------
long=$(echo "$page" | awk 'length > 80 { print NR ": " $0 }')
[ -z "$long" ] || fail "page lines past column 80:
$long"
long=$(echo "$help" | awk 'length > 80 { print NR ": " length ": " $0 }')
[ -z "$long" ] || fail "--help lines past column 80:
$long"

# ---- SYNOPSIS --------------------------------------------------------------------------------
synopsis=$(echo "$page" | sed -n '/^SYNOPSIS/,/^[A-Z]/{/^ /p}' | sed 's/^ *//')
forms=$(echo "$help" | sed -n 's/^Usage: //p; /^       rmp /s/^ *//p')
[ "$(echo "$forms" | wc -l)" -ge 2 ] || fail "--help shows no usage forms: $forms"
while IFS= read -r form; do
  echo "$synopsis" | grep -qxF -- "$form" ||
    fail "the SYNOPSIS has no line of its own for '$form':
$synopsis"
done <<<"$forms"
[ "$(echo "$synopsis" | wc -l)" = "$(echo "$forms" | wc -l)" ] ||
  fail "the SYNOPSIS and --help show different forms:
$synopsis"

# ---- example lines ---------------------------------------------------------------------------
# Lines the page's source sets unfilled (.EX/.EE, .nf/.fi) outside the SYNOPSIS, as typed.
examples=$(awk '/^\.SH SYNOPSIS/ { syn = 1; next } /^\.SH/ { syn = 0 }
                /^\.(EX|nf)/ { on = !syn; next } /^\.(EE|fi)/ { on = 0; next }
                on && !/^\./ { gsub(/\\-/, "-"); sub(/^ +/, ""); print }' "$src/doc/rmp.1")
[ "$(echo "$examples" | grep -c 'channel 005')" = 1 ] || fail "the --verify example is not set unfilled"
while IFS= read -r line; do
  [ -n "$line" ] || continue
  echo "$page" | sed 's/^ *//' | grep -qxF -- "$line" || fail "example line wrapped or lost: $line"
done <<<"$examples"

# ---- files -----------------------------------------------------------------------------------
# The page's FILES section, with words hyphenated across a line end joined again.
files=$(echo "$page" | sed -n '/^FILES/,/^[A-Z]/p' | sed -z 's/‐\n *//g')
names() { grep -oE '(^|[^A-Za-z0-9_.])[A-Z][A-Z0-9]*\.[A-Z]{3}\b' | grep -oE '[A-Z][A-Z0-9]*\.[A-Z]{3}' | sort -u; }
in_page=$(echo "$files" | names)
in_help=$(echo "$help" | names)
[ -n "$in_page" ] || fail "no file names in the page's FILES"
[ "$in_page" = "$in_help" ] || fail "--help and FILES name different files:
FILES: $(echo $in_page)
--help: $(echo $in_help)"
for path in '$XDG_CONFIG_HOME/rmp/RMP.CFG' '~/.config/rmp/RMP.CFG' '/usr/lib/rmp'; do
  echo "$files" | grep -qF -- "$path" || fail "FILES does not name $path"
  echo "$help" | tr '\n' ' ' | grep -qF -- "$path" || fail "--help does not name $path"
done
echo "$help" | grep -qi "read from the program's directory" && fail "--help still says the files are only read beside the program"
echo "manual: ok"
