#!/usr/bin/env bash
# The 64-bit ARM (aarch64) editions, cross-built here and tested under qemu's
# user-mode emulator:
#  - build-arm64: the VST 3 bundle (Contents/aarch64-linux), the LV2 bundle,
#    vst3-process and the tests, with cmake/aarch64-linux-gnu.cmake;
#  - its CTest suite under the emulator: the engine on every code path the
#    emulated CPU runs, the processor, the presets, the VST 3 bundle through
#    the arm64 host library and the LV2 edition through an arm64 lilv host;
#  - vst3-process of both builds on the demo signal, 32- and 64-bit: the
#    samples within 1e-9 of each other, and whether they are bit-identical;
#  - the engine's instructions per frame on each code path, against the
#    figures in bench/arm64-instructions.md (fails at over 25 % more);
#  - the arm64 .deb and .tar.gz (scripts/package.sh --arm64): lintian, the
#    same tree in both, the file list, the dependencies (arm64 packages), and
#    the .deb installed (dpkg -i, a foreign architecture here) with its
#    bundle loaded by the arm64 host library from /usr/lib/vst3, then removed.
# A machine where qemu cannot start an arm64 program fails here: the tests
# are never skipped in silence.
set -euo pipefail
cd "$(dirname "$0")/.."
root_dir="$PWD"
bash scripts/setup-arm64.sh

arm_build=${QZ_ARM64_BUILD:-build-arm64}
linux_build=${QZ_LINUX_BUILD:-build}
jobs=$(nproc)
version=$(sed -n 's/^project(QZ_HV2R VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
qemu=$(command -v qemu-aarch64 || true)
[ -n "$qemu" ] || { echo "FAIL: qemu-aarch64 is not installed (scripts/setup-arm64.sh)"; exit 1; }

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
step() { echo "== $*"; }

step "cross build ($arm_build)"
cmake -S . -B "$arm_build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake >/dev/null
cmake --build "$arm_build" -j"$jobs" >/dev/null
cmake -S . -B "$linux_build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$linux_build" -j"$jobs" --target QZ_HV2R vst3-process qz-demo-signal qz-audio-compare qz-engine-work >/dev/null

step "qemu runs an arm64 program"
if ! "$qemu" "$arm_build/tools/vst3-process" --help >/dev/null 2>&1; then
  echo "FAIL: $qemu cannot run $arm_build/tools/vst3-process; the arm64 tests cannot run on this machine"
  "$qemu" "$arm_build/tools/vst3-process" --help 2>&1 | head -5 | sed 's/^/  /'
  exit 1
fi
file "$arm_build/QZ_HV2R.vst3/Contents/aarch64-linux/QZ_HV2R.so" | sed 's/^/  /'

step "the arm64 tests under the emulator"
# Its own budget: no test under the emulator takes a minute; five stop it.
ctest --test-dir "$arm_build" --output-on-failure -j"$jobs" --timeout 300 >"$arm_build/ctest.log" 2>&1 ||
  { fail "the arm64 tests fail"; grep -E "Failed|\*\*\*|Not Run" "$arm_build/ctest.log" | head -30; }
grep -E "tests passed|tests failed" "$arm_build/ctest.log" | sed 's/^/  /'

work=$(mktemp -d "${TMPDIR:-/tmp}/qz-arm64.XXXXXX")
cleanups=()
cleanup() {
  local i
  for ((i = ${#cleanups[@]} - 1; i >= 0; i--)); do eval "${cleanups[$i]}" || true; done
  rm -rf "$work"
}
trap cleanup EXIT

step "vst3-process: the arm64 build against this machine's, on the demo signal"
compare_tool="$linux_build/tests/ardour/qz-audio-compare"
"$linux_build/tools/qz-demo-signal" "$work/demo.wav" --seconds 10 >/dev/null
"$compare_tool" to-double "$work/demo.wav" "$work/demo64.wav"
settings=(Threshold=-24 Ratio=6 Attack=5 Release=120 "Soft Knee=on")
for bits in 32 64; do
  input="$work/demo.wav"; wide=()
  if [ $bits = 64 ]; then input="$work/demo64.wav"; wide=(--double); fi
  "$linux_build/tools/vst3-process" --quiet --plugin "$linux_build/QZ_HV2R.vst3" "${wide[@]}" \
    "$input" "$work/x86_64-$bits.wav" "${settings[@]}"
  "$qemu" "$arm_build/tools/vst3-process" --quiet --plugin "$arm_build/QZ_HV2R.vst3" "${wide[@]}" \
    "$input" "$work/aarch64-$bits.wav" "${settings[@]}"
  if "$compare_tool" compare "$work/x86_64-$bits.wav" "$work/aarch64-$bits.wav" --tolerance 1e-9 >"$work/compare.txt"; then
    identical=$(cmp -s "$work/x86_64-$bits.wav" "$work/aarch64-$bits.wav" && echo "bit-identical" || echo "not bit-identical")
    echo "  $bits-bit: $(sed -n 's/^aligned: //p' "$work/compare.txt"); $identical"
  else
    fail "$bits-bit: the arm64 output differs from this machine's by more than 1e-9"
    sed 's/^/  /' "$work/compare.txt"
  fi
done

step "the engine's work: the same output as this machine's where the arithmetic is the same"
# The 32-bit outputs of every path agree to the bit on both machines (the
# last rounding to float hides the units in the last place of the doubles);
# the 64-bit ones agree within the tests' 1e-9, not to the bit (libm's
# exponential and power, which set the coefficients, are each machine's own,
# and the vector loops fuse multiply-adds where the CPU has them).
arm_work=("$qemu" "$arm_build/bench/enginework/qz-engine-work")
x86_work=("$linux_build/bench/enginework/qz-engine-work")
mapfile -t settings_list < <("${x86_work[@]}" --settings)
reference=""
for s in "${settings_list[@]}"; do
  x86=$("${x86_work[@]}" Reference "$s" 96000 | sed 's/.*checksum //')
  for path in Reference NEON "NEON pairs"; do
    arm=$("${arm_work[@]}" "$path" "$s" 96000 | sed 's/.*checksum //')
    [ "$arm" = "$x86" ] || fail "32-bit output of $path on arm64 differs from this machine's reference loop in $s"
  done
  reference="$reference $s"
done
echo "  32-bit: every arm64 path gives the x86-64 reference loop's samples, bit for bit, in:$reference"

step "the engine's instructions per frame on arm64"
bash scripts/count-arm64-instructions.sh --check bench/arm64-instructions.md "$arm_build" | sed 's/^/  /' ||
  fail "an arm64 code path does much more work than recorded in bench/arm64-instructions.md"

step "the arm64 packages"
bash scripts/package.sh --arm64 >/dev/null
deb="$root_dir/dist/qz-hv2r_${version}_arm64.deb"
tgz="$root_dir/dist/QZ_HV2R-$version-aarch64-linux.tar.gz"
for f in "$deb" "$tgz"; do [ -f "$f" ] || fail "$f was not made"; done
if lintian --fail-on error "$deb" >"$work/lintian.txt" 2>&1; then
  echo "  lintian: no errors"
else
  fail "lintian reports errors"; sed 's/^/  /' "$work/lintian.txt"
fi
arch=$(dpkg-deb -f "$deb" Architecture)
[ "$arch" = arm64 ] || fail "the .deb's architecture is $arch"
depends=$(dpkg-deb -f "$deb" Depends)
echo "  Depends: $depends"
grep -q "libcairo2" <<<"$depends" && grep -q "libc6" <<<"$depends" || fail "the .deb's dependencies miss the libraries it links"
mkdir -p "$work/deb" "$work/tgz"
dpkg-deb -x "$deb" "$work/deb"
tar -xzf "$tgz" -C "$work/tgz"
if ! diff -r "$work/deb" "$work/tgz/QZ_HV2R-$version-aarch64-linux" >/dev/null; then
  fail "the arm64 .tar.gz and .deb differ"
fi
for f in usr/lib/vst3/QZ_HV2R.vst3/Contents/aarch64-linux/QZ_HV2R.so usr/lib/vst3/QZ_HV2R.vst3/Contents/Resources/plug.uidesc \
         usr/lib/lv2/qz-hv2r.lv2/qz-hv2r.so usr/lib/lv2/qz-hv2r.lv2/qz-hv2r-ui.so usr/lib/lv2/qz-hv2r.lv2/manifest.ttl \
         usr/bin/vst3-process "usr/share/vst3/presets/Quazel Soft/qz HV2R/Bus Glue.vstpreset"; do
  [ -f "$work/deb/$f" ] || fail "the .deb has no /$f"
done
for f in "$work/deb/usr/lib/vst3/QZ_HV2R.vst3/Contents/aarch64-linux/QZ_HV2R.so" "$work/deb/usr/lib/lv2/qz-hv2r.lv2/qz-hv2r.so" \
         "$work/deb/usr/bin/vst3-process"; do
  file "$f" | grep -q "ARM aarch64" || fail "$f is not an arm64 file"
done
echo "  $(dpkg-deb -c "$deb" | wc -l) paths, all arm64 binaries"

if [ "$(id -u)" -eq 0 ]; then sudo=(); elif sudo -n true 2>/dev/null; then sudo=(sudo -n); else sudo=(skip); fi
if [ "${sudo[0]:-}" = skip ]; then
  echo "SKIP: installing the .deb needs root or sudo without a password"
else
  exec 9>"${TMPDIR:-/tmp}/qz-package-check.lock"
  flock -w 900 9 || { echo "FAIL: another package check holds the lock"; exit 1; }
  if dpkg-query -W -f='${Status}' qz-hv2r 2>/dev/null | grep -q "ok installed"; then
    echo "FAIL: qz-hv2r is installed already; remove it first (dpkg -r qz-hv2r)"; exit 1
  fi
  for p in /usr/lib/vst3/QZ_HV2R.vst3 /usr/lib/lv2/qz-hv2r.lv2 "/usr/share/vst3/presets/Quazel Soft/qz HV2R" /usr/bin/vst3-process; do
    [ ! -e "$p" ] || { echo "FAIL: $p exists already (not from this package); not touching it"; exit 1; }
  done
  step "dpkg -i (arm64 on this machine)"
  cleanups+=('dpkg-query -W -f="\${Status}" qz-hv2r:arm64 2>/dev/null | grep -q "ok installed" && "${sudo[@]}" dpkg -r qz-hv2r:arm64 >/dev/null')
  "${sudo[@]}" dpkg -i "$deb" >/dev/null
  [ -z "$(dpkg --verify qz-hv2r:arm64 || true)" ] || fail "installed files differ from the package"
  QZ_TEST_BUNDLE=/usr/lib/vst3/QZ_HV2R.vst3 "$qemu" "$arm_build/tests/e2e/e2e_tests" \
    --gtest_filter='Conformance.*:Factory.*:Exports.*:State*.*:Processing*.*' --gtest_brief=1 >"$work/e2e.log" 2>&1 ||
    { fail "the installed arm64 bundle fails the end-to-end tests"; tail -30 "$work/e2e.log"; }
  grep -E '^\[  (PASSED|FAILED) ' "$work/e2e.log" | sed 's/^/  the installed bundle through the arm64 host library: /'
  HOME="$work" "$qemu" /usr/bin/vst3-process --quiet --preset "Bus Glue" "$work/demo.wav" "$work/installed.wav" ||
    fail "the installed arm64 vst3-process did not process with the installed bundle"
  step "dpkg -r"
  "${sudo[@]}" dpkg -r qz-hv2r:arm64 >/dev/null
  for p in /usr/lib/vst3/QZ_HV2R.vst3 /usr/lib/lv2/qz-hv2r.lv2 /usr/bin/vst3-process; do
    [ ! -e "$p" ] || fail "$p is left after dpkg -r"
  done
fi

if [ $failures -gt 0 ]; then echo "$failures arm64 check(s) failed"; exit 1; fi
echo "arm64: every check passed"
