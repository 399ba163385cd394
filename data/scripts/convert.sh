#!/usr/bin/env bash
# Regenerates the committed sources, forms and substitution tables from
# Debian's packages: FreeDict (por-eng, eng-por, spa-por, por-deu,
# deu-por, dan-eng, eng-spa, deu-eng, eng-rus), hunspell-pt-pt and
# hunspell-pt-br, Apertium (apertium-es-pt, apertium-eng-spa, read with
# lttoolbox's lt-print) and WordNet. Run once after changing a converter or
# the table maker; the build itself needs none of these packages.
#   data/scripts/convert.sh BUILD_DIR   (a build with lexavo-tools built)
set -euo pipefail
tools=$1/tools/lexavo-tools
here=$(cd "$(dirname "$0")" && pwd)
data=$(cd "$here/.." && pwd)
dictd=/usr/share/dictd
apertium=/usr/share/apertium
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$tools" dictd2src $dictd/freedict-dan-eng.index $dictd/freedict-dan-eng.dict.dz "$data/dan-eng/daneng.txt"
"$tools" dictd2src $dictd/freedict-eng-spa.index $dictd/freedict-eng-spa.dict.dz "$work/engspa.txt"
"$tools" dictd2src --invert $dictd/freedict-eng-rus.index $dictd/freedict-eng-rus.dict.dz "$data/rus-eng/ruseng.txt"
# deu-eng has 385,000 headwords, many of them long compounds and phrases:
# single words of up to 14 characters with their first three storable
# translations keep the files near 5 MB.
"$tools" dictd2src --single-words --max-headword 14 --max-translations 3 --max-translation-length 34 \
  $dictd/freedict-deu-eng.index $dictd/freedict-deu-eng.dict.dz "$work/gereng.txt"
# FreeDict eng-spa and deu-eng hold words run together (LosPaísesBajos,
# unmomento): split where both parts are words of the language.
python3 "$here/run_together.py" spa "$work/engspa.txt" "$data/eng-spa/engspa.txt"
python3 "$here/run_together.py" eng "$work/gereng.txt" "$data/deu-eng/gereng.txt"

# Portuguese: FreeDict por-eng, eng-por inverted and the pivots through
# Spanish and German, merged and measured (portuguese_sources.py).
mkdir -p "$work/pairs" "$work/freedict"
for pair in apertium-es-pt/pt-es apertium-es-pt/es-pt apertium-eng-spa/spa-eng apertium-eng-spa/eng-spa; do
  lt-print "$apertium/$pair.autobil.bin" | python3 "$here/apertium_pairs.py" > "$work/pairs/${pair#*/}.pairs"
done
"$tools" dictd2src $dictd/freedict-por-eng.index $dictd/freedict-por-eng.dict.dz "$work/poreng.freedict.txt"
"$tools" dictd2src --invert $dictd/freedict-eng-por.index $dictd/freedict-eng-por.dict.dz "$work/engpor.inverted.txt"
"$tools" dictd2src --invert $dictd/freedict-eng-spa.index $dictd/freedict-eng-spa.dict.dz "$work/freedict/eng-spa.inverted.txt"
"$tools" dictd2src --invert $dictd/freedict-spa-por.index $dictd/freedict-spa-por.dict.dz "$work/freedict/spa-por.inverted.txt"
"$tools" dictd2src $dictd/freedict-por-deu.index $dictd/freedict-por-deu.dict.dz "$work/freedict/por-deu.txt"
"$tools" dictd2src --invert $dictd/freedict-deu-por.index $dictd/freedict-deu-por.dict.dz "$work/freedict/deu-por.inverted.txt"
"$tools" dictd2src $dictd/freedict-deu-eng.index $dictd/freedict-deu-eng.dict.dz "$work/freedict/deu-eng.txt"
python3 "$here/portuguese_sources.py" "$work/poreng.freedict.txt" "$work/engpor.inverted.txt" "$work/pairs" "$work/freedict" \
  "$data/por-eng/poreng.add.txt" "$data/por-eng/poreng.txt" "$data/por-eng/sources.txt"
# The forms script's own list of one-variety words is a by-product nothing
# reads; poreng.var, which mkdict reads, is the list of Brazilian spellings
# that fold as European ones do.
python3 "$here/portuguese_forms.py" "$data/por-eng/poreng.txt" "$data/por-eng/poreng.frm" "$work/poreng.varieties"
python3 "$here/varieties.py" "$data/por-eng/poreng.var"

"$tools" mkdict --make-table --forms "$data/por-eng/poreng.frm" "$data/por-eng/poreng.txt" "$data/por-eng/poreng.sbs"
for pair in dan-eng/daneng eng-spa/engspa deu-eng/gereng rus-eng/ruseng; do
  "$tools" mkdict --make-table "$data/$pair.txt" "$data/$pair.sbs"
done
