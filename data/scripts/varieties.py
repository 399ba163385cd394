#!/usr/bin/env python3
"""Lists the spellings of Brazilian Portuguese alone that a European one
folds alike with (gênero beside género, econômico beside económico), from
Debian's hunspell-pt-br and hunspell-pt-pt: the words one dictionary
accepts and the other does not, grouped by their fold (small letters,
accents removed). mkdict --varieties puts such a spelling after the
European one in the folded index; kelva's variety=br puts it first. Run
once; the output is committed, so building needs neither package.

usage: varieties.py OUTPUT.var
"""
import subprocess
import sys
import tempfile
import unicodedata
from concurrent.futures import ThreadPoolExecutor


def fold(word):
    return "".join(c for c in unicodedata.normalize("NFD", word.lower()) if not unicodedata.combining(c))


def forms(locale):
    """Every form unmunch makes of the locale's dictionary that hunspell accepts."""
    dic, aff = f"/usr/share/hunspell/{locale}.dic", f"/usr/share/hunspell/{locale}.aff"
    with open(dic, encoding="utf-8") as source:
        lines = source.read().splitlines()[1:]
    with tempfile.NamedTemporaryFile("w", suffix=".dic", encoding="utf-8", delete=False) as plain:
        plain.write(f"{len(lines)}\n")
        for line in lines:
            plain.write(line.split("\t")[0] + "\n")
    out = subprocess.run(["unmunch", plain.name, aff], capture_output=True, check=True).stdout.decode("utf-8", "replace")
    words = sorted({w.split("\t")[0].strip() for w in out.split("\n")} - {""})
    return [w for w in words if "-" not in w]


def accepted(locale, words):
    """The words hunspell of the locale accepts (-G prints the correct ones)."""
    def check(chunk):
        run = subprocess.run(["hunspell", "-d", locale, "-G", "-i", "utf-8"], input="\n".join(chunk).encode("utf-8"),
                             capture_output=True, check=True)
        return run.stdout.decode("utf-8").split()
    size = (len(words) + 7) // 8
    with ThreadPoolExecutor(8) as pool:
        parts = pool.map(check, [words[i:i + size] for i in range(0, len(words), size)])
    return {word for part in parts for word in part}


def main():
    output = sys.argv[1]
    brazilian = forms("pt_BR")
    european = forms("pt_PT")
    # Forms of one dictionary the other rejects, confirmed by both.
    onlyBrazilian = accepted("pt_BR", sorted(set(brazilian) - set(european)))
    onlyBrazilian -= accepted("pt_PT", sorted(onlyBrazilian))
    onlyEuropean = accepted("pt_PT", sorted(set(european) - set(brazilian)))
    onlyEuropean -= accepted("pt_BR", sorted(onlyEuropean))
    europeanFolds = {fold(w) for w in onlyEuropean}
    listed = sorted(w for w in onlyBrazilian if fold(w) in europeanFolds and fold(w) != w.lower())
    with open(output, "w", encoding="utf-8") as out:
        out.write("# Brazilian-only spellings that fold as a European-only one does (hunspell-pt-br and\n")
        out.write("# hunspell-pt-pt; data/scripts/varieties.py); see COPYING.dictionaries\n")
        for word in listed:
            out.write(word + "\n")


main()
