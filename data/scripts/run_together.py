#!/usr/bin/env python3
"""Splits words run together in the translations of a source file.

FreeDict eng-spa and deu-eng hold translations whose words lost their space
(LosPaísesBajos, unmomento, thankyou). A word of a translation that the
language's analyser (Apertium's, read with lt-proc; for English WordNet's
words too) does not know is split at each change from a small to a capital
letter (Los Países Bajos, Alabama AL) when the parts are known words, names
or abbreviations, and after a leading article (un momento) when the rest is
a known word. Splitting anywhere else would take apart the many good words
the analysers do not know (decrecer, obeche). Every change is counted on
standard error.

usage: run_together.py spa|eng IN.txt OUT.txt
"""
import os
import re
import subprocess
import sys

ANALYSERS = {"spa": "/usr/share/apertium/apertium-eng-spa/spa-eng.automorf.bin",
             "eng": "/usr/share/apertium/apertium-eng-spa/eng-spa.automorf.bin"}
WORDNET = "/usr/share/wordnet"
SHORT = {"spa": {"a", "y", "o", "e", "u"}, "eng": {"a", "i"}}
WORD = re.compile(r"^[^\W\d_]+$")


def known(words, language):
    """The words of the list the analyser knows."""
    words = sorted(set(words))
    if not words:
        return set()
    run = subprocess.run(["lt-proc", ANALYSERS[language]], input="\n".join(words).encode("utf-8"), capture_output=True,
                         check=True)
    out = set()
    for word, analysis in zip(words, run.stdout.decode("utf-8").split("\n")):
        if "/*" not in analysis:
            out.add(word)
    if language == "eng":
        wordnet = set()
        for pos in ("noun", "verb", "adj", "adv"):
            for line in open(os.path.join(WORDNET, f"index.{pos}"), encoding="utf-8", errors="replace"):
                if not line.startswith(" "):
                    wordnet.add(line.split(" ", 1)[0])
        out |= {w for w in words if w.lower() in wordnet}
    return out


CAPITAL = "A-ZÁÉÍÓÚÑÜÄÖ"
CAMEL = re.compile(rf"[{CAPITAL}]+(?![^\W\d_{CAPITAL}])|[{CAPITAL}]?[^\W\d_{CAPITAL}]+")
# English words starting with a (atoning, anatomists) are too many to try.
ARTICLES = {"spa": {"un", "una"}, "eng": set()}


def splits(token, language):
    """The ways token may be words run together, each a list of its words."""
    camel = CAMEL.findall(token)
    if len(camel) > 1 and "".join(camel) == token:
        yield camel
        return
    if token.islower():
        for article in ARTICLES[language]:
            if token.startswith(article) and len(token) - len(article) >= 4:
                yield [article, token[len(article):]]


def plausible(words, knownParts):
    """Run together at a capital (LosPaísesBajos): every word known, the last
    one perhaps an abbreviation (AlabamaAL), no other one in capitals (ATPase,
    LEDs); after an article (unmomento): the rest a known word."""
    if words[0] in ARTICLES["spa"] | ARTICLES["eng"]:
        return words[1] in knownParts
    *first, last = words
    return (all(w in knownParts and not w.isupper() for w in first) and
            (last in knownParts or (last.isupper() and 2 <= len(last) <= 3)) and not (last.isupper() and len(words) > 2))


def main():
    language, inPath, outPath = sys.argv[1:4]
    lines = open(inPath, encoding="utf-8").read().split("\n")
    tokens = set()
    for line in lines:
        if line.startswith("#") or not line:
            continue
        for translation in line.split("\t")[1:]:
            tokens.update(t for t in translation.split(" ") if WORD.match(t))
    knownTokens = known(tokens, language)
    unknown = [t for t in tokens if t not in knownTokens and len(t) >= 5]
    parts = {p for t in unknown for s in splits(t, language) for p in s}
    knownParts = known(parts, language) | {p for p in parts if p.lower() in SHORT[language]}
    mended = {}
    for token in unknown:
        good = [s for s in splits(token, language) if plausible(s, knownParts)]
        if good:
            mended[token] = " ".join(max(good, key=lambda s: min(len(p) for p in s)))
    changed = 0
    out = []
    for line in lines:
        if line.startswith("#") or not line:
            out.append(line)
            continue
        fields = line.split("\t")
        for i in range(1, len(fields)):
            words = [mended.get(t, t) for t in fields[i].split(" ")]
            joined = " ".join(words)
            if joined != fields[i]:
                changed += 1
                fields[i] = joined
        out.append("\t".join(fields))
    open(outPath, "w", encoding="utf-8").write("\n".join(out))
    examples = ", ".join(f"{a} -> {b}" for a, b in sorted(mended.items())[:8])
    print(f"run_together {language}: {len(mended)} words split, {changed} translations changed ({examples} ...)",
          file=sys.stderr)


main()
