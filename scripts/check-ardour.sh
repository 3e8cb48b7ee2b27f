#!/usr/bin/env bash
# Checks the plug-in in a real DAW, Debian's Ardour (QZ_WITH_ARDOUR=1 bash scripts/setup.sh),
# as the VST 3 edition (--edition vst3, the default) or the LV2 edition (--edition lv2):
#  1. VST 3: Ardour's VST 3 scanner loads the bundle and caches the processor
#     class with our name, vendor, category, version, a stereo main bus each
#     way and the stereo sidechain (auxiliary) input. LV2: Ardour finds the
#     bundle in ~/.lv2 and reads its latency.
#  2. A headless Ardour session (Dummy back end) renders a file through the
#     plug-in with a few settings; the result must match, sample for sample,
#     what vst3-process makes of the same file with the same settings in
#     1024-sample blocks (the two editions give identical samples).
#  3. With --preset NAME (VST 3 edition): the factory presets sit where
#     `cmake --install` puts them (~/.vst3/presets/Quazel Soft/qz HV2R/);
#     Ardour must list every one of them for the plug-in, the session is
#     rendered with NAME loaded through Ardour, and the reference is
#     vst3-process --preset NAME.
#  4. With --keyed: a third track plays a key (the input backwards) and
#     sends it to a sidechain input Ardour adds to the plug-in, with
#     Sidechain External (or, with --preset, the preset's settings); the
#     reference is vst3-process --key. Ardour 7.3 reads a track ahead by its
#     plug-in's latency but not the key's track, so the plug-in hears the key
#     that many samples late: the reference is keyed by the key after as many
#     samples of silence, the latency Ardour reported. The key track also
#     plays into master channels 5 and 6, checked like the bare track below.
#     VST 3: Ardour maps the sidechain input to the auxiliary bus; LV2: to
#     the sidechain ports (key_left, key_right).
#  5. With --reopen (either edition): instead of rendering, the session is
#     saved with every setting away from its default (and with --bypass on,
#     the plug-in turned off with Ardour's own switch), then a new Ardour
#     process opens it, reads every setting back (switches exactly, the rest
#     within Ardour's float rounding; tests/ardour/reopen-session.lua), lets
#     the plug-in run and saves again: the plug-in's saved state (VST 3: the
#     parameter values and the state chunk in the session file; LV2: the port
#     values there and the state record in the session's plugins folder)
#     must be the first save's, byte for byte.
# Ardour 7.3's headless export is itself not always faithful on a busy
# machine (garbled or shifted renders, also without any plug-in; hangs; a
# double free in its export teardown with any plug-in that has latency). So
# the session also plays the file on a bare track into master channels 3 and
# 4, rendered in the same export: a render whose bare track is not bit for bit
# the input, that hangs or that crashes is Ardour's fault and is made again
# (the output says RETRY and why), up to max_renders times. Without one
# faithful render the check is skipped, neither passed nor failed, unless
# every render crashed, which points at the plug-in.
# Runs in a scratch HOME, so the user's Ardour configuration, plug-in cache,
# ~/.vst3 and ~/.lv2 are never touched. Exit status: 0 pass, 1 fail, 77
# skipped (Ardour is not installed, or gave no faithful render). --reopen
# exports nothing, so Ardour's export troubles do not touch it.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
edition=vst3 bundle="" lv2_bundle="" vst3_process="" demo_signal="" compare="" work="" keep=0
presets="" preset="" reopen=0 bypass=off keyed=0
tolerance=1e-6
export_timeout=30
max_renders=6
settings_ardour=(Threshold=-24 Ratio=6 "Soft Knee=1")
settings_ours=(Threshold=-24 Ratio=6 "Soft Knee=on")
# Keyed: a duck that listens to the key (look-ahead on, so the key's timing
# against the latency counts).
settings_keyed_ardour=(Threshold=-30 Ratio=8 Attack=5 Release=250 "Look Ahead=1" Sidechain=1)
settings_keyed_ours=(Threshold=-30 Ratio=8 Attack=5 Release=250 "Look Ahead=on" Sidechain=External)
# Every writable setting away from its default, at values floats do not hold
# exactly (Bypass goes by --bypass).
settings_reopen=(Attack=12.3 Release=1234 Threshold=-31.7 Ratio=7.25 "Output Gain=4.6" "Soft Knee=1" "Look Ahead=1"
  Sidechain=1 Mix=37.3)

usage() {
  cat <<EOF
usage: scripts/check-ardour.sh [--edition vst3|lv2] [--build DIR] [--bundle DIR.vst3]
         [--lv2-bundle DIR.lv2] [--vst3-process EXE] [--demo-signal EXE] [--compare EXE]
         [--presets DIR --preset NAME] [--keyed | --reopen [--bypass on|off]] [--work DIR] [--keep]
Defaults come from --build (default: build). --work keeps the session, the
files and the logs in DIR (otherwise a temporary folder, removed at the end
unless --keep).
EOF
  exit 2
}

while [ $# -gt 0 ]; do
  case "$1" in
    --edition) edition="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    --bundle) bundle="$2"; shift 2 ;;
    --lv2-bundle) lv2_bundle="$2"; shift 2 ;;
    --vst3-process) vst3_process="$2"; shift 2 ;;
    --demo-signal) demo_signal="$2"; shift 2 ;;
    --compare) compare="$2"; shift 2 ;;
    --presets) presets="$2"; shift 2 ;;
    --preset) preset="$2"; shift 2 ;;
    --reopen) reopen=1; shift ;;
    --keyed) keyed=1; shift ;;
    --bypass) bypass="$2"; shift 2 ;;
    --work) work="$2"; shift 2 ;;
    --keep) keep=1; shift ;;
    *) usage ;;
  esac
done
[ "$edition" = vst3 ] || [ "$edition" = lv2 ] || usage
# Presets are a VST 3 matter here, and a preset needs its folder.
[ -z "$preset" ] || { [ "$edition" = vst3 ] && [ -n "$presets" ] && [ "$reopen" = 0 ]; } || usage
[ "$bypass" = off ] || { [ "$bypass" = on ] && [ "$reopen" = 1 ]; } || usage
[ "$keyed" = 0 ] || [ "$reopen" = 0 ] || usage
bundle="${bundle:-$build/QZ_HV2R.vst3}"
lv2_bundle="${lv2_bundle:-$build/lv2/qz-hv2r.lv2}"
vst3_process="${vst3_process:-$build/tools/vst3-process}"
demo_signal="${demo_signal:-$build/tools/qz-demo-signal}"
compare="${compare:-$build/tests/ardour/qz-audio-compare}"

# Ardour's tools: the scanner lives in its library folder, the Lua session
# tool and the exporter are wrappers in /usr/bin named after the major version.
if ! dpkg-query -W -f='${Status}' ardour 2>/dev/null | grep -q "install ok installed"; then
  echo "SKIP: Ardour is not installed (QZ_WITH_ARDOUR=1 bash scripts/setup.sh)"
  exit 77
fi
ardour_files="$(dpkg -L ardour)"
scanner="$(grep -m1 '/ardour-vst3-scanner$' <<<"$ardour_files" || true)"
lua_tool="$(grep -m1 -E '^/usr/bin/ardour[0-9]+-lua$' <<<"$ardour_files" || true)"
export_tool="$(grep -m1 -E '^/usr/bin/ardour[0-9]+-export$' <<<"$ardour_files" || true)"
if [ -z "$scanner" ] || [ -z "$lua_tool" ] || [ -z "$export_tool" ]; then
  echo "SKIP: this Ardour package lacks the VST 3 scanner, the Lua tool or the exporter"
  exit 77
fi
ardour_lib="$(dirname "$scanner")"

needed=("$bundle/Contents/x86_64-linux/QZ_HV2R.so" "$vst3_process" "$demo_signal" "$compare")
[ "$edition" = lv2 ] && needed+=("$lv2_bundle/qz-hv2r.so" "$lv2_bundle/manifest.ttl")
[ -n "$preset" ] && needed+=("$presets/$preset.vstpreset")
for f in "${needed[@]}"; do
  [ -e "$f" ] || { echo "FAIL: $f is missing (build the QZ_HV2R, qz_hv2r_lv2, factory_presets, vst3-process, qz-demo-signal and qz-audio-compare targets)"; exit 1; }
done

if [ -n "$work" ]; then
  rm -rf "$work"
  mkdir -p "$work"
  work="$(cd "$work" && pwd)"
else
  work="$(mktemp -d "${TMPDIR:-/tmp}/qz-ardour.XXXXXX")"
  [ "$keep" = 1 ] || trap 'rm -rf "$work"' EXIT
fi

# A scratch home: the scanner writes its cache under XDG_CACHE_HOME, Ardour
# its configuration and scan log under XDG_CONFIG_HOME, and both look for
# plug-ins in ~/.vst3 and ~/.lv2 (LV2_PATH names only the latter; Ardour adds
# its own bundles).
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_DATA_HOME="$HOME/.local/share"
export LV2_PATH="$HOME/.lv2"
# glibc's fatal messages (a double free, say) go to the log, not the terminal.
export LIBC_FATAL_STDERR_=1
mkdir -p "$HOME/.vst3" "$HOME/.lv2" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
installed="$HOME/.vst3/QZ_HV2R.vst3"
cp -R "$bundle" "$installed"
[ "$edition" = lv2 ] && cp -R "$lv2_bundle" "$HOME/.lv2/"
preset_names=()
if [ -n "$preset" ]; then
  user_presets="$HOME/.vst3/presets/Quazel Soft/qz HV2R"
  mkdir -p "$user_presets"
  cp "$presets"/*.vstpreset "$user_presets/"
  for f in "$user_presets"/*.vstpreset; do preset_names+=("$(basename "$f" .vstpreset)"); done
  # The preset alone sets the plug-in up.
  settings_ardour=()
  settings_ours=(--preset "$preset")
fi
if [ "$keyed" = 1 ] && [ -z "$preset" ]; then
  settings_ardour=("${settings_keyed_ardour[@]}")
  settings_ours=("${settings_keyed_ours[@]}")
fi
if [ "$reopen" = 1 ]; then
  settings_ardour=("${settings_reopen[@]}")
  [ "$bypass" = off ] || settings_ardour+=(bypassed)
fi
# Ardour uses a cache file only when it is dated after the module in whole
# seconds, and the scanner dates it with the current second: a bundle copied
# in the same second as the scan would count as changed since, and sessions
# would not find the plug-in.
find "$installed" -exec touch -d '-1 minute' {} +

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
started=$SECONDS
step() { echo "== $* ($((SECONDS - started)) s)"; }
# Ends the check: failed (the files kept) or passed with what is said.
finish() {
  if [ "$failures" -gt 0 ]; then
    echo "files kept in $work"
    trap - EXIT
    exit 1
  fi
  echo "PASS ($*)"
  exit 0
}

# Runs one of the Lua session scripts with Ardour's Lua tool: run_lua LOG
# LAST_MESSAGE DOING SCRIPT [ARGUMENTS ...]. The script's work is done once
# it has printed its last message; the tool (7.3) itself now and then crashes
# while shutting down after that, so its exit status is not what counts, and
# a run without the message is tried again, three times in all. fresh_dir,
# when set, is removed before each try.
run_lua() {
  local log="$1" last="$2" doing="$3" attempt
  shift 3
  for attempt in 1 2 3; do
    [ -z "${fresh_dir:-}" ] || rm -rf "$fresh_dir"
    # (Line-buffered: the tool may crash on its way out, and what the
    # script printed last, its reason for failing say, must not be lost.)
    timeout 120 stdbuf -oL -eL "$lua_tool" "$@" >"$log" 2>&1 || true
    grep -q "$last" "$log" && return 0
    echo "  attempt $attempt did not $doing"
  done
  sed 's/^/  /' "$log"
  return 1
}

# The plug-in's saved state in a session folder: the lines inside its <vst3>
# or <lv2> element of the session file (parameter or port values, and the
# VST 3 state chunk), and for LV2 the state record Ardour keeps in the
# session's plugins folder, under the processor's id and the element's
# state-dir (Ardour writes a new state folder only when the plug-in's record
# differs from the last one saved, and names it there).
plugin_state() {
  local session_file="$1/qz-check.ardour" element id dir
  element="$(sed -n '/^ *<\(vst3\|lv2\)[ >]/,/^ *<\/\(vst3\|lv2\)>/p' "$session_file")"
  [ -n "$element" ] || return 1
  sed '1d;$d' <<<"$element"
  if [ "$edition" = lv2 ]; then
    id="$(sed -n 's/.*<Processor id="\([0-9]*\)" name="qz HV2R".*/\1/p' "$session_file")"
    dir="$(sed -n '1s/.* state-dir="\([^"]*\)".*/\1/p' <<<"$element")"
    [ -n "$id" ] && [ -n "$dir" ] && cat "$1/plugins/$id/$dir/state.ttl"
  fi
}

# ---------------------------------------------------------------- the scan
if [ "$edition" = vst3 ]; then
  step "scanning $installed with $scanner"
  if ! LD_LIBRARY_PATH="$ardour_lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
       timeout 60 "$scanner" -f -v "$installed" >"$work/scan.log" 2>&1; then
    sed 's/^/  /' "$work/scan.log"
    echo "FAIL: the scanner could not load the bundle"
    exit 1
  fi
  shopt -s nullglob
  caches=("$XDG_CACHE_HOME"/ardour*/vst/*.v3i)
  shopt -u nullglob
  if [ ${#caches[@]} -ne 1 ]; then
    sed 's/^/  /' "$work/scan.log"
    echo "FAIL: expected one scan cache file, found ${#caches[@]}"
    exit 1
  fi
  cache="${caches[0]}"
  echo "  cache: $cache"

  classes="$(grep -c '<VST3Info ' "$cache" || true)"
  [ "$classes" = 1 ] || fail "the cache lists $classes classes, expected the processor only"
  info="$(grep -m1 '<VST3Info ' "$cache" || true)"
  attribute() { sed -n "s/.* $1=\"\\([^\"]*\\)\".*/\\1/p" <<<"$info"; }
  expect() {
    local got
    got="$(attribute "$1")"
    if [ "$got" = "$2" ]; then echo "  $1 = $got"; else fail "$1 is \"$got\", expected \"$2\""; fi
  }
  expect uid 5A8C3E217B4F4D929E16A0C341D7B58E
  expect name "qz HV2R"
  expect vendor "Quazel Soft"
  expect category "Fx|Dynamics"
  expect version 2.1.0.0
  expect n_inputs 2
  expect n_outputs 2
  expect n_aux_inputs 2
  expect n_aux_outputs 0
  expect n_midi_inputs 0
  expect n_midi_outputs 0
  grep -q "module=\"$installed/Contents/x86_64-linux/QZ_HV2R.so\"" "$cache" ||
    fail "the cache names another module"
  if [ "$failures" -gt 0 ]; then
    sed 's/^/  /' "$work/scan.log"
    exit 1
  fi
fi

# ------------------------------------------------------------ the render
# Ardour 7 reads the file as float; giving vst3-process the same float file
# leaves only the processing to differ.
step "making the input"
"$demo_signal" "$work/demo.wav" --seconds 4 >/dev/null
"$compare" to-float "$work/demo.wav" "$work/input.wav"
read -r frames rate channels < <("$compare" frames "$work/input.wav")
echo "  $work/input.wav: $frames frames, $rate Hz, $channels channels"
key_session=()
if [ "$keyed" = 1 ]; then
  # Loud where the input is quiet and the other way round.
  "$compare" reverse "$work/input.wav" "$work/key.wav"
  key_session=("key:$work/key.wav")
  echo "  $work/key.wav: the input backwards"
fi

step "building the session with $lua_tool (Dummy back end, the $edition edition)"
if ! fresh_dir="$work/session" run_lua "$work/session.log" "as an external source" "write the session" \
     "$root/tests/ardour/make-session.lua" "$work/session" qz-check \
     "$work/input.wav" "$frames" "$rate" "${edition^^}" "${settings_ardour[@]}" "${key_session[@]}"; then
  echo "FAIL: the Lua session tool could not build the session"
  exit 1
fi
grep -v -e '^\[WARNING\]: Falling back' -e '^Butler drops' "$work/session.log" | sed 's/^/  /'

if [ -n "$preset" ]; then
  step "loading the preset \"$preset\" through Ardour's preset list"
  if ! run_lua "$work/preset.log" "saved with the preset" "save the session" \
       "$root/tests/ardour/load-preset.lua" "$work/session" qz-check "$preset" "${preset_names[@]}"; then
    echo "FAIL: Ardour did not list or load the factory presets"
    exit 1
  fi
  grep -E '^  ' "$work/preset.log" | sed 's/^/  /'
  echo "  Ardour lists all ${#preset_names[@]} factory presets"
fi
# The LV2 edition reports its latency through a port Ardour must have read.
if [ "$edition" = lv2 ] && ! grep -q "^inserted qz HV2R (urn:quazelsoft:qz-hv2r), latency 239$" "$work/session.log"; then
  fail "Ardour did not insert the LV2 edition with its latency of 239 samples at 48 kHz"
fi

if [ "$reopen" = 1 ]; then
  step "reopening the session in a new Ardour process, reading the settings back and saving again"
  plugin_state "$work/session" >"$work/state-saved.txt" || fail "the session file holds no state of the plug-in"
  # Ardour lists our Bypass among the VST 3 parameters, and the LV2 enable
  # port (1 = processing) among the LV2 ones.
  expected=("${settings_reopen[@]}")
  if [ "$edition" = vst3 ]; then
    expected+=("Bypass=$([ "$bypass" = on ] && echo 1 || echo 0)")
  else
    expected+=("Enabled=$([ "$bypass" = on ] && echo 0 || echo 1)")
  fi
  [ "$bypass" = off ] || expected+=(bypassed)
  if ! run_lua "$work/reopen.log" "^saved again" "save the session again" \
       "$root/tests/ardour/reopen-session.lua" "$work/session" qz-check "${expected[@]}"; then
    echo "FAIL: Ardour could not reopen and save the session"
    exit 1
  fi
  grep -e '^  ' -e '^differs:' "$work/reopen.log" | sed 's/^/  /'
  grep -q '^differs:' "$work/reopen.log" && fail "settings did not come back as saved"
  if ! plugin_state "$work/session" >"$work/state-resaved.txt"; then
    fail "the session saved again holds no state of the plug-in"
  elif cmp -s "$work/state-saved.txt" "$work/state-resaved.txt"; then
    echo "  the plug-in's saved state is the first save's, byte for byte ($(wc -c <"$work/state-saved.txt") bytes)"
  else
    diff "$work/state-saved.txt" "$work/state-resaved.txt" | sed 's/^/  /' || true
    fail "the plug-in's saved state changed from the first save to the second"
  fi
  finish "$edition edition, reopened with Bypass $bypass"
fi

step "rendering the session with $export_tool"
# Two ways Ardour (7.3) fails on its own, with or without our plug-in in the
# session: ardour7-export now and then never starts exporting (the main
# thread and the butler wait on each other; about one run in four here), and
# on a busy machine a finished render can come out garbled or shifted. A run
# still going after $export_timeout s is stopped, and a render whose bare track
# (master channels 3 and 4) is not bit for bit the input is made again.
rendered=0 retried=0 crashed=0
for attempt in $(seq "$max_renders"); do
  rm -f "$work/ardour.wav" "$work/plugin.wav" "$work/control.wav" "$work/key-control.wav"
  status=0
  timeout "$export_timeout" "$export_tool" -b float -o "$work/ardour.wav" "$work/session" qz-check \
    >"$work/export-$attempt.log" 2>&1 || status=$?
  cp "$work/export-$attempt.log" "$work/export.log"
  if [ "$status" = 124 ]; then
    echo "  RETRY: render $attempt did not finish within $export_timeout s (Ardour's fault, not the plug-in's)"
    retried=$((retried + 1))
    continue
  fi
  if [ "$status" != 0 ] || [ ! -s "$work/ardour.wav" ]; then
    # glibc's "double free or corruption" or "munmap_chunk(): invalid
    # pointer" in ExportGraphBuilder::reset, at the start of an export; seen
    # as often with a peer plug-in that has latency (x42-dpl) as with ours,
    # never in a session without one.
    echo "  RETRY: the exporter ended with status $status in render $attempt:" \
      "$(tr '\r' '\n' <"$work/export-$attempt.log" | grep -v -e '^\* Exporting' -e '^ *$' | tail -1)"
    crashed=$((crashed + 1))
    retried=$((retried + 1))
    continue
  fi
  "$compare" channels "$work/ardour.wav" "$work/plugin.wav" 0 2
  "$compare" channels "$work/ardour.wav" "$work/control.wav" 2 2
  if ! "$compare" compare "$work/input.wav" "$work/control.wav" --tolerance 0 --max-shift 64 >"$work/control.log"; then
    echo "  RETRY: in render $attempt Ardour's bare track is not its input (Ardour's fault, not the plug-in's):"
    sed 's/^/    /' "$work/control.log"
    retried=$((retried + 1))
    continue
  fi
  if [ "$keyed" = 1 ]; then
    "$compare" channels "$work/ardour.wav" "$work/key-control.wav" 4 2
    if ! "$compare" compare "$work/key.wav" "$work/key-control.wav" --tolerance 0 --max-shift 64 >"$work/control.log"; then
      echo "  RETRY: in render $attempt Ardour's key track is not the key (Ardour's fault, not the plug-in's):"
      sed 's/^/    /' "$work/control.log"
      retried=$((retried + 1))
      continue
    fi
  fi
  rendered=1
  break
done
if [ "$rendered" != 1 ]; then
  sed 's/^/  /' "$work/export.log"
  # Ardour's own crash comes now and then; one in every render points at
  # the plug-in.
  if [ "$crashed" = "$max_renders" ]; then
    echo "FAIL: the exporter crashed in every one of $max_renders renders"
    trap - EXIT
    exit 1
  fi
  echo "SKIP: Ardour gave no faithful render in $max_renders tries, so the plug-in could not be checked"
  exit 77
fi
if [ "$retried" -gt 0 ]; then
  echo "  render $attempt is faithful (its bare track equals the input bit for bit), after $retried retried"
else
  echo "  the first render is faithful (its bare track equals the input bit for bit)"
fi
key_ours=()
if [ "$keyed" = 1 ]; then
  latency="$(sed -n 's/^inserted .*, latency \([0-9][0-9]*\)$/\1/p' "$work/session.log")"
  if [ -z "$latency" ]; then
    echo "FAIL: the session log does not say the plug-in's latency in Ardour"
    exit 1
  fi
  "$compare" delay "$work/key.wav" "$work/key-late.wav" "$latency"
  key_ours=(--key "$work/key-late.wav")
  echo "  the key track played the key bit for bit; the reference hears it $latency samples late, as the plug-in does in Ardour"
fi

step "processing the same file with vst3-process --block 1024 ${settings_ours[*]} ${key_ours[*]}"
"$vst3_process" --quiet --block 1024 --compensate-latency --plugin "$installed" \
  "$work/input.wav" "$work/reference.wav" "${settings_ours[@]}" "${key_ours[@]}"

# Settings that left the signal alone would make any two hosts agree.
if "$compare" compare "$work/input.wav" "$work/reference.wav" --tolerance 1e-3 --max-shift 0 >"$work/effect.log"; then
  fail "the settings leave the signal unchanged, so the comparison would prove nothing"
fi
# Nor would a key that changed nothing; the unkeyed run also tells, should
# the comparison fail, whether Ardour left the key out.
if [ "$keyed" = 1 ]; then
  "$vst3_process" --quiet --block 1024 --compensate-latency --plugin "$installed" \
    "$work/input.wav" "$work/unkeyed.wav" "${settings_ours[@]}"
  if "$compare" compare "$work/unkeyed.wav" "$work/reference.wav" --tolerance 1e-3 --max-shift 0 >"$work/effect.log"; then
    fail "the key leaves the output as it is without one, so the comparison would prove nothing"
  fi
fi

step "comparing"
if ! "$compare" compare "$work/reference.wav" "$work/plugin.wav" --tolerance "$tolerance" | sed 's/^/  /'; then
  fail "Ardour's render through the $edition edition differs from vst3-process's"
  if [ "$keyed" = 1 ] && "$compare" compare "$work/unkeyed.wav" "$work/plugin.wav" --tolerance "$tolerance" >/dev/null; then
    echo "  Ardour's render is the one without a key: the key did not reach the plug-in"
  fi
fi
step "done"
what="$edition edition"
[ "$keyed" = 0 ] || what="$what, keyed"
if [ "$retried" -gt 0 ]; then
  finish "$what; Ardour's render was retried $retried time(s), see RETRY above"
fi
finish "$what"
