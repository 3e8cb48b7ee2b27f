#!/usr/bin/env bash
# Builds the four release artefacts into dist/:
#   qz-hv2r_<version>_amd64.deb             Debian and Ubuntu: the bundle in
#                                           /usr/lib/vst3, the LV2 bundle in
#                                           /usr/lib/lv2, the presets in
#                                           /usr/share/vst3/presets, vst3-process
#   QZ_HV2R-<version>-x86_64-linux.tar.gz   the same tree as the .deb, for other
#                                           distributions
#   QZ_HV2R-<version>-x86_64-win-setup.exe  the Windows installer (NSIS)
#   QZ_HV2R-<version>-x86_64-win.zip        the Windows bundle and the presets,
#                                           to copy by hand
# from the Linux tree (build) and the MinGW-w64 tree (build-win).
#
#   scripts/package.sh --arm64   instead: the same .deb and .tar.gz for 64-bit
#                                ARM from the cross-built tree (build-arm64):
#                                qz-hv2r_<version>_arm64.deb and
#                                QZ_HV2R-<version>-aarch64-linux.tar.gz
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = --arm64 ]; then
  bash scripts/setup-arm64.sh
  arm_build=${QZ_ARM64_BUILD:-build-arm64}
  version=$(sed -n 's/^project(QZ_HV2R VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
  dist="$PWD/dist"
  cmake -S . -B "$arm_build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake >/dev/null
  cmake --build "$arm_build" -j"$(nproc)" --target QZ_HV2R qz_hv2r_lv2 qz_hv2r_lv2ui vst3-process factory_presets package_docs
  mkdir -p "$dist"
  rm -rf "$arm_build/cpack"
  # dpkg-shlibdeps takes the target from DEB_HOST_ARCH: the arm64 libraries'
  # packages then give the dependencies, and the cross binutils read the files.
  (cd "$arm_build" && DEB_HOST_ARCH=arm64 cpack -B "$PWD/cpack" >/dev/null)
  for f in "qz-hv2r_${version}_arm64.deb" "QZ_HV2R-$version-aarch64-linux.tar.gz"; do
    cp "$arm_build/cpack/$f" "$dist/$f"
    echo "$dist/$f"
  done
  exit 0
fi

bash scripts/setup-packaging.sh

linux_build=${QZ_LINUX_BUILD:-build}
windows_build=${QZ_WINDOWS_BUILD:-build-win}
version=$(sed -n 's/^project(QZ_HV2R VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
jobs=$(nproc)
dist="$PWD/dist"

cmake -S . -B "$linux_build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$linux_build" -j"$jobs" --target QZ_HV2R qz_hv2r_lv2 qz_hv2r_lv2ui vst3-process factory_presets package_docs
cmake -S . -B "$windows_build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake >/dev/null
cmake --build "$windows_build" -j"$jobs" --target QZ_HV2R
presets="$PWD/$linux_build/presets"
mkdir -p "$dist"

# Linux: the .deb and the .tar.gz (cmake/Packaging.cmake).
rm -rf "$linux_build/cpack"
(cd "$linux_build" && cpack -B "$PWD/cpack" >/dev/null)
for f in "qz-hv2r_${version}_amd64.deb" "QZ_HV2R-$version-x86_64-linux.tar.gz"; do
  cp "$linux_build/cpack/$f" "$dist/$f"
  echo "$dist/$f"
done

# Windows, by hand: QZ_HV2R.vst3 (only this platform's folder and the
# resources) and the presets in the folder layout of the all-users presets.
staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
mkdir -p "$staging/QZ_HV2R.vst3/Contents" "$staging/VST3 Presets/Quazel Soft/qz HV2R"
cp -R "$windows_build/QZ_HV2R.vst3/Contents/x86_64-win" "$windows_build/QZ_HV2R.vst3/Contents/Resources" \
  "$staging/QZ_HV2R.vst3/Contents/"
cp "$presets"/*.vstpreset "$staging/VST3 Presets/Quazel Soft/qz HV2R/"
find "$staging" -name .gitkeep -delete
zip_file="$dist/QZ_HV2R-$version-x86_64-win.zip"
rm -f "$zip_file"
(cd "$staging" && zip -q -X -r "$zip_file" QZ_HV2R.vst3 "VST3 Presets")
echo "$zip_file"

# Windows installer (packaging/windows/qz-hv2r.nsi).
installer_dir="$PWD/$windows_build/installer"
mkdir -p "$installer_dir"
bash packaging/windows/file-list.sh "$PWD/$windows_build/QZ_HV2R.vst3" "$presets" >"$installer_dir/files.nsh"
size_kb=$(du -sk --apparent-size "$staging" | cut -f1)
setup="$dist/QZ_HV2R-$version-x86_64-win-setup.exe"
makensis -V2 -DVERSION="$version" -DFILES="$installer_dir/files.nsh" -DSIZE_KB="$size_kb" \
  -DLICENSE="$PWD/LICENSE" -DOUTFILE="$setup" packaging/windows/qz-hv2r.nsi >/dev/null
echo "$setup"
