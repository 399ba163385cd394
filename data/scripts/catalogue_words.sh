#!/usr/bin/env bash
# The words of Debian's message catalogues of one locale (the msgstr texts
# of /usr/share/locale/LOCALE/LC_MESSAGES/*.mo), one a line, in the order
# they stand, split the way word capture takes them (letters, with ' and -
# inside a word).
#   data/scripts/catalogue_words.sh LOCALE
set -euo pipefail
locale=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for catalogue in /usr/share/locale/"$locale"/LC_MESSAGES/*.mo; do msgunfmt "$catalogue" 2>/dev/null || true; done > "$work/all.po"
python3 - "$work/all.po" <<'PY'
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
