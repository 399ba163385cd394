#!/usr/bin/env bash
# nano under `lexavo attach`: text with the letters of code page 860 typed
# and saved as UTF-8, with and without --codepage.
#   attach_nano_test.sh LEXAVO DISKDIR
. "$(dirname "$0")/attach_lib.sh"

# The end of the line, text with letters of code page 860, save, leave.
printf 'A casa é grande.\n' >"$work/casa.txt"
cat >"$work/nano.lxs" <<SCRIPT
$nano_ready
expect A casa é grande.
key End
type  Não, ação!
wait A casa é grande. Não, ação!
$save_and_leave
SCRIPT
attach nano.lxs nano --ignorercfiles casa.txt
check "nano ends with status 0" 0 "$status"
check "nano saved the typed letters as UTF-8" "A casa é grande. Não, ação!" "$(cat "$work/casa.txt")"

# Without --codepage the PC starts in the page of kelva's dictionary (860 for
# poreng), so every Portuguese letter typed reaches nano.
: >"$work/letras.txt"
cat >"$work/letras.lxs" <<SCRIPT
$nano_ready
type Não há lições sem atenção
wait Não há lições sem atenção
$save_and_leave
SCRIPT
attach_plain letras.lxs nano --ignorercfiles letras.txt
check "nano with no --codepage saves every letter typed" "Não há lições sem atenção" "$(cat "$work/letras.txt")"

finish
