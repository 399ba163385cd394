#!/usr/bin/env bash
# Spell-checking figures of the built dictionaries against hunspell, in one
# run on the same words:
#   - the share of the first 50,000 words of the Portuguese message
#     catalogues that `lexavo unknownwords` and `hunspell -d pt_PT -l` flag;
#   - for the first 2,000 distinct words of the whole text with an accented
#     letter, written without accents (nao, informacao), how often the
#     first suggestion of `lexavo suggest` and of `hunspell -a` is the
#     intended word, and how many words a second each handles; then the
#     same on those of the 2,000 that the dictionary holds (the others are
#     misspellings in the text, spellings before 1990, compounds), which no
#     list of the dictionary's words can offer, and on those of them whose
#     unaccented form is no word (numero, modulo and valido are verb forms,
#     so neither checker flags them);
#   - the same suggestion rate for the other pairs, on their own locale's
#     catalogues, where the pair's headwords carry accents (hunspell only
#     where its dictionary for the language is installed).
#   data/scripts/spelling_figures.sh BUILD_DIR
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
lexavo=$build/host/lexavo
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for locale in pt da de ru; do "$here/catalogue_words.sh" "$locale" > "$work/$locale.words"; done
python3 - "$lexavo" "$build/languages" "$work" <<'PY'
import os, subprocess, sys, time, unicodedata
lexavo, languages, work = sys.argv[1:4]

def fold(word):
    special = {"æ": "ae", "ß": "ss", "ø": "o", "ð": "d", "þ": "th", "ё": "е", "й": "й"}
    out = []
    for c in word.lower():
        if c in special:
            out.append(special[c])
        else:
            out.append("".join(d for d in unicodedata.normalize("NFD", c) if not unicodedata.combining(d)))
    return "".join(out)

def timed(command, text):
    start = time.perf_counter()
    out = subprocess.run(command, input=text, capture_output=True, text=True, check=True).stdout
    return out, time.perf_counter() - start

# hunspell -a answers each input line with a line for each word it finds
# in it and an empty line; the first word's first suggestion counts.
def hunspell_first(out):
    firsts, group = [], []
    for line in out.splitlines()[1:]:
        if line != "":
            group.append(line)
            continue
        first = group[0] if group else ""
        firsts.append(first.split(": ", 1)[1].split(", ")[0] if first.startswith("&") else "")
        group = []
    return firsts

def held_words(dictionary):
    out = subprocess.run([lexavo, "dictdump", dictionary], capture_output=True, text=True, check=True).stdout
    return {line.split("\t")[0].lower() for line in out.splitlines()[1:]}

def rate(sample, firsts, only=None):
    pairs = [(want, got) for want, got in zip(sample, firsts) if only is None or want in only]
    right = sum(1 for want, got in pairs if got.lower() == want.lower())
    return f"{right}/{len(pairs)} ({100 * right / max(len(pairs), 1):.1f}%)"

def suggestion_figures(name, dictionary, words, hunspell):
    sample, seen = [], set()
    for word in words:
        if word.lower() != fold(word) and word.lower() not in seen and len(word.encode("utf-8")) <= 60:
            seen.add(word.lower())
            sample.append(word)
        if len(sample) == 2000:
            break
    if not sample:
        print(f"{name}: no accented words to measure")
        return
    typed = [fold(w) if w.islower() or not w[:1].isupper() else fold(w).capitalize() for w in sample]
    text = "".join(t + "\n" for t in typed)
    out, seconds = timed([lexavo, "suggest", dictionary], text)
    ours = [line.split("\t")[1] if "\t" in line else "" for line in out.splitlines()]
    words_held = held_words(dictionary)
    held = {want for want in sample if want.lower() in words_held}
    flagged = {want for want, line in zip(sample, out.splitlines()) if want in held and "\t" in line}
    line = (f"{name}: {len(sample)} accented words typed without accents; lexavo suggest first right "
            f"{rate(sample, ours)}, of those the dictionary holds {rate(sample, ours, held)}, of those not a word "
            f"unaccented {rate(sample, ours, flagged)}; {len(sample) / seconds:,.0f} words/s")
    if hunspell:
        out, hseconds = timed(["hunspell", "-d", hunspell, "-a", "-i", "utf-8"], text)
        theirs = hunspell_first(out)
        line += (f"; hunspell -a first right {rate(sample, theirs)}, {rate(sample, theirs, held)}, "
                 f"{rate(sample, theirs, flagged)}; "
                 f"{len(sample) / hseconds:,.0f} words/s ({hseconds / seconds:.0f} times slower)")
    else:
        line += "; no hunspell dictionary for it installed"
    print(line)

def words_of(locale):
    return open(os.path.join(work, locale + ".words"), encoding="utf-8").read().split("\n")[:-1]

portuguese = os.path.join(languages, "kelva", "poreng")
words = words_of("pt")[:50000]
text = "".join(w + "\n" for w in words)
out, seconds = timed([lexavo, "unknownwords", portuguese], text)
ours = len(out.splitlines())
out, hseconds = timed(["hunspell", "-d", "pt_PT", "-l", "-i", "utf-8"], text)
theirs = len(out.splitlines())
print(f"poreng: {len(words)} words of the pt catalogues; unknownwords flags {ours} ({100 * ours / len(words):.2f}%) "
      f"in {seconds:.2f} s, hunspell pt_PT {theirs} ({100 * theirs / len(words):.2f}%) in {hseconds:.2f} s; "
      f"{100 * (ours - theirs) / len(words):+.2f} points")
suggestion_figures("poreng", portuguese, words_of("pt"), "pt_PT")
installed = subprocess.run(["hunspell", "-D"], input="", capture_output=True, text=True).stderr
for stem, directory, locale, dictionary in (("daneng", "danish", "da", "da_DK"), ("gereng", "german", "de", "de_DE"),
                                            ("ruseng", "russian", "ru", "ru_RU")):
    suggestion_figures(stem, os.path.join(languages, directory, stem), words_of(locale),
                       dictionary if "/" + dictionary + "\n" in installed else None)
print("engspa: English headwords, no accented word to fold: the folded index is empty")
PY
