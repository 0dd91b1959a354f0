#!/bin/bash
# Installs what is missing (asking for root only for that), builds the two
# plug-ins for Windows into dist/, and shows them working: our host runs them
# under wine on its sample picture. Run it as root or as a user.
#   VELMORA_JOBS  parallel build jobs (default: ninja's)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
logs=build/logs
mkdir -p "$logs"

scripts/install-dependencies.sh

echo "Building the Windows plug-ins (log: $logs/build.log)..."
if ! { cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
         -DCMAKE_BUILD_TYPE=Release && ninja -C build/windows ${VELMORA_JOBS:+-j "$VELMORA_JOBS"}; } >"$logs/build.log" 2>&1; then
  tail -n 25 "$logs/build.log" >&2
  echo "build failed; the whole log is $logs/build.log" >&2
  exit 1
fi

mkdir -p dist
cp build/windows/start/Velmora.auf build/windows/apply/VelmoraExe.auf build/windows/testhost/velmora-host.exe dist/
cp build/windows/release/*.zip dist/
echo "The plug-ins: $root/dist/Velmora.auf and $root/dist/VelmoraExe.auf"
for archive in dist/*.zip; do
  echo "What users download (both plug-ins, the guide, its pictures and the licence): $root/$archive"
done

echo "Running both plug-ins in our host on its sample picture (under wine)..."
(cd dist && "$root/scripts/wine-run.sh" velmora-host.exe --demo-folder demo) >"$logs/demo.log" 2>&1 || {
  cat "$logs/demo.log" >&2
  exit 1
}
echo "Before/after pictures ($(grep -c '^wrote' "$logs/demo.log") of them): $root/dist/demo"
