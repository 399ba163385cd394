#!/usr/bin/env bash
# Spell-checking coverage of the built Portuguese dictionary against
# hunspell on the same words: the words of the Portuguese message catalogues
# installed on this machine (msgstr texts of /usr/share/locale/pt), split
# the way word capture takes them (letters, with ' and - inside a word).
#   data/scripts/coverage.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$(dirname "$0")/catalogue_words.sh" pt > "$work/words"
total=$(wc -l < "$work/words")
ours=$("$build/tools/lexavo-tools" unknownwords "$build/languages/kelva/poreng.sbs" "$build/languages/kelva/poreng" < "$work/words" | wc -l)
theirs=$(hunspell -d pt_PT -l -i utf-8 < "$work/words" | wc -l)
awk -v t="$total" -v o="$ours" -v h="$theirs" 'BEGIN {
  printf "%d words; not known to the spell check: %d (%.2f%%); not known to hunspell: %d (%.2f%%); difference %.2f points\n",
         t, o, 100 * o / t, h, 100 * h / t, 100 * (o - h) / t }'
