#!/usr/bin/env bash
# kelva in nano under `lexavo attach`: a translation typed in place of the
# word, keys typed meanwhile kept in order, a cancelled pop-up that leaves
# the screen as it was. nano shows the cursor's column (-c), so a script
# sees that the arrows have reached it before the hotkey reads the word.
#   attach_kelva_nano_test.sh LEXAVO DISKDIR
. "$(dirname "$0")/attach_lib.sh"

# The cursor behind "casa" (column 7 as nano counts), as nano shows it.
behind_casa="$nano_ready
$(printf 'key right\n%.0s' 1 2 3 4 5 6)
wait col  7/17"

# The translation hotkey, Enter on the word, 1 for its first translation;
# kelva erases the word and types "house", and nano saves it as UTF-8.
printf 'A casa é grande.\n' >"$work/casa.txt"
cat >"$work/translate.lxs" <<SCRIPT
$behind_casa
screen
$translate_casa
$save_and_leave
SCRIPT
attach translate.lxs nano -c --ignorercfiles casa.txt
check "nano: kelva's translation saved in place of the word" "A house é grande." "$(cat "$work/casa.txt")"

# Keys typed 2 ticks after choosing the translation, while kelva still
# erases the word, wait until its replacement is typed and then follow it
# in order.
printf 'A casa é grande.\n' >"$work/casa.txt"
cat >"$work/typeahead.lxs" <<SCRIPT
$behind_casa
$hotkey
key enter
settle
key 1
ticks 2
type  bonita
settle
wait A house bonita é grande.
$save_and_leave
SCRIPT
attach typeahead.lxs nano -c --ignorercfiles casa.txt
check "nano: keys typed just after choosing come after the translation" "A house bonita é grande." "$(cat "$work/casa.txt")"

# A pop-up over nano and Esc: the screen afterwards is the screen before,
# cell for cell.
printf 'A casa é grande.\n' >"$work/keep.txt"
cat >"$work/cancel.lxs" <<SCRIPT
$behind_casa
screen
$hotkey
key esc
settle
screen
key ctrl+x
wait-row 0
settle
SCRIPT
attach cancel.lxs nano -c --ignorercfiles keep.txt
awk '/^\+-/ { part++ } { print > ("'"$work"'/screen-" int((part + 1) / 2)) }' "$work/out"
check "a cancelled pop-up leaves nano's screen as it was" "" "$(diff "$work/screen-1" "$work/screen-2")"
check "and the file as it was" "A casa é grande." "$(cat "$work/keep.txt")"

finish
