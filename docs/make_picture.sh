#!/usr/bin/env bash
# Makes the README's picture from its scenario, on a new user's drive
# (scripts/prepare_drive.sh): docs/make_picture.sh BUILD_DIR writes
# docs/translation-popup.png; with --check it only compares, and fails when
# the committed picture is no longer what the program draws.
#
#   make_picture.sh BUILD_DIR [--check]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
check=${2:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/lexavo-picture-$$-XXXXXX")
trap 'rm -rf "$work"' EXIT
bash "$root/scripts/prepare_drive.sh" "$build" "$work/c"
(cd "$work" && "$build/host/lexavo" script --codepage 860 --drive a="$build/disk" --drive c="$work/c" \
  "$root/docs/translation-popup.lxs")
if [ "$check" = --check ]; then
  if ! cmp -s "$work/translation-popup.png" "$root/docs/translation-popup.png"; then
    echo "FAILED: docs/translation-popup.png is not what docs/translation-popup.lxs draws now;"
    echo "make it again with: bash docs/make_picture.sh $1"
    exit 1
  fi
  echo "ok: docs/translation-popup.png is what the scenario draws"
else
  cp "$work/translation-popup.png" "$root/docs/translation-popup.png"
  echo "wrote docs/translation-popup.png"
fi
