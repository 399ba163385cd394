#!/usr/bin/env bash
# How much running Portuguese text reaches a translation in the built
# poreng: of the words the spell check knows (the search and its retries,
# dictionary/spelling.h), the share for which some spelling it tries finds
# an entry with a translation (`lexavo-tools unknownwords --untranslated`).
# Measured on
#   - the European message catalogues (/usr/share/locale/pt, the text
#     coverage.sh reads): all of them, and their first 50,000 words;
#   - European running text: the Debian Edu manual (debian-edu-doc-pt-pt)
#     and the Debian Reference (debian-reference-pt);
#   - Brazilian running text: the fortune cookies of fortunes-br (jokes,
#     sayings, stories) and the Debian Reference (debian-reference-pt-br).
# A text whose package is not installed is skipped.
# Each text is measured twice: as it is, and without its lone letters
# other than the one-letter words of Portuguese (a, à, e, é, o, ó): a
# letter standing alone in these texts is mostly a variable, an option
# letter, a list marker or a Roman numeral, which the spell check accepts
# but a reader would not call a word.
#   data/scripts/translation_coverage.sh BUILD_DIR
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
tools=$build/tools/lexavo-tools
dictionary=$build/languages/kelva/poreng
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
html_text() { python3 -c '
import html, re, sys
for path in sys.argv[1:]:
    text = open(path, encoding="utf-8", errors="replace").read()
    text = re.sub(r"(?s)<(script|style|pre|code|tt)[^>]*>.*?</\1>", " ", text)
    print(html.unescape(re.sub(r"<[^>]+>", " ", text)))' "$@"; }
without_lone_letters() { python3 -c '
import re, sys
words = set("aàeéoóAÀEÉOÓ")
letter = r"(?<![^\W_\d])(?<![\x27-])([^\W\d_])(?![^\W_\d])(?![\x27-])"
for line in open(sys.argv[1], encoding="utf-8", errors="replace"):
    sys.stdout.write(re.sub(letter, lambda m: m.group(1) if m.group(1) in words else " ", line))' "$1"; }
measure() {
  local name=$1 file=$2
  [ -s "$file" ] || { echo "$name: not installed, skipped"; return; }
  count "$name" "$file"
  without_lone_letters "$file" > "$work/letters"
  count "$name, without lone letters" "$work/letters"
}
count() {
  local name=$1 file=$2
  "$tools" unknownwords --untranslated "$dictionary" < "$file" 2> "$work/counts" > "$work/untranslated"
  python3 - "$name" "$work/counts" "$work/untranslated" <<'PY'
import collections, re, sys
name, counts, untranslated = sys.argv[1:4]
words, unknown, missing = map(int, re.search(r"(\d+) words, (\d+) unknown, (\d+) known", open(counts).read().split("\n")[-2]).groups())
known = words - unknown
common = collections.Counter(open(untranslated, encoding="utf-8").read().split("\n")[:-1]).most_common(12)
print(f"{name}: {words} words, {known} known to the spell check, {known - missing} of them reach a translation "
      f"({100 * (known - missing) / max(known, 1):.2f}%); most frequent without: "
      + ", ".join(f"{w} {n}" for w, n in common))
PY
}
"$here/catalogue_words.sh" pt > "$work/catalogues"
measure "European catalogues" "$work/catalogues"
head -n 50000 "$work/catalogues" > "$work/catalogues50k"
measure "European catalogues, first 50,000 words" "$work/catalogues50k"
html_text /usr/share/doc/debian-edu-doc-pt-pt/debian-edu-bookworm-manual.html > "$work/edu" 2>/dev/null || true
measure "European: Debian Edu manual (debian-edu-doc-pt-pt)" "$work/edu"
html_text /usr/share/debian-reference/*.pt.html > "$work/reference-pt" 2>/dev/null || true
measure "European: Debian Reference (debian-reference-pt)" "$work/reference-pt"
grep -v '^%$' /usr/share/games/fortunes/brasil > "$work/fortunes" 2>/dev/null || true
measure "Brazilian: fortune cookies (fortunes-br)" "$work/fortunes"
html_text /usr/share/debian-reference/*.pt-br.html > "$work/reference-br" 2>/dev/null || true
measure "Brazilian: Debian Reference (debian-reference-pt-br)" "$work/reference-br"
