#!/bin/bash
# Installs what building and testing need on Debian 12, where it is missing.
# apt needs root; without it, says what to run instead.
set -euo pipefail

packages=(cmake ninja-build g++ g++-multilib g++-mingw-w64-i686 googletest libbenchmark-dev:i386
          wine wine32:i386 xvfb xauth locales imagemagick zip unzip clang libclang-rt-14-dev
          fonts-ipafont-gothic python3)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
needs_i386=0
dpkg --print-foreign-architectures | grep -qx i386 || needs_i386=1

if [ ${#missing[@]} -gt 0 ] || [ $needs_i386 = 1 ]; then
  if [ "$(id -u)" != 0 ]; then
    echo "Missing packages: ${missing[*]:-}" >&2
    echo "Installing them needs root. Run this command again as root (for example with sudo)," >&2
    echo "or install them yourself: dpkg --add-architecture i386 && apt-get update && apt-get install ${missing[*]:-}" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]:-(i386 architecture)}"
  [ $needs_i386 = 1 ] && dpkg --add-architecture i386
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

"$(dirname "$0")/ensure-locale.sh"
