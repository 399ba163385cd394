#!/usr/bin/env bash
# The exit status of `lexavo attach` is its program's.
#   attach_status_test.sh LEXAVO DISKDIR
. "$(dirname "$0")/attach_lib.sh"

# A program that ends by itself: its status comes back. The script lasts
# until it has gone: it says "fim" as its last act before exit.
cat >"$work/ends.lxs" <<'SCRIPT'
wait fim
settle
SCRIPT
attach ends.lxs sh -c 'sleep 0.3; printf fim; exit 7'
check "the program's exit status comes back" 7 "$status"

# A program that cannot start: a clear message and status 127.
printf 'settle\n' >"$work/idle.lxs"
attach idle.lxs no-such-program-here
check "a missing program gives 127" 127 "$status"
check "and says why" "lexavo attach: cannot start no-such-program-here: no such program" "$(head -n 1 "$work/out")"

finish
