#!/usr/bin/env bash
# Builds the libFuzzer targets (clang with AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz and runs each for a bounded time,
# starting from the committed seeds in fuzz/corpus/<target> (and those the
# build writes into build-fuzz/fuzz/seeds/<target>). Fails when any
# fuzzer crashes or finds a broken invariant; the input that did it is left
# in build-fuzz/fuzz-artifacts/<target>/ (replay: build-fuzz/fuzz/<target>_fuzzer <file>).
#
#   scripts/fuzz.sh                          60 s per fuzzer
#   FUZZ_SECONDS=600 scripts/fuzz.sh         longer
#   FUZZ_TARGETS="process typed_text" scripts/fuzz.sh   (FUZZ_TARGETS="": build only)
#   FUZZ_FORK=2 scripts/fuzz.sh              two fuzzing processes per target
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

seconds="${FUZZ_SECONDS:-60}"
targets="${FUZZ_TARGETS-processor_state controller_state process typed_text ui_description preset_reader}"
build=build-fuzz

cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQZ_FUZZ=ON -DQZ_BUILD_TESTS=OFF -DQZ_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzzers

failed=()
for target in $targets; do
  fuzzer="$build/fuzz/${target}_fuzzer"
  work="$build/fuzz-work/$target"        # what the fuzzer adds; the seeds stay as committed
  artifacts="$build/fuzz-artifacts/$target"
  mkdir -p "$work" "$artifacts"
  options=(-max_total_time="$seconds" -timeout=30 -print_final_stats=1 -artifact_prefix="$artifacts/")
  [ -f "fuzz/$target.dict" ] && options+=(-dict="fuzz/$target.dict")
  [ -n "${FUZZ_FORK:-}" ] && options+=(-fork="$FUZZ_FORK")   # that many fuzzing processes at once
  seeds=("fuzz/corpus/$target")
  [ -d "$build/fuzz/seeds/$target" ] && seeds+=("$build/fuzz/seeds/$target")   # written by the build
  echo "== $target: $seconds s"
  if "$fuzzer" "${options[@]}" "$work" "${seeds[@]}" >"$build/fuzz-$target.log" 2>&1; then
    grep -E '^(#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units)' "$build/fuzz-$target.log" ||
      grep -E '^#[0-9]+:' "$build/fuzz-$target.log" | tail -n 1 || true
  else
    failed+=("$target")
    grep -v -E '^(#[0-9]+[[:space:]]+(NEW|REDUCE|pulse)|INFO:)' "$build/fuzz-$target.log" | tail -40
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzzing found problems in: ${failed[*]} (inputs in $build/fuzz-artifacts/)" >&2
  exit 1
fi
echo "fuzzing: no crash in ${targets}"
