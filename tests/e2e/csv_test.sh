# CSV channel lists in a real terminal: F3 on a CSV list shows the import report with the lines
# left out or changed and, once it is closed, the rows that came in, under the list's name with
# .RMP; File, Save as x.csv writes the table as CSV, byte for byte.
set -u
. "$(dirname "$0")/lib.sh"
RMP=$(realpath "$1")

work=$(mktemp -d)
trap 'e2e_stop; rm -rf "$work"' EXIT
printf '%s\r\n' \
  'Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,DtcsPolarity,RxDtcsCode,CrossMode,Mode' \
  '1,"Club, North",145.612500,-,0.600000,Tone,100.0,88.5,023,NN,023,Tone->Tone,FM' \
  '7,Digital,145.500000,,0.000000,DTCS,88.5,88.5,023,NN,023,Tone->Tone,FM' \
  '12,UHF,440.000000,+,5.000000,,88.5,88.5,023,NN,023,Tone->Tone,FM' \
  '31,Weather,162.550000,off,0.000000,,88.5,88.5,023,NN,023,Tone->Tone,FM' \
  '40,Split,146.520000,split,147.120000,TSQL,88.5,67.0,023,NN,023,Tone->Tone,FM' >"$work/list.csv"

E2E_DIR="$work" e2e_start "$RMP" --simulate "$work/radio.img" --no-delays
e2e_wait "EEPROM Programmer Software"

# ---- F3 on the list: the report ---------------------------------------------------------------
e2e_keys F3
e2e_wait "OPEN FILE"
e2e_type "list.csv"
e2e_keys Enter
e2e_wait "IMPORT REPORT"
e2e_wait "3 lines imported; left out or changed:"
for line in "Location 7: DTCS 023 not supported, imported without tone" \
            "Location 12: 440.0000 MHz is outside 130.0000-173.9950" \
            "Location 31: transmit inhibited, not imported" \
            "Name, Comment and the other columns are not kept by the radio"; do
  e2e_wait "$line"
done
# F1 is the report's own help page; Esc comes back to the report.
e2e_keys F1
e2e_wait "The Import Report"
e2e_keys Escape
e2e_wait_gone "The Import Report"
e2e_wait "IMPORT REPORT"
e2e_keys Enter
e2e_wait_gone "IMPORT REPORT"

# ---- the rows, the title ---------------------------------------------------------------------
e2e_wait "145.6125"
screen=$(e2e_screen)
for row in "001   │ 145.6125  │ -00.6000 │ Tone  │ 100.0" \
           "007   │ 145.5000  │  00.0000 │ None  │ None"; do
  grep -qF "$row" <<<"$screen" || e2e_fail "row not shown: $row"
done
grep -qF "440.0000" <<<"$screen" && e2e_fail "a row left out is in the table"
# Channel 40 (split) further down.
for _ in 1 2 3 4 5 6; do
  e2e_screen | grep -qF "  040   │" && break
  e2e_keys NPage
done
e2e_wait "040   │ 146.5200  │ +00.6000 │ T/TSQ │  67.0"
grep -qF "list.RMP" <<<"$(e2e_row 1)" || e2e_fail "the title is not the list's name with .RMP: $(e2e_row 1)"

# ---- File, Save as x.csv ---------------------------------------------------------------------
e2e_keys M-f
e2e_wait "Save as..."
e2e_type a
e2e_wait "SAVE FILE AS"
e2e_type "x.csv"
e2e_keys Enter
e2e_wait_gone "SAVE FILE AS"
e2e_wait "x.csv"
printf '%s\r\n' \
  'Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,DtcsPolarity,RxDtcsCode,CrossMode,Mode,TStep,Skip,Power,Comment,URCALL,RPT1CALL,RPT2CALL,DVCODE' \
  '1,,145.612500,-,0.600000,Tone,100.0,88.5,023,NN,023,Tone->Tone,FM,12.50,,,,,,,' \
  '7,,145.500000,,0.000000,,88.5,88.5,023,NN,023,Tone->Tone,FM,5.00,,,,,,,' \
  '40,,146.520000,+,0.600000,TSQL,88.5,67.0,023,NN,023,Tone->Tone,FM,5.00,,,,,,,' >"$work/expected.csv"
[ -f "$work/x.csv" ] || e2e_fail "no x.csv written"
cmp -s "$work/x.csv" "$work/expected.csv" || { diff "$work/expected.csv" "$work/x.csv" >&2; e2e_fail "x.csv differs"; }
[ -e "$work/list.RMP" ] && e2e_fail "a channel file was written beside the list"

# Saved: leaving asks nothing, so Alt-X alone ends the program.
e2e_keys M-x
e2e_wait_exit >/dev/null
exit 0
