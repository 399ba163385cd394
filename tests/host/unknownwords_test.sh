#!/usr/bin/env bash
# `lexavo unknownwords` on the shipped Portuguese dictionary: running text
# in, each word the spell check misses out, one a line, status 0 (accented
# capitals, hyphenated words and the spelling before 1990 are known); a command
# line without a dictionary gives status 2.
set -euo pipefail
lexavo=$1
dictionary=$2
got=$(printf 'A casa é bonita, mas o cão-de-guarda xyzzy não.\nqwerty casa OPÇÃO palavra-passe fazê-lo acção ÓPTIMO cão-xyzzy\n' |
      "$lexavo" unknownwords "$dictionary.sbs" "$dictionary")
expected=$'xyzzy\nqwerty\ncão-xyzzy'
if [ "$got" != "$expected" ]; then
  printf 'unknownwords printed:\n%s\nexpected:\n%s\n' "$got" "$expected"
  exit 1
fi
status=0
"$lexavo" unknownwords </dev/null 2>/dev/null || status=$?
[ "$status" -eq 2 ] || { echo "no dictionary named gave status $status, not 2"; exit 1; }
