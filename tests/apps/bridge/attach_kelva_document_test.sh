#!/usr/bin/env bash
# kelva's document translation in nano under `lexavo attach`, switched on
# in the setup window.
#   attach_kelva_document_test.sh LEXAVO DISKDIR
. "$(dirname "$0")/attach_lib.sh"

# Document translation across a paragraph: it walks word by word; each
# word's pop-up takes Enter and 1, but the last, whose one translation is
# taken at once. Past the last word nano's cursor goes no further, so the
# walk finds no word, takes its arrows back and ends by itself: no prompt,
# and a stray key would show in the file.
printf 'casa mesa\ncão ponte\n' >"$work/doc.txt"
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
wait 1-ponte
key enter
wait dog bridge
settle
ticks 100
settle
$save_and_leave
SCRIPT
attach document.lxs nano --ignorercfiles doc.txt
check "document translation in nano: every word translated, nothing else changed" "house table
dog bridge" "$(cat "$work/doc.txt")"

finish
