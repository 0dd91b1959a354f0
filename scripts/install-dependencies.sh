#!/bin/bash
# Installs what building and testing need on Debian 12, only where something is
# missing: a machine that has everything runs no apt at all. Run it as root or
# as a user; as a user, only the package step asks for root, through sudo.
#   -n  only say what is missing (exit 1 if anything is)
set -euo pipefail

# Package, and what it is for.
packages=(
  "cmake:build files"
  "ninja-build:builds"
  "g++:native compiler"
  "g++-multilib:native i386 builds"
  "g++-mingw-w64-i686:the Windows plug-ins"
  "googletest:test framework sources (for the Windows tests)"
  "libgtest-dev:i386:test framework (native i386 tests)"
  "libbenchmark-dev:i386:benchmarks"
  "libcli11-dev:our host's command-line options"
  "wine:runs the Windows build"
  "wine32:i386:32-bit wine"
  "fonts-wine:wine's own fonts (the caption buttons)"
  "fonts-ipafont-gothic:Japanese fonts for wine"
  "xvfb:virtual display for wine"
  "xauth:virtual display for wine"
  "locales:the Japanese locale for wine"
  "imagemagick:documentation pictures"
  "zip:release archive"
  "unzip:release archive"
  "clang:fuzzing"
  "libclang-rt-14-dev:fuzzing runtime"
  "python3:release archive test"
)

missing=()
described=()
for entry in "${packages[@]}"; do
  package="${entry%:*}"
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
    described+=("  $package (${entry##*:})")
  fi
done
needs_i386=0
dpkg --print-foreign-architectures | grep -qx i386 || needs_i386=1
needs_locale=0
locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$' || needs_locale=1

if [ ${#missing[@]} = 0 ] && [ $needs_i386 = 0 ] && [ $needs_locale = 0 ]; then
  exit 0
fi

echo "Missing for building and testing:"
[ $needs_i386 = 1 ] && echo "  the i386 package architecture (dpkg --add-architecture i386)"
[ ${#described[@]} -gt 0 ] && printf '%s\n' "${described[@]}"
[ $needs_locale = 1 ] && echo "  the ja_JP.UTF-8 locale (localedef)"
[ "${1:-}" = -n ] && exit 1

# One root step: the architecture, the packages, the locale.
step='set -e
if [ "$1" = 1 ]; then dpkg --add-architecture i386; fi
shift
if [ "$1" = 1 ]; then need_locale=1; else need_locale=0; fi
shift
if [ $# -gt 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@" >/dev/null
fi
if [ $need_locale = 1 ]; then localedef -i ja_JP -f UTF-8 ja_JP.UTF-8; fi'
arguments=("$needs_i386" "$needs_locale" "${missing[@]}")

if [ "$(id -u)" = 0 ]; then
  echo "Installing them (apt-get)..."
  bash -c "$step" install "${arguments[@]}"
elif command -v sudo >/dev/null; then
  echo "Installing them needs root: asking sudo for this step only..."
  sudo bash -c "$step" install "${arguments[@]}"
else
  echo "Installing them needs root, and sudo is not installed. As root, run:" >&2
  echo "  $(cd "$(dirname "$0")" && pwd)/install-dependencies.sh" >&2
  exit 1
fi
echo "Installed."
