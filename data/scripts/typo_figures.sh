#!/usr/bin/env bash
# The spell check on running prose, against hunspell pt_PT and pt_BR, in
# one run on the same words:
#   - the share of the words of each text that `lexavo unknownwords` and
#     `hunspell -l` flag;
#   - typing slips made from the text's words (a letter dropped, struck
#     twice, swapped with the next one, or a neighbouring key of the
#     Portuguese keyboard struck instead): how often the first suggestion of
#     `lexavo suggest` and of `hunspell -a` is the intended word, and how
#     often it is among the first five; the time a word takes;
#   - accented words of the text typed without their accents, where the
#     unaccented form is no word: how often the first suggestion is right.
# European text: the Debian Reference in Portuguese (debian-reference-pt)
# and the Debian Edu manual for Portugal (debian-edu-doc-pt-pt); Brazilian
# text: the Brazilian fortune cookies (fortunes-br). Neither catalogues nor
# manual pages, and none of it in the frequency list that ranks the
# suggestions. The slips are drawn with a fixed seed, so a run repeats.
# The edit costs were set on the slips of seed 27; other seeds are slips
# the costs never saw.
#   data/scripts/typo_figures.sh BUILD_DIR [SLIPS [SEED]]
set -euo pipefail
build=$1
slips=${2:-600}
seed=${3:-27}
lexavo=$build/host/lexavo
for file in /usr/share/debian-reference/debian-reference.pt.txt.gz \
            /usr/share/doc/debian-edu-doc-pt-pt/debian-edu-bookworm-manual.html /usr/share/games/fortunes/brasil; do
  [ -e "$file" ] || { echo "typo_figures: $file is missing (apt-get install debian-reference-pt debian-edu-doc-pt-pt fortunes-br)" >&2; exit 2; }
done
python3 - "$lexavo" "$build/languages/kelva/poreng" "$slips" "$seed" <<'PY'
import gzip, html, random, re, subprocess, sys, time, unicodedata
import os
lexavo, dictionary, slips, seed = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
# TYPO_MISSES=FILE lists each slip: the text, the word, the slip and lexavo's list.
misses = os.environ.get("TYPO_MISSES")

def fold(word):
    return "".join(c for c in unicodedata.normalize("NFD", word) if not unicodedata.combining(c))

def european_text():
    text = gzip.open("/usr/share/debian-reference/debian-reference.pt.txt.gz", "rt", encoding="utf-8", errors="replace").read()
    page = open("/usr/share/doc/debian-edu-doc-pt-pt/debian-edu-bookworm-manual.html", encoding="utf-8", errors="replace").read()
    page = re.sub(r"(?s)<(script|style|pre|code)\b.*?</\1>", " ", page)
    return text + "\n" + html.unescape(re.sub(r"<[^>]+>", " ", page))

def brazilian_text():
    return open("/usr/share/games/fortunes/brasil", encoding="utf-8", errors="replace").read()

def words_of(text):
    return re.findall(r"[^\W\d_]+(?:['-][^\W\d_]+)*", text)

def run(command, lines):
    start = time.perf_counter()
    out = subprocess.run(command, input="".join(l + "\n" for l in lines), capture_output=True, text=True, check=True).stdout
    return out, time.perf_counter() - start

def flagged_by_lexavo(words):
    out, _ = run([lexavo, "unknownwords", dictionary], words)
    return out.splitlines()

def flagged_by_hunspell(locale, words):
    out, _ = run(["hunspell", "-d", locale, "-l", "-i", "utf-8"], words)
    return out.splitlines()

def known_set(words, flagged):
    bad = set(flagged)
    return {w for w in words if w not in bad}

def lexavo_lists(words, variety):
    out, seconds = run([lexavo, "suggest", "--variety", variety, dictionary], words)
    lists = [line.split("\t")[1:] for line in out.splitlines()]
    return lists, seconds

def hunspell_lists(locale, words):
    # "^" keeps a word from being read as a command; each line is answered
    # by a line a word and an empty line.
    out, seconds = run(["hunspell", "-d", locale, "-a", "-i", "utf-8"], ["^" + w for w in words])
    lists, group = [], []
    for line in out.splitlines()[1:]:
        if line != "":
            group.append(line)
            continue
        first = group[0] if group else ""
        lists.append(first.split(": ", 1)[1].split(", ") if first.startswith("&") else [])
        group = []
    return lists, seconds

def score(wanted, lists):
    first = sum(1 for w, l in zip(wanted, lists) if l and l[0].lower() == w.lower())
    five = sum(1 for w, l in zip(wanted, lists) if any(s.lower() == w.lower() for s in l[:5]))
    n = max(len(wanted), 1)
    return f"first {100 * first / n:.1f}%, first five {100 * five / n:.1f}%"

ROWS = ["qwertyuiop", "asdfghjklç", "zxcvbnm"]
def neighbours(letter):
    base = fold(letter.lower())
    for r, row in enumerate(ROWS):
        c = row.find(base)
        if c < 0:
            continue
        out = [row[c + d] for d in (-1, 1) if 0 <= c + d < len(row)]
        if r > 0:
            out += [ROWS[r - 1][i] for i in (c, c + 1) if i < len(ROWS[r - 1])]
        if r + 1 < len(ROWS):
            out += [ROWS[r + 1][i] for i in (c - 1, c) if 0 <= i < len(ROWS[r + 1])]
        return out
    return []

def slip(word, rng):
    kind = rng.choice(["drop", "double", "swap", "neighbour"])
    i = rng.randrange(len(word))
    if kind == "drop":
        return word[:i] + word[i + 1:]
    if kind == "double":
        return word[:i] + word[i] + word[i:]
    if kind == "swap":
        i = min(i, len(word) - 2)
        return word[:i] + word[i + 1] + word[i] + word[i + 2:]
    near = neighbours(word[i])
    return word[:i] + rng.choice(near) + word[i + 1:] if near else word

def figures(name, text, locale, variety):
    words = words_of(text)
    lexavo_flagged = flagged_by_lexavo(words)
    pt_flagged = flagged_by_hunspell("pt_PT", words)
    br_flagged = flagged_by_hunspell("pt_BR", words)
    n = len(words)
    print(f"{name}: {n} words; flagged: lexavo {100 * len(lexavo_flagged) / n:.2f}%, "
          f"hunspell pt_PT {100 * len(pt_flagged) / n:.2f}%, pt_BR {100 * len(br_flagged) / n:.2f}%")
    distinct = sorted(set(words))
    known = known_set(distinct, lexavo_flagged) & known_set(distinct, flagged_by_hunspell(locale, distinct))
    rng = random.Random(seed)
    pool = sorted(w for w in known if w.islower() and 4 <= len(w) <= 20 and "-" not in w and "'" not in w)
    chosen = rng.sample(pool, min(slips * 2, len(pool)))
    made = [(w, slip(w, rng)) for w in chosen]
    candidates = [t for _, t in made]
    lexavo_unknown = set(flagged_by_lexavo(candidates))
    hunspell_unknown = set(flagged_by_hunspell("pt_PT", candidates)) & set(flagged_by_hunspell("pt_BR", candidates))
    pairs = [(w, t) for w, t in made if t != w and t in lexavo_unknown and t in hunspell_unknown][:slips]
    wanted, typed = [w for w, _ in pairs], [t for _, t in pairs]
    ours, seconds = lexavo_lists(typed, variety)
    _, overhead = lexavo_lists(typed[:1], variety)
    if misses:
        with open(misses, "a", encoding="utf-8") as out:
            for w, t, l in zip(wanted, typed, ours):
                out.write(f"{name[:4]}\t{w}\t{t}\t{' '.join(l)}\n")
    pt, pt_seconds = hunspell_lists("pt_PT", typed)
    br, br_seconds = hunspell_lists("pt_BR", typed)
    per_word = 1e6 * max(seconds - overhead, 0) / max(len(typed), 1)
    print(f"{name}: {len(typed)} slips; lexavo (variety {variety}) {score(wanted, ours)}, {per_word:.0f} µs a word "
          f"({seconds:.2f} s with loading); hunspell pt_PT {score(wanted, pt)}, {pt_seconds:.1f} s; "
          f"pt_BR {score(wanted, br)}, {br_seconds:.1f} s")
    accented = sorted(w for w in known if w.lower() != fold(w.lower()) and w.islower())
    stripped = [fold(w) for w in accented]
    not_words = set(flagged_by_lexavo(stripped))
    sample = [(w, s) for w, s in zip(accented, stripped) if s in not_words]
    wanted, typed = [w for w, _ in sample], [s for _, s in sample]
    ours, _ = lexavo_lists(typed, variety)
    pt, _ = hunspell_lists("pt_PT", typed)
    br, _ = hunspell_lists("pt_BR", typed)
    print(f"{name}: {len(typed)} accented words typed without accents, the unaccented form no word; "
          f"lexavo {score(wanted, ours)}; hunspell pt_PT {score(wanted, pt)}; pt_BR {score(wanted, br)}")

figures("European (debian-reference-pt, debian-edu-doc-pt-pt)", european_text(), "pt_PT", "pt")
figures("Brazilian (fortunes-br)", brazilian_text(), "pt_BR", "br")
PY
