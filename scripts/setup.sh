#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build, run and test the project.
set -euo pipefail
packages=(cmake g++ ninja-build pkg-config libsdl2-dev libadplug-dev libgtest-dev libpng-dev
          xvfb xauth xdotool console-setup-linux clang libclang-rt-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
