#!/bin/bash
# cmake --install into a scratch prefix puts what the Debian package holds in
# place, and the installed lexavo, with no build folder beside it, prepares
# a new user's C: from PREFIX/share/lexavo; its completion offers attach for
# `lexavo a<Tab>`.
#
#   install_test.sh BUILD_DIR
set -u
build=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/lexavo-install-test-$$-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }
cmake --install "$build" --prefix "$work/usr" > "$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install"; }
for file in bin/lexavo share/lexavo/disk/kelva.exe share/lexavo/disk/poreng.kys share/lexavo/samples/carta.txt \
    share/lexavo/languages/kelva/poreng.ndx share/lexavo/languages/danish/daneng.ndx \
    share/lexavo/languages/spanish/engspa.ndx share/lexavo/languages/german/gereng.ndx \
    share/lexavo/languages/russian/ruseng.ndx share/man/man1/lexavo.1.gz \
    share/bash-completion/completions/lexavo share/applications/lexavo.desktop; do
  [ -f "$work/usr/$file" ] || fail "$file was not installed"
done
! ls "$work"/usr/share/lexavo/languages/*/*.problems >/dev/null 2>&1 || fail "mkdict's problem lists were installed"
echo "ok: cmake --install put the binary, the data, the manual page, completion and the desktop entry in place"
zcat "$work/usr/share/man/man1/lexavo.1.gz" | grep -q '^\.SS "lexavo attach"' || fail "the manual page has no section for attach"
# The installed copy, moved away from the build: only its share/ can serve.
env -u DISPLAY -u WAYLAND_DISPLAY -u LEXAVO_DATA_DIR XDG_DATA_HOME="$work/xdg" "$work/usr/bin/lexavo" \
  < /dev/null > "$work/out" 2> "$work/err"
grep -q "^lexavo: preparing drive C: in $work/xdg/lexavo/c" "$work/err" || fail "no drive prepared: $(cat "$work/err")"
cmp -s "$work/usr/share/lexavo/disk/kelva.exe" "$work/xdg/lexavo/c/kelva/kelva.exe" || fail "C:\\KELVA is not the installed disk"
[ -f "$work/xdg/lexavo/c/russian/ruseng.ndx" ] || fail "the Russian pair is missing on C:"
echo "ok: the installed lexavo prepares C: from its share/lexavo"
completion=$(bash -c 'source /usr/share/bash-completion/bash_completion 2>/dev/null || exit 3
  source "$1"; PATH=$(dirname "$2"):$PATH
  COMP_WORDS=(lexavo a); COMP_CWORD=1; COMP_LINE="lexavo a"; COMP_POINT=8
  _lexavo lexavo a lexavo; echo "${COMPREPLY[*]}"' _ "$work/usr/share/bash-completion/completions/lexavo" "$work/usr/bin/lexavo")
status=$?
if [ $status = 3 ]; then echo "skipped: bash-completion is not installed"; exit 0; fi
[ "$completion" = attach ] || fail "lexavo a<Tab> completes to '$completion', expected attach"
echo "ok: lexavo a<Tab> completes to attach"
