#!/usr/bin/env bash
# kelva's spell checking while typing into nano under `lexavo attach`,
# switched on in the setup window.
#   attach_kelva_spell_test.sh LEXAVO DISKDIR
. "$(dirname "$0")/attach_lib.sh"

# An unknown word and Space open Suggested Spelling, Enter takes the first
# suggestion, and kelva replaces the word.
printf 'A casa é grande.\n' >"$work/spell.txt"
cat >"$work/spell.lxs" <<SCRIPT
$nano_ready
$setup
key 2
settle
key esc
settle
key end
key space
type mesq
wait A casa é grande. mesq
key space
settle
expect Suggested Spelling
expect 1-mesa
key enter
settle
wait A casa é grande. mesa
$save_and_leave
SCRIPT
attach spell.lxs nano --ignorercfiles spell.txt
check "spell checking in nano: the chosen suggestion replaces the word" "A casa é grande. mesa " "$(cat "$work/spell.txt")"

finish
