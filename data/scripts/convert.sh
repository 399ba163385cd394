#!/usr/bin/env bash
# Regenerates the committed sources and substitution tables from Debian's
# FreeDict and hunspell-pt-pt packages. Run once after changing the
# converter or the table maker; the build itself needs neither package.
#   data/scripts/convert.sh BUILD_DIR   (a build with lexavo-tools built)
set -euo pipefail
tools=$1/tools/lexavo-tools
data=$(cd "$(dirname "$0")/.." && pwd)
dictd=/usr/share/dictd
"$tools" dictd2src $dictd/freedict-por-eng.index $dictd/freedict-por-eng.dict.dz "$data/por-eng/poreng.txt"
"$tools" dictd2src $dictd/freedict-dan-eng.index $dictd/freedict-dan-eng.dict.dz "$data/dan-eng/daneng.txt"
"$tools" dictd2src $dictd/freedict-eng-spa.index $dictd/freedict-eng-spa.dict.dz "$data/eng-spa/engspa.txt"
"$tools" dictd2src --invert $dictd/freedict-eng-rus.index $dictd/freedict-eng-rus.dict.dz "$data/rus-eng/ruseng.txt"
# deu-eng has 385,000 headwords, many of them long compounds and phrases:
# single words of up to 14 characters with their first three storable
# translations keep the files near 5 MB.
"$tools" dictd2src --single-words --max-headword 14 --max-translations 3 --max-translation-length 34 \
  $dictd/freedict-deu-eng.index $dictd/freedict-deu-eng.dict.dz "$data/deu-eng/gereng.txt"
python3 "$data/scripts/portuguese_forms.py" "$data/por-eng/poreng.txt" "$data/por-eng/poreng.frm"
"$tools" mkdict --make-table --forms "$data/por-eng/poreng.frm" "$data/por-eng/poreng.txt" "$data/por-eng/poreng.sbs"
for pair in dan-eng/daneng eng-spa/engspa deu-eng/gereng rus-eng/ruseng; do
  "$tools" mkdict --make-table "$data/$pair.txt" "$data/$pair.sbs"
done
