#!/usr/bin/env bash
# scripts/main.sh configures build/ before the test packages are installed
# and scripts/test.sh configures the same folder again after installing them.
# Configures a scratch folder the first way (GoogleTest and Google Benchmark
# hidden from find_package): it must succeed, say once that the tests and
# benchmarks are left out, and generate no test target. Then configures the
# same folder again with them: the tests must appear, and every target of the
# first configure must be generated exactly as before (compile flags, include
# paths, definitions, link lines, rules), or test.sh would recompile what
# main.sh built.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build="$work/build"

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON > "$work/first.log" 2>&1 \
  || { cat "$work/first.log"; echo "FAIL: configuring without GoogleTest and Google Benchmark failed" >&2; exit 1; }
said=$(grep -c "Building without the tests and benchmarks" "$work/first.log" || true)
[ "$said" = 1 ] || fail "the first configure said $said times that the tests and benchmarks are left out, expected once"
[ ! -e "$build/tests" ] || fail "the first configure generated the tests"
[ ! -e "$build/bench" ] || fail "the first configure generated the benchmarks"

# What decides whether an object or a link is redone, for every target.
generated_files() {
  (cd "$build" && find . -path '*/CMakeFiles/*.dir/*' \
    \( -name flags.make -o -name link.txt -o -name build.make -o -name DependInfo.cmake \) | sort)
}
generated_files > "$work/first-files"
[ -s "$work/first-files" ] || fail "the first configure generated no target"
mkdir "$work/first"
(cd "$build" && xargs -d '\n' -a "$work/first-files" cp --parents -t "$work/first")

cmake -S "$root" -B "$build" \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=OFF -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=OFF > "$work/second.log" 2>&1 \
  || { cat "$work/second.log"; echo "FAIL: configuring again with the test packages failed" >&2; exit 1; }
if grep -q "Building without" "$work/second.log"; then
  fail "the second configure still leaves something out: $(grep "Building without" "$work/second.log")"
fi
[ -e "$build/tests/CTestTestfile.cmake" ] || fail "the second configure did not add the tests"
[ -e "$build/bench/Makefile" ] || fail "the second configure did not add the benchmarks"

while read -r f; do
  if [ ! -e "$build/$f" ]; then
    fail "$f is gone after the second configure"
  elif ! cmp -s "$work/first/$f" "$build/$f"; then
    fail "$f changed when the test packages became available:"
    diff "$work/first/$f" "$build/$f" | head -n 20 >&2
  fi
done < "$work/first-files"

if [ $failures -gt 0 ]; then exit 1; fi
echo "OK: $(wc -l < "$work/first-files") generated files of the first configure unchanged by the second, tests and benchmarks added"
