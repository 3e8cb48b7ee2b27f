#!/usr/bin/env bash
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs them all, then the threading tests with ThreadSanitizer. Any report
# fails the run. Expects scripts/setup.sh to have run.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQZ_SANITIZE=address,undefined \
  -DQZ_BUILD_BENCHMARKS=OFF
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE 'soak|ardour'

# The tests that run the plug-in on two threads at once.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQZ_SANITIZE=thread \
  -DQZ_BUILD_BENCHMARKS=OFF
cmake --build build-tsan -j"$jobs" --target e2e_tests parameters_tests
ctest --test-dir build-tsan --output-on-failure -j"$jobs" \
  -R 'SharedParameters|State\.|Conformance\.ProcessingWhileAnotherThread'
