#!/usr/bin/env bash
# How often each word occurs in Portuguese text that Debian ships, for the
# ranking of the folded index (mkdict --frequencies): the European
# Portuguese manual pages (/usr/share/man/pt), each occurrence counted ten
# times, so that where the two spellings differ (género, gênero) the
# European one leads; and the Brazilian message catalogues
# (/usr/share/locale/pt_BR) and manual pages (/usr/share/man/pt_BR), once;
# and, once, Brazilian prose: the Foca GNU/Linux guide (focalinux-text) and
# the GIMP manual (gimp-help-pt-br), which bring the words of sentences that
# catalogues and manual pages seldom use.
# The European catalogues (/usr/share/locale/pt) are left out on purpose:
# coverage.sh and the suggestion figures measure on them, so the ranking
# never sees the text it is judged on.
#   data/scripts/frequencies.sh OUT.frq
# Writes "count<TAB>word" lines, words in small letters, most frequent
# first; words seen fewer than three times are left out. Besides the folded
# index, the typo index ranks the words one slip from a typed word by it.
# The committed list keeps, for the words that fold as another word does,
# the counts of the run that first ranked the folded index; the other words
# were added from a later run on another set of installed packages, which
# leaves the folded index as it was; the words the Brazilian prose brought
# were added last, with their counts in the prose alone, the lines already
# there unchanged.
set -euo pipefail
out=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for catalogue in /usr/share/locale/pt_BR/LC_MESSAGES/*.mo; do
  msgunfmt "$catalogue" 2>/dev/null | sed -n 's/^msgstr[^"]*"\(.*\)"$/\1/p; s/^"\(.*\)"$/\1/p' || true
done > "$work/brazilian"
manual_pages() {
  for page in $(find "$1" -type f -name '*.gz' 2>/dev/null | sort); do
    zcat "$page" | grep -v '^\.\\"' | sed 's/^\.[A-Za-z]* *//; s/\\f[A-Z]//g; s/\\(..//g; s/\\[-&e ]//g'
  done
}
manual_pages /usr/share/man/pt_BR >> "$work/brazilian"
for file in /usr/share/doc/focalinux/text/*/index.txt.gz /usr/share/gimp/2.0/help/pt_BR/index.html; do
  [ -e "$file" ] || { echo "frequencies: $file is missing (apt-get install focalinux-text gimp-help-pt-br)" >&2; exit 2; }
done
zcat /usr/share/doc/focalinux/text/*/index.txt.gz >> "$work/brazilian"
python3 - /usr/share/gimp/2.0/help/pt_BR/*.html >> "$work/brazilian" <<'PY'
import html, re, sys
for path in sys.argv[1:]:
    page = open(path, encoding="utf-8", errors="replace").read()
    page = re.sub(r"(?s)<(script|style|pre|code)\b.*?</\1>", " ", page)
    print(html.unescape(re.sub(r"<[^>]+>", " ", page)))
PY
manual_pages /usr/share/man/pt > "$work/european"
python3 - "$work/european" "$work/brazilian" > "$out" <<'PY'
import collections, re, sys
counts = collections.Counter()
for path, weight in ((sys.argv[1], 10), (sys.argv[2], 1)):
    for line in open(path, encoding="utf-8", errors="replace"):
        line = re.sub(r'\\[ntr"\\]', " ", line)
        line = re.sub(r"%[-0-9.*]*[a-zA-Z]", " ", line)
        for word in re.findall(r"[^\W\d_]+(?:['-][^\W\d_]+)*", line):
            counts[word.lower()] += weight
for word, count in sorted(counts.items(), key=lambda item: (-item[1], item[0])):
    if count >= 3:
        print(f"{count}\t{word}")
PY
