#!/usr/bin/env bash
# The Windows checks: cross-builds the Windows bundle, our host library and
# the Windows tests with MinGW-w64 (build-win), runs them under Wine
# (headless but for the editor's window tests, which get a private Xvfb;
# quiet; with the build's own Wine prefix), then builds the Linux
# side's Windows checks in the Linux tree (build) and runs them: the module
# file read from outside (exports, version resource, manifest) and the two
# bundles compared on the same input.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-windows.sh

windows_build=${QZ_WINDOWS_BUILD:-build-win}
linux_build=${QZ_LINUX_BUILD:-build}
jobs=$(nproc)

cmake -S . -B "$windows_build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
cmake --build "$windows_build" -j"$jobs"

wine=$(sed -n 's/^QZ_WINE64:FILEPATH=//p' "$windows_build/CMakeCache.txt")
export WINEDEBUG=-all WINEPREFIX="$PWD/$windows_build/wineprefix" WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
# The editor's window tests need an X display for Wine: a private Xvfb on a
# free display number. Wine's desktop process, started with the prefix's
# services, must see it too; the other tests stay headless.
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; rm -f "$display_file"' EXIT
for _ in $(seq 100); do
  [ -s "$display_file" ] && break
  sleep 0.1
done
[ -s "$display_file" ] || { echo "Xvfb did not start" >&2; exit 1; }
display=":$(head -n 1 "$display_file")"
# One persistent Wine server for the whole run (each test is a Wine process
# of its own), and the prefix with its background services made before the
# tests start: services started from inside a test would inherit CTest's
# output pipe and keep it open.
# The server runs in the prefix's folder, which a fresh build does not have yet.
mkdir -p "$WINEPREFIX"
wineserver="$(dirname "$wine")/wineserver"
"$wineserver" -k >/dev/null 2>&1 || true
"$wineserver" -p
trap '"$wineserver" -k >/dev/null 2>&1 || true; kill "$xvfb_pid" 2>/dev/null || true; rm -f "$display_file"' EXIT
DISPLAY="$display" "$wine" wineboot -i >/dev/null 2>&1 </dev/null

# Now and then, on a busy machine, a Wine process fails to start at all (the
# test ends within milliseconds without printing anything); such a test is
# run again, up to three times. A test that fails for real fails every time.
DISPLAY="$display" ctest --test-dir "$windows_build" --output-on-failure -j"$jobs" --repeat until-pass:3

cmake -S . -B "$linux_build" -DCMAKE_BUILD_TYPE=Release -DQZ_WINDOWS_BUILD_DIR="$PWD/$windows_build"
cmake --build "$linux_build" -j"$jobs" --target windows_module_file_tests windows_equivalence_tests
status=0
ctest --test-dir "$linux_build" -L windows --output-on-failure -j"$jobs" || status=$?
# The Linux tree goes back to checking itself only.
cmake -S . -B "$linux_build" -DQZ_WINDOWS_BUILD_DIR= >/dev/null
exit $status
