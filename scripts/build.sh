#!/bin/bash
# Installs what is missing (asking for root only for that), builds the two
# plug-ins for Windows into dist/ with the release archive and SHA256SUMS.txt,
# and shows them working: our host runs them under wine on its sample picture.
# Run it as root or as a user.
#   VELMORA_JOBS  parallel build jobs (default: ninja's)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
logs=build/logs
mkdir -p "$logs"

scripts/install-dependencies.sh

# The release's time, read again by the build into its log: a warning about it shows here.
scripts/source-date.sh >/dev/null
echo "Building the Windows plug-ins (log: $logs/build.log)..."
if ! { cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
         -DCMAKE_BUILD_TYPE=Release && ninja -C build/windows ${VELMORA_JOBS:+-j "$VELMORA_JOBS"}; } >"$logs/build.log" 2>&1; then
  tail -n 25 "$logs/build.log" >&2
  echo "build failed; the whole log is $logs/build.log" >&2
  exit 1
fi

# The release as the build made it: the archive, both plug-ins and their
# SHA256SUMS.txt, the same bytes from every clean copy of this commit.
mkdir -p dist
release=build/windows/release
files=()
while read -r _ name; do
  files+=("$release/$name")
done <"$release/SHA256SUMS.txt"
cp "${files[@]}" "$release/SHA256SUMS.txt" build/windows/testhost/velmora-host.exe dist/
if ! (cd dist && sha256sum --check --quiet SHA256SUMS.txt); then
  echo "dist/ does not match dist/SHA256SUMS.txt" >&2
  exit 1
fi
echo "The plug-ins: $root/dist/Velmora.auf and $root/dist/VelmoraExe.auf"
for archive in "${files[@]}"; do
  case "$archive" in
    *.zip) echo "What users download (both plug-ins, the guide, its pictures and the licence): $root/dist/${archive##*/}" ;;
  esac
done
echo "Their SHA-256 sums: $root/dist/SHA256SUMS.txt (the release is dated $(date -u -d "@$(cat build/windows/source-date-epoch.txt)" '+%Y-%m-%d %H:%M:%S UTC'))"

echo "Running both plug-ins in our host on its sample picture (under wine)..."
(cd dist && "$root/scripts/wine-run.sh" velmora-host.exe --demo-folder demo) >"$logs/demo.log" 2>&1 || {
  cat "$logs/demo.log" >&2
  exit 1
}
echo "Before/after pictures ($(grep -c '^wrote' "$logs/demo.log") of them): $root/dist/demo"
