#!/usr/bin/env bash
# Writes lexavo's manual page from its own help: make_man.sh LEXAVO HELP2MAN OUT.1.gz
# The synopsis and options come from lexavo --help, one section for each
# command from lexavo COMMAND --help.
set -euo pipefail
lexavo=$1 help2man=$2 out=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/lexavo-man-$$-XXXXXX")
trap 'rm -rf "$work"' EXIT
commands=$("$lexavo" --help | sed -n '/^Subcommands:/,/^$/p' | awk 'NR > 1 && $1 != "" { print $1 }')
{
  # The synopsis is the description's own (lines of "  lexavo ..." and their
  # continuations), kept as it is laid out.
  echo '[SYNOPSIS]'
  echo '.nf'
  "$lexavo" --help | awk '/^  lexavo / { on = 1 } on && !/^  / { exit } on' | sed -e 's/^  //' -e 's/\\/\\e/g'
  echo '.fi'
  echo '[COMMANDS]'
  for command in $commands; do
    [ "$command" = help ] && continue
    echo '.SS "lexavo '"$command"'"'
    echo '.nf'
    "$lexavo" "$command" --help | sed -e 's/\\/\\e/g' -e 's/^\./\\\&./'
    echo '.fi'
  done
  echo '[FILES]'
  echo '.TP'
  echo '${XDG_DATA_HOME:-~/.local/share}/lexavo/c'
  echo 'drive C: of your PC, prepared on the first start and kept as you leave it; delete it to start afresh'
  echo '.TP'
  echo '/usr/share/lexavo'
  echo 'the distribution disk (drive A:), the five language pairs and the sample letter'
  echo '.TP'
  echo '${XDG_PICTURES_DIR:-~/Pictures}/lexavo-DATE-TIME.png'
  echo 'pictures of the screen (PrtSc in the window, Ctrl+] then s in the terminal)'
} > "$work/include"
"$help2man" --no-info --no-discard-stderr --section 1 --name "pop-up translator in a virtual DOS PC" \
  --include "$work/include" --output "$work/lexavo.1" "$lexavo"
gzip -9n < "$work/lexavo.1" > "$out"
