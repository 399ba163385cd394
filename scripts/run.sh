#!/usr/bin/env bash
# Sets up what is missing, builds, and opens the virtual PC with Lexavo.
#
# The first start prepares drive C: in the user's data folder
# (${XDG_DATA_HOME:-~/.local/share}/lexavo/c): the distribution disk copied
# into C:\KELVA, as install would, the other language pairs in C:\DANISH,
# C:\SPANISH, C:\GERMAN and C:\RUSSIAN, a sample letter in C:\TEXTOS, and an
# AUTOEXEC.BAT that selects code page 860, starts kelva and opens the letter
# in wp. Later starts reuse that drive as it was left. The distribution disk
# itself is drive A:.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
# The first build takes a few minutes: its progress shows.
echo "run.sh: building lexavo in build/release"
bash scripts/build.sh build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
disk=build/release/disk
data=${XDG_DATA_HOME:-$HOME/.local/share}/lexavo
drive=$data/c
if [ ! -e "$drive/autoexec.bat" ]; then
  mkdir -p "$drive/kelva" "$drive/textos"
  cp "$disk"/* "$drive/kelva/"
  # The other language pairs of the setup window live in fixed directories.
  for language in danish spanish german russian; do
    mkdir -p "$drive/$language"
    cp build/release/languages/$language/*.{ndx,rec,sfx,sbs,hlp,grm} "$drive/$language/"
  done
  # DOS text: code page 860 and CR LF line ends.
  iconv -f UTF-8 -t CP860 apps/wp/samples/carta.txt | sed 's/$/\r/' > "$drive/textos/carta.txt"
  printf '%s\r\n' '@echo off' 'chcp 860' \
    'if exist c:\kelva\kelva.exe c:\kelva\kelva c:\kelva' \
    'wp c:\textos\carta.txt' > "$drive/autoexec.bat"
fi
exec build/release/host/lexavo run --codepage 860 --drive a="$disk" --drive c="$drive" "$@"
