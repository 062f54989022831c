# Channel files in a real terminal: a file named on the command line is loaded and titled; F3
# opens the file prompt, another file is picked from its list with the keyboard and loaded; File,
# Save as writes the table under a new name, byte for byte what the writer makes of that file; a
# FIFO typed into the prompt is refused at once; an Open agreed to and then cancelled still asks
# before leaving.
set -u
. "$(dirname "$0")/lib.sh"
RMP=$(realpath "$1")
SRC=$(realpath "$2")

work=$(mktemp -d)
trap 'e2e_stop; rm -rf "$work"' EXIT
cp "$SRC/data/CLUB.RMP" "$SRC/data/SAMPLE.RMP" "$work/"

E2E_DIR="$work" e2e_start "$RMP" --simulate "$work/radio.img" --no-delays CLUB.RMP
e2e_wait "EEPROM Programmer Software"
e2e_wait "CLUB.RMP"
e2e_wait "145.6750"

# ---- F3: the prompt lists both files; type-ahead picks SAMPLE.RMP ----------------------------
e2e_keys F3
e2e_wait "OPEN FILE"
e2e_wait "SAMPLE.RMP"
e2e_wait "Directories"
e2e_keys Tab
e2e_type S
e2e_wait "$work/SAMPLE.RMP"
e2e_keys Enter
e2e_wait_gone "OPEN FILE"
# The title is the chosen path: its end when it is longer than the frame.
title=$(e2e_row 1)
grep -qF "SAMPLE.RMP" <<<"$title" || e2e_fail "title does not name SAMPLE.RMP: $title"
grep -qF "CLUB.RMP" <<<"$title" && e2e_fail "title still names CLUB.RMP"

# ---- File, Save as: a new name, in the case typed ---------------------------------------------
e2e_keys M-f
e2e_wait "Save as..."
e2e_type a
e2e_wait "SAVE FILE AS"
e2e_type "Copy Of Sample.rmp"
e2e_keys Enter
e2e_wait_gone "SAVE FILE AS"
e2e_wait "Copy Of Sample.rmp"
[ -f "$work/Copy Of Sample.rmp" ] || e2e_fail "no file written under the new name"
# The sample files are the writer's own output, so loading and saving one gives it back.
cmp -s "$work/Copy Of Sample.rmp" "$SRC/data/SAMPLE.RMP" ||
  e2e_fail "the saved file differs from the writer's output"

# ---- F3 on a FIFO: refused at once, never waited on -----------------------------------------
mkfifo "$work/pipe.rmp"
e2e_keys F3
e2e_wait "OPEN FILE"
e2e_type "pipe.rmp"
e2e_keys Enter
e2e_wait "File Not Found or Cannot Open File" 1
e2e_keys Enter
e2e_wait_gone "File Not Found or Cannot Open File"
e2e_wait_gone "OPEN FILE"
e2e_row 1 | grep -qF "Copy Of Sample.rmp" || e2e_fail "the title changed after the refused FIFO"

# ---- an Open agreed to and then cancelled keeps the work unsaved: leaving asks --------------
e2e_keys Down Down Down Enter
e2e_wait "Channel Number: 003"
e2e_type "146.52"
e2e_keys Enter
e2e_wait "146.5200"
e2e_keys F3
e2e_wait "Channel Table Not Saved.  Are You Sure?"
e2e_keys y
e2e_wait "OPEN FILE"
e2e_keys Escape
e2e_wait_gone "OPEN FILE"
e2e_wait "146.5200"
e2e_keys M-x
e2e_wait "Channel Table Not Saved.  Are You Sure?"
e2e_keys y
e2e_wait_exit >/dev/null
exit 0
