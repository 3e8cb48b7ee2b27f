#!/usr/bin/env bash
# A long fuzzing campaign, outside CI: every fuzz target (or those named in
# FUZZ_TARGETS) for the given time each, FUZZ_PARALLEL of them at once, each
# run through scripts/fuzz.sh (the same build, seeds, dictionaries and
# sanitizers as CI's short runs). What the fuzzers add is kept in
# build-fuzz/fuzz-work/<target> and picked up again by the next campaign.
# Ends with a table of executions, speed, coverage, corpus and findings;
# exits non-zero when any target found something (inputs in
# build-fuzz/fuzz-artifacts/<target>/; keep each, once fixed, as a seed in
# fuzz/corpus/<target>).
#
#   scripts/fuzz-campaign.sh                 30 minutes per target, one at a time
#   scripts/fuzz-campaign.sh 600             10 minutes per target
#   FUZZ_PARALLEL=2 FUZZ_TARGETS="process processor_state" scripts/fuzz-campaign.sh 3600
#   FUZZ_FORK=2 FUZZ_TARGETS=processor_state scripts/fuzz-campaign.sh   two processes on one target
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-1800}"
parallel="${FUZZ_PARALLEL:-1}"
targets="${FUZZ_TARGETS:-processor_state controller_state process typed_text ui_description preset_reader}"
build=build-fuzz

FUZZ_TARGETS="" bash scripts/fuzz.sh >/dev/null # set up and build only

running=0
for target in $targets; do
  rm -f "$build/fuzz-artifacts/$target"/* 2>/dev/null || true
  ( FUZZ_TARGETS="$target" FUZZ_SECONDS="$seconds" bash scripts/fuzz.sh >"$build/campaign-$target.out" 2>&1 ) &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true

stat() { # the last value of a libFuzzer statistic in a log ("ft" is not the end of "dft_time")
  local value
  value=$(grep -oE "(^|[^a-z_])$2:? +[0-9]+" "$1" 2>/dev/null | tail -n 1 | grep -oE '[0-9]+$' || true)
  echo "${value:-?}"
}

found=0
printf '%-18s %14s %10s %8s %8s %8s %s\n' target executions "exec/s" cov ft corpus findings
for target in $targets; do
  log="$build/fuzz-$target.log"
  execs=$(stat "$log" 'stat::number_of_executed_units')
  speed=$(stat "$log" 'stat::average_exec_per_sec')
  if [ "$execs" = "?" ]; then # forked runs print running totals instead: "#N: cov: ..."
    execs=$(grep -o '^#[0-9]*:' "$log" 2>/dev/null | tail -n 1 | tr -d '#:' || true)
    execs=${execs:-?}
    [ "$execs" != "?" ] && speed=$((execs / seconds))
  fi
  cov=$(stat "$log" 'cov')
  ft=$(stat "$log" 'ft')
  corpus=$(find "$build/fuzz-work/$target" -type f 2>/dev/null | wc -l)
  findings=$(find "$build/fuzz-artifacts/$target" -type f 2>/dev/null | wc -l)
  [ "$findings" -gt 0 ] && found=1
  printf '%-18s %14s %10s %8s %8s %8s %s\n' "$target" "$execs" "$speed" "$cov" "$ft" "$corpus" "$findings"
done
echo "($seconds s per target; logs in $build/fuzz-<target>.log)"
if [ "$found" -ne 0 ]; then
  echo "the campaign found problems: inputs in $build/fuzz-artifacts/" >&2
  exit 1
fi
