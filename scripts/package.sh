#!/usr/bin/env bash
# Builds both bundles and zips each into dist/ as a release artefact:
#   dist/QZ_HV2R-<version>-x86_64-linux.zip   (build/)
#   dist/QZ_HV2R-<version>-x86_64-win.zip     (build-win/, MinGW-w64)
# Each archive holds the QZ_HV2R.vst3 bundle folder, to be unpacked into
# ~/.vst3 on Linux or C:\Program Files\Common Files\VST3 on Windows
# (`cmake --install build` and `cmake --install build-win` do the same here;
# the latter into the Wine prefix).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-windows.sh

linux_build=${QZ_LINUX_BUILD:-build}
windows_build=${QZ_WINDOWS_BUILD:-build-win}
version=$(sed -n 's/^project(QZ_HV2R VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
jobs=$(nproc)

cmake -S . -B "$linux_build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$linux_build" -j"$jobs" --target QZ_HV2R
cmake -S . -B "$windows_build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
cmake --build "$windows_build" -j"$jobs" --target QZ_HV2R

mkdir -p dist
pack() { # build dir, platform folder
  local archive="$PWD/dist/QZ_HV2R-$version-$2.zip" staging
  staging=$(mktemp -d)
  # Only this platform's folder and the resources; nothing else that may lie
  # in the build's bundle folder.
  mkdir -p "$staging/QZ_HV2R.vst3/Contents"
  cp -R "$1/QZ_HV2R.vst3/Contents/$2" "$1/QZ_HV2R.vst3/Contents/Resources" "$staging/QZ_HV2R.vst3/Contents/"
  find "$staging" -name .gitkeep -delete
  rm -f "$archive"
  (cd "$staging" && zip -q -X -r "$archive" QZ_HV2R.vst3)
  rm -rf "$staging"
  echo "$archive"
}
pack "$linux_build" x86_64-linux
pack "$windows_build" x86_64-win
