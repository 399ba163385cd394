#!/usr/bin/env bash
# Sets up what is missing, builds, and opens the virtual PC with Lexavo.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
bash scripts/build.sh build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
exec build/release/host/lexavo run "$@"
