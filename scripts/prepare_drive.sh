#!/usr/bin/env bash
# Fills a folder as drive C: of a new user: the distribution disk copied into
# C:\KELVA, as install would, the other language pairs in C:\DANISH,
# C:\SPANISH, C:\GERMAN and C:\RUSSIAN, a sample letter in C:\TEXTOS, and an
# AUTOEXEC.BAT that selects code page 860, starts kelva and opens the letter
# in wp. Further arguments replace the AUTOEXEC.BAT's lines after kelva's.
# With LEXAVO_FRESH=1 the user has not installed kelva yet: no C:\KELVA and
# no kelva line (install, run from drive A:, adds both). LEXAVO_KELVA_OPTIONS
# goes on kelva's line after its directory (spell=on).
#
#   prepare_drive.sh BUILD_DIR DRIVE_DIR [LINE...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
drive=$2
shift 2
disk=$build/disk
fresh=${LEXAVO_FRESH:-0}
mkdir -p "$drive/textos"
if [ "$fresh" != 1 ]; then
  mkdir -p "$drive/kelva"
  cp "$disk"/* "$drive/kelva/"
fi
# The other language pairs of the setup window live in fixed directories.
for language in danish spanish german russian; do
  mkdir -p "$drive/$language"
  cp "$build"/languages/$language/*.{ndx,rec,sfx,fdx,tdx,sbs,hlp,grm} "$drive/$language/"
done
# DOS text: code page 860 and CR LF line ends.
iconv -f UTF-8 -t CP860 "$root/apps/wp/samples/carta.txt" | sed 's/$/\r/' > "$drive/textos/carta.txt"
lines=("$@")
if [ ${#lines[@]} -eq 0 ]; then lines=('wp c:\textos\carta.txt'); fi
start='if exist c:\kelva\kelva.exe c:\kelva\kelva c:\kelva'
if [ -n "${LEXAVO_KELVA_OPTIONS:-}" ]; then start="$start $LEXAVO_KELVA_OPTIONS"; fi
if [ "$fresh" = 1 ]; then start='rem'; fi
printf '%s\r\n' '@echo off' 'chcp 860' "$start" "${lines[@]}" > "$drive/autoexec.bat"
