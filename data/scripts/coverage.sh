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
for catalogue in /usr/share/locale/pt/LC_MESSAGES/*.mo; do msgunfmt "$catalogue" 2>/dev/null || true; done > "$work/all.po"
python3 - "$work/all.po" > "$work/words" <<'PY'
import re, sys
texts, current = [], None
for line in open(sys.argv[1], encoding="utf-8", errors="replace"):
    line = line.rstrip("\n")
    if line.startswith("msgstr"):
        current = [line[line.index('"'):]]
        texts.append(current)
    elif line.startswith('"') and current is not None:
        current.append(line)
    else:
        current = None
for parts in texts:
    text = "".join(part[1:-1] for part in parts)
    text = re.sub(r'\\[ntr"\\]', " ", text)
    text = re.sub(r"%[-0-9.*]*[a-zA-Z]", " ", text)
    for word in re.findall(r"[^\W\d_]+(?:['-][^\W\d_]+)*", text):
        print(word)
PY
total=$(wc -l < "$work/words")
ours=$("$build/tools/lexavo-tools" unknownwords "$build/languages/kelva/poreng.sbs" "$build/languages/kelva/poreng" < "$work/words" | wc -l)
theirs=$(hunspell -d pt_PT -l -i utf-8 < "$work/words" | wc -l)
awk -v t="$total" -v o="$ours" -v h="$theirs" 'BEGIN {
  printf "%d words; not found by findWord: %d (%.2f%%); not known to hunspell: %d (%.2f%%); difference %.2f points\n",
         t, o, 100 * o / t, h, 100 * h / t, 100 * (o - h) / t }'
