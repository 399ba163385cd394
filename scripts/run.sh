#!/usr/bin/env bash
# Sets up what is missing, builds, and opens the virtual PC with Lexavo.
#
# The first start prepares drive C: in the user's data folder
# (${XDG_DATA_HOME:-~/.local/share}/lexavo/c) with scripts/prepare_drive.sh:
# kelva and its languages installed, a sample letter, and an AUTOEXEC.BAT
# that starts kelva and opens the letter in wp. Later starts reuse that
# drive as it was left. The distribution disk itself is drive A:.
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
  bash scripts/prepare_drive.sh build/release "$drive"
fi
exec build/release/host/lexavo run --codepage 860 --drive a="$disk" --drive c="$drive" "$@"
