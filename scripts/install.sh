#!/usr/bin/env bash
# Builds the Debian package (build/package/lexavo_3.0_amd64.deb: lexavo, the
# distribution disk and the five languages under /usr/share/lexavo, the
# manual page, bash completion and a desktop entry) and installs it with
# apt-get. Afterwards `lexavo` opens your PC from any folder; remove it with
# `apt-get remove lexavo`.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=build/package
bash scripts/build_logged.sh install.sh "$build" "lexavo, its dictionaries and its manual page" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr -DLEXAVO_BENCH=OFF -DLEXAVO_TESTS=OFF
echo "install.sh: making the package"
(cd "$build" && cpack -G DEB >> build.log 2>&1)
package=$root/$build/lexavo_3.0_amd64.deb
[ -f "$package" ] || package=$(ls "$root/$build"/lexavo_*.deb | head -n 1)
echo "install.sh: installing $package"
if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --reinstall "$package"
echo "install.sh: done; run lexavo (man lexavo describes it)"
