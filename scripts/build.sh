#!/bin/bash
# Installs what is missing, builds the two plug-ins for Windows into dist/, and
# shows them working: our host runs them under wine on its sample picture.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

scripts/install-dependencies.sh

cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C build/windows

mkdir -p dist
cp build/windows/start/Velmora.auf build/windows/apply/VelmoraExe.auf dist/
if [ -f build/windows/testhost/velmora-host.exe ]; then
  cp build/windows/testhost/velmora-host.exe dist/
fi
for extra in build/windows/release/*.zip; do
  [ -f "$extra" ] && cp "$extra" dist/
done
echo
echo "The plug-ins are in $root/dist: Velmora.auf and VelmoraExe.auf"
for extra in dist/*.zip; do
  [ -f "$extra" ] && echo "What users download (both plug-ins and the guide): $root/$extra"
done

if [ -f dist/velmora-host.exe ]; then
  echo "Running both plug-ins in our host on its sample picture (under wine)..."
  (cd dist && "$root/scripts/wine-run.sh" velmora-host.exe --demo-folder demo)
  echo "Before/after pictures: $root/dist/demo"
fi
