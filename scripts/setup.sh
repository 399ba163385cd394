#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build, the tests and the
# front ends need and this machine lacks. Safe to run again.
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev zlib1g-dev libcli11-dev libvterm-dev
  xvfb xdotool x11-utils x11-apps tmux nano vim less python3
  console-setup-linux
  hunspell hunspell-pt-pt hunspell-pt-br hunspell-tools
  dict-freedict-por-eng dict-freedict-dan-eng dict-freedict-eng-spa
  dict-freedict-deu-eng dict-freedict-eng-rus dictzip dictfmt
  dict-freedict-eng-por dict-freedict-spa-por
  dict-freedict-por-deu dict-freedict-deu-por
  apertium-es-pt apertium-eng-spa lttoolbox lttoolbox-dev wordnet
  focalinux-text gimp-help-pt-br
  gettext help2man dpkg-dev bash-completion
  clang libclang-rt-14-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi
  # Another apt-get or an unattended upgrade may hold the package manager's
  # locks: wait for it (up to ten minutes) rather than fail at once.
  wait_lock=(-o DPkg::Lock::Timeout=600)
  $sudo apt-get "${wait_lock[@]}" update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get "${wait_lock[@]}" install -y -q --no-install-recommends "${missing[@]}"
fi
