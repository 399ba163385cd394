#!/usr/bin/env bash
# `lexavo unknownwords` on the shipped Portuguese dictionary: running text
# in, each word the search misses out, one a line, status 0; a command
# line without a dictionary gives status 2.
set -euo pipefail
lexavo=$1
dictionary=$2
got=$(printf 'A casa é bonita, mas o cão-de-guarda xyzzy não.\nqwerty casa\n' |
      "$lexavo" unknownwords "$dictionary.sbs" "$dictionary")
expected=$'cão-de-guarda\nxyzzy\nqwerty'
if [ "$got" != "$expected" ]; then
  printf 'unknownwords printed:\n%s\nexpected:\n%s\n' "$got" "$expected"
  exit 1
fi
status=0
"$lexavo" unknownwords </dev/null 2>/dev/null || status=$?
[ "$status" -eq 2 ] || { echo "no dictionary named gave status $status, not 2"; exit 1; }
