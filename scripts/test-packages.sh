#!/usr/bin/env bash
# Checks the release packages as a user installs them (scripts/package.sh
# makes them into dist/):
#  Linux .deb: lintian reports no error; the .tar.gz holds the same tree;
#    dpkg -i puts every file in place; the installed bundle passes our
#    conformance and preset tests from /usr/lib/vst3 and the installed
#    vst3-process processes a file with a factory preset; the LV2 bundle in
#    /usr/lib/lv2 is found there with its UI, lv2apply through it gives the
#    installed vst3-process's samples, and its UI passes the UI tests;
#    dpkg -r removes every file again.
#  Windows installer, under Wine: its version resource and manifest; a
#    silent install (/S) puts every file in place and registers the
#    uninstaller; the installed bundle and presets pass our tests through the
#    Windows host library; the silent uninstall removes everything it
#    installed and nothing else (once into an empty prefix, once beside a
#    user's own plug-in and preset).
# Leaves nothing installed, also when a check fails. dpkg needs root (or
# sudo without a password); without either the .deb install is skipped.
set -euo pipefail
cd "$(dirname "$0")/.."
root_dir="$PWD"
bash scripts/package.sh >/dev/null

linux_build=${QZ_LINUX_BUILD:-build}
windows_build=${QZ_WINDOWS_BUILD:-build-win}
version=$(sed -n 's/^project(QZ_HV2R VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
jobs=$(nproc)
deb="$root_dir/dist/qz-hv2r_${version}_amd64.deb"
tgz="$root_dir/dist/QZ_HV2R-$version-x86_64-linux.tar.gz"
setup="$root_dir/dist/QZ_HV2R-$version-x86_64-win-setup.exe"

cmake --build "$linux_build" -j"$jobs" --target e2e_tests presets_tests installer_file_tests qz-demo-signal \
  lv2_ui_tests qz-audio-compare
cmake --build "$windows_build" -j"$jobs" --target e2e_tests_win presets_tests_win

work=$(mktemp -d "${TMPDIR:-/tmp}/qz-packages.XXXXXX")
cleanups=()
cleanup() {
  local i
  for ((i = ${#cleanups[@]} - 1; i >= 0; i--)); do eval "${cleanups[$i]}" || true; done
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
step() { echo "== $*"; }

# Tree listing of a folder: paths relative to it, folders marked with /.
tree_of() { (cd "$1" && find . -mindepth 1 \( -type d -printf '%P/\n' \) -o \( ! -type d -printf '%P\n' \) | sort); }

# ------------------------------------------------------------------ Linux
step "lintian $deb"
if ! lintian --fail-on error --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root privileges' | sed 's/^/  /'; then
  :
fi
lintian --fail-on error "$deb" >/dev/null 2>&1 || fail "lintian reports errors"

step "the .tar.gz holds the .deb's tree"
mkdir -p "$work/deb" "$work/tgz"
dpkg-deb -x "$deb" "$work/deb"
tar -xzf "$tgz" -C "$work/tgz"
top="$work/tgz/QZ_HV2R-$version-x86_64-linux"
if [ "$(tree_of "$work/deb")" != "$(tree_of "$top")" ] || ! diff -r "$work/deb" "$top" >/dev/null; then
  fail "the .tar.gz and the .deb differ"
  diff <(tree_of "$work/deb") <(tree_of "$top") | sed 's/^/  /' || true
fi

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif sudo -n true 2>/dev/null; then
  sudo=(sudo -n)
else
  sudo=(skip)
fi
if [ "${sudo[0]:-}" = skip ]; then
  echo "SKIP: installing the .deb needs root or sudo without a password"
else
  # One package check at a time on this machine; and never over an install
  # that is not ours to remove.
  exec 9>"${TMPDIR:-/tmp}/qz-package-check.lock"
  flock -w 900 9 || { echo "FAIL: another package check holds the lock"; exit 1; }
  if dpkg-query -W -f='${Status}' qz-hv2r 2>/dev/null | grep -q "ok installed"; then
    echo "FAIL: qz-hv2r is installed already; remove it first (dpkg -r qz-hv2r)"
    exit 1
  fi
  for p in /usr/lib/vst3/QZ_HV2R.vst3 /usr/lib/lv2/qz-hv2r.lv2 "/usr/share/vst3/presets/Quazel Soft/qz HV2R" \
           /usr/bin/vst3-process; do
    [ ! -e "$p" ] || { echo "FAIL: $p exists already (not from this package); not touching it"; exit 1; }
  done

  step "dpkg -i"
  cleanups+=('dpkg-query -W -f="\${Status}" qz-hv2r 2>/dev/null | grep -q "ok installed" && "${sudo[@]}" dpkg -r qz-hv2r >/dev/null')
  "${sudo[@]}" dpkg -i "$deb" >/dev/null
  listing="$(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|; s|/$||' | grep -v '^/$')"
  missing=0
  while IFS= read -r p; do [ -e "$p" ] || { echo "  missing: $p"; missing=1; }; done <<<"$listing"
  [ "$missing" = 0 ] || fail "dpkg -i left files out"
  verify="$(dpkg --verify qz-hv2r || true)"
  [ -z "$verify" ] || { fail "installed files differ from the package"; echo "$verify" | sed 's/^/  /'; }
  presets_dir="/usr/share/vst3/presets/Quazel Soft/qz HV2R"
  for f in /usr/lib/vst3/QZ_HV2R.vst3/Contents/x86_64-linux/QZ_HV2R.so \
           /usr/lib/vst3/QZ_HV2R.vst3/Contents/Resources/plug.uidesc /usr/bin/vst3-process \
           "$presets_dir/Bus Glue.vstpreset" /usr/share/doc/qz-hv2r/copyright /usr/share/doc/qz-hv2r/manual.md \
           /usr/lib/lv2/qz-hv2r.lv2/{qz-hv2r.so,qz-hv2r-ui.so,manifest.ttl,qz-hv2r.ttl,plug.uidesc,background.png}; do
    [ -f "$f" ] || fail "$f is not installed"
  done
  echo "  $(wc -l <<<"$listing") paths in place, $(ls "$presets_dir" | wc -l) presets"

  step "the installed bundle through our host library, from /usr/lib/vst3"
  QZ_TEST_BUNDLE=/usr/lib/vst3/QZ_HV2R.vst3 "$linux_build/tests/e2e/e2e_tests" \
    --gtest_filter='Conformance.*:Factory.*:Exports.*:State*.*:Processing*.*' --gtest_brief=1 >"$work/e2e.log" 2>&1 ||
    { fail "the installed bundle fails the end-to-end tests"; tail -30 "$work/e2e.log"; }
  grep -E '^\[  (PASSED|FAILED) ' "$work/e2e.log" | sed 's/^/  /'
  QZ_TEST_BUNDLE=/usr/lib/vst3/QZ_HV2R.vst3 QZ_TEST_PRESET_DIR="$presets_dir" "$linux_build/tests/presets/presets_tests" \
    --gtest_brief=1 >"$work/presets.log" 2>&1 ||
    { fail "the installed presets fail their tests"; tail -30 "$work/presets.log"; }
  grep -E '^\[  (PASSED|FAILED) ' "$work/presets.log" | sed 's/^/  /'

  step "the installed vst3-process with a factory preset"
  "$linux_build/tools/qz-demo-signal" "$work/demo.wav" --seconds 2 >/dev/null
  if HOME="$work" /usr/bin/vst3-process --preset "Bus Glue" "$work/demo.wav" "$work/out.wav" >"$work/tool.log" 2>&1 &&
     grep -q "plug-in   qz HV2R (/usr/lib/vst3/QZ_HV2R.vst3/" "$work/tool.log" &&
     grep -q 'settings  preset "Bus Glue" (factory)' "$work/tool.log"; then
    echo "  processed with /usr/lib/vst3/QZ_HV2R.vst3"
  else
    fail "the installed tool did not process with the installed bundle"
    sed 's/^/  /' "$work/tool.log"
  fi

  step "the installed LV2 bundle, from /usr/lib/lv2"
  lv2_uri="urn:quazelsoft:qz-hv2r"
  info="$(LV2_PATH=/usr/lib/lv2 lv2info "$lv2_uri" 2>&1 || true)"
  mono_info="$(LV2_PATH=/usr/lib/lv2 lv2info "$lv2_uri:mono" 2>&1 || true)"
  if grep -q 'Binary:.*file:///usr/lib/lv2/qz-hv2r.lv2/qz-hv2r.so' <<<"$info" &&
     grep -q 'Binary: file:///usr/lib/lv2/qz-hv2r.lv2/qz-hv2r-ui.so' <<<"$info" &&
     grep -q 'Binary:.*file:///usr/lib/lv2/qz-hv2r.lv2/qz-hv2r.so' <<<"$mono_info"; then
    echo "  lilv finds the plug-in, the mono plug-in and their UI there"
  else
    fail "lilv does not find the plug-in and its UI in /usr/lib/lv2"
    sed 's/^/  /' <<<"$info" | head -20
  fi
  compare="$linux_build/tests/ardour/qz-audio-compare"
  "$compare" to-float "$work/demo.wav" "$work/float.wav"
  # The stereo plug-in's four inputs: the signal, then (unheard: Sidechain
  # Internal) the key's two channels.
  "$compare" join "$work/float-key.wav" "$work/float.wav" "$work/float.wav"
  # lv2apply runs blocks of one sample; so does vst3-process with --block 1.
  if LV2_PATH=/usr/lib/lv2 lv2apply -i "$work/float-key.wav" -o "$work/lv2.wav" -c threshold -30 -c ratio 8 \
       -c soft_knee 1 "$lv2_uri" >"$work/lv2apply.log" 2>&1 &&
     HOME="$work" /usr/bin/vst3-process --quiet --block 1 "$work/float.wav" "$work/vst3.wav" Threshold=-30 Ratio=8 \
       "Soft Knee=on" >>"$work/lv2apply.log" 2>&1 &&
     "$compare" compare "$work/vst3.wav" "$work/lv2.wav" --tolerance 0 >>"$work/lv2apply.log" 2>&1; then
    echo "  lv2apply through /usr/lib/lv2 gives the installed vst3-process's samples"
  else
    fail "lv2apply through the installed LV2 bundle"
    sed 's/^/  /' "$work/lv2apply.log"
  fi
  LV2_PATH=/usr/lib/lv2 "$linux_build/tests/lv2/lv2_ui_tests" --gtest_brief=1 >"$work/lv2ui.log" 2>&1 ||
    { fail "the installed LV2 UI fails its tests"; tail -30 "$work/lv2ui.log"; }
  grep -E '^\[  (PASSED|FAILED|SKIPPED) ' "$work/lv2ui.log" | sed 's/^/  /'

  step "dpkg -r"
  "${sudo[@]}" dpkg -r qz-hv2r >/dev/null
  left=0
  while IFS= read -r p; do
    case "$p" in /usr|/usr/bin|/usr/lib|/usr/share|/usr/share/doc) continue ;; esac
    [ ! -e "$p" ] || { [ -d "$p" ] && [ -n "$(ls -A "$p")" ] && continue; echo "  left: $p"; left=1; }
  done <<<"$listing"
  [ "$left" = 0 ] || fail "dpkg -r left files behind"
  [ ! -e /usr/lib/vst3/QZ_HV2R.vst3 ] || fail "the bundle is still in /usr/lib/vst3"
  [ ! -e /usr/lib/lv2/qz-hv2r.lv2 ] || fail "the LV2 bundle is still in /usr/lib/lv2"
  echo "  removed"
fi

# ---------------------------------------------------------------- Windows
step "the installer's version resource and manifest"
QZ_TEST_INSTALLER="$setup" "$linux_build/tests/packaging/installer_file_tests" --gtest_brief=1 >"$work/installer-file.log" 2>&1 ||
  { fail "the installer file"; cat "$work/installer-file.log"; }
grep -E '^\[  (PASSED|FAILED) ' "$work/installer-file.log" | sed 's/^/  /'

wine=$(sed -n 's/^QZ_WINE64:FILEPATH=//p' "$windows_build/CMakeCache.txt")
export WINEDEBUG=-all WINEPREFIX="$root_dir/$windows_build/wineprefix" WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
mkdir -p "$WINEPREFIX"
"$wine" wineboot -i >/dev/null 2>&1 </dev/null
drive_c="$WINEPREFIX/drive_c"
vst3_dir="$drive_c/Program Files/Common Files/VST3"
presets_root="$drive_c/ProgramData/VST3 Presets"
preset_dir="$presets_root/Quazel Soft/qz HV2R"
uninstaller="$drive_c/Program Files/Quazel Soft/qz HV2R/Uninstall.exe"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\qz HV2R'
# What Windows itself changes on any program run (its own folder, temporary
# files) is left out of the comparison.
snapshot() {
  (cd "$drive_c" && find . \( -path ./windows -o -path './users/*/Temp' -o -path './users/*/AppData/Local/Temp' \
     -o -path './users/*/AppData/Local/Microsoft' -o -path './ProgramData/Microsoft' \) -prune -o -print | sort)
}
uninstalled() { [ ! -e "$uninstaller" ] && ! "$wine" reg query "$key" >/dev/null 2>&1; }
# By hand, in case the uninstaller did not do its work.
cleanups+=('rm -rf "$vst3_dir/QZ_HV2R.vst3" "$preset_dir" "$drive_c/Program Files/Quazel Soft"; "$wine" reg delete "$key" /f >/dev/null 2>&1')

windows_round() { # name, then the user's files to plant before installing
  local name="$1" before after
  shift
  step "Windows installer, $name"
  # Folders made for the planted files, removed again at the end.
  local made=() d
  for f in "$@"; do
    d="$(dirname "$f")"
    while [ ! -e "$(dirname "$d")" ]; do d="$(dirname "$d")"; done
    [ -e "$d" ] || made+=("$d")
    mkdir -p "$(dirname "$f")"
    echo "the user's own" >"$f"
  done
  if [ -e "$vst3_dir/QZ_HV2R.vst3" ] || [ -e "$uninstaller" ]; then
    fail "the prefix holds an installation already"
    return
  fi
  before="$(snapshot)"
  "$wine" "$(winepath_of "$setup")" /S </dev/null >/dev/null 2>&1 || { fail "the silent install failed"; return; }
  local missing=0 f
  while IFS= read -r -d '' f; do
    local rel="${f#"$windows_build/QZ_HV2R.vst3/"}"
    cmp -s "$f" "$vst3_dir/QZ_HV2R.vst3/$rel" || { echo "  missing or different: $rel"; missing=1; }
  done < <(find "$windows_build/QZ_HV2R.vst3/Contents/x86_64-win" "$windows_build/QZ_HV2R.vst3/Contents/Resources" -type f ! -name .gitkeep -print0)
  for f in "$linux_build"/presets/*.vstpreset; do
    cmp -s "$f" "$preset_dir/$(basename "$f")" || { echo "  missing or different: $(basename "$f")"; missing=1; }
  done
  [ -f "$uninstaller" ] || { echo "  no uninstaller"; missing=1; }
  [ "$missing" = 0 ] || fail "the installer left files out"
  local registered
  registered="$("$wine" reg query "$key" 2>/dev/null | tr -d '\r')"
  for value in "DisplayName.*qz HV2R \\(VST 3\\)" "DisplayVersion.*$version" "Publisher.*Quazel Soft" \
               'UninstallString.*"C:\\Program Files\\Quazel Soft\\qz HV2R\\Uninstall.exe"' \
               'QuietUninstallString.*Uninstall.exe" /S'; do
    grep -q -E "$value" <<<"$registered" || fail "the uninstall entry lacks $value"
  done
  echo "  installed $(ls "$preset_dir" | wc -l) files into the presets folder; uninstaller registered"

  if [ "$name" = "into an empty prefix" ]; then
    export QZ_TEST_BUNDLE='C:\Program Files\Common Files\VST3\QZ_HV2R.vst3'
    export QZ_TEST_PRESET_DIR='C:\ProgramData\VST3 Presets\Quazel Soft\qz HV2R'
    wine_tests "$work/e2e-win.log" "$windows_build/tests/windows/e2e_tests_win.exe" \
      --gtest_filter='Conformance.*:WindowsEntry.*:State*.*' ||
      { fail "the installed bundle fails the tests under Wine"; tail -30 "$work/e2e-win.log"; }
    wine_tests "$work/presets-win.log" "$windows_build/tests/windows/presets_tests_win.exe" ||
      { fail "the installed presets fail their tests under Wine"; tail -30 "$work/presets-win.log"; }
    unset QZ_TEST_BUNDLE QZ_TEST_PRESET_DIR
  fi

  # The uninstaller copies itself elsewhere and returns at once: wait for
  # its work to show.
  "$wine" "C:\\Program Files\\Quazel Soft\\qz HV2R\\Uninstall.exe" /S </dev/null >/dev/null 2>&1 || true
  for _ in $(seq 120); do uninstalled && break; sleep 0.5; done
  sleep 1
  uninstalled || fail "the silent uninstall did not finish within a minute"
  after="$(snapshot)"
  if [ "$before" != "$after" ]; then
    fail "the uninstall did not leave the prefix as it found it"
    diff <(echo "$before") <(echo "$after") | sed 's/^/  /' || true
  else
    echo "  uninstalled: the prefix is as before"
  fi
  for f in "$@"; do [ -f "$f" ] || fail "the uninstall removed the user's $f"; done
  for f in "$@"; do rm -f "$f"; done
  for d in "${made[@]}"; do rm -rf "$d"; done
}
winepath_of() { echo "Z:${1//\//\\}"; }
# A test program under Wine; on a busy machine a Wine process now and then
# fails to start at all (no test output): such a run is tried again.
wine_tests() { # log, program, arguments
  local log="$1" status=0 attempt
  shift
  for attempt in 1 2 3; do
    status=0
    "$wine" "$@" --gtest_brief=1 >"$log" 2>&1 </dev/null || status=$?
    grep -q '^\[==========\]' "$log" && break
  done
  grep -E '^\[  (PASSED|FAILED) ' "$log" | tr -d '\r' | sed 's/^/  /'
  return $status
}

windows_round "into an empty prefix"
windows_round "beside a user's own plug-in and preset" \
  "$vst3_dir/Other.vst3/Contents/x86_64-win/Other.vst3" "$preset_dir/My Own.vstpreset"

if [ "$failures" -gt 0 ]; then
  echo "package checks: $failures failed"
  exit 1
fi
echo "package checks: all passed"
