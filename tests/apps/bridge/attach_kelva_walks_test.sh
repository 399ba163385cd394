#!/usr/bin/env bash
# kelva's spell checking while typing and its document translation, in nano
# under `lexavo attach`; both are switched on in the setup window.
#   attach_kelva_walks_test.sh LEXAVO DISKDIR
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

# Document translation across a paragraph: it walks word by word; each
# word's pop-up takes Enter and 1, but the last, whose one translation is
# taken at once. Past the last word nano's cursor goes no further, so the
# walk finds no word, takes its arrows back and ends by itself: no prompt,
# and a stray key would show in the file.
printf 'casa mesa\ncão livro\n' >"$work/doc.txt"
cat >"$work/document.lxs" <<SCRIPT
$nano_ready
$setup
key 4
settle
key esc
settle
wait 1-casa
key enter
settle
key 1
wait 1-mesa
key enter
settle
key 1
wait 1-cão
key enter
settle
key 1
wait 1-livro
key enter
wait dog book
settle
ticks 100
settle
$save_and_leave
SCRIPT
attach document.lxs nano --ignorercfiles doc.txt
check "document translation in nano: every word translated, nothing else changed" "house bench
dog book" "$(cat "$work/doc.txt")"

finish
