#!/usr/bin/env bash
# Instructions per stereo frame of the arm64 engine alone, counted under
# qemu's user-mode emulator (qemu's clock means nothing; the instruction
# count does): every code path the build has, in each of the benchmark's
# settings, 32- and 64-bit samples. qz-engine-work runs over FRAMES frames
# of the test signal (its first 2 s, default all of them) and over none; the
# difference divided by FRAMES leaves the loop's cost, without the start, the
# signal's generation and the activation.
#
# qemu logs each translated block's instructions (-d in_asm) and each run of
# a block (-d exec, with chaining off so that every run is logged); awk adds
# up the blocks' sizes over their runs.
#
#   scripts/count-arm64-instructions.sh [--check FILE] [BUILD]   (default build-arm64)
#
# With --check FILE, also compares with the figures recorded in FILE (the
# same table) and fails where a cell costs over 25 % more: a change that adds
# that much work on ARM shows in the test command.
set -euo pipefail
cd "$(dirname "$0")/.."

check=""
if [ "${1:-}" = --check ]; then check=$2; shift 2; fi
build=${1:-build-arm64}
work_tool="$build/bench/enginework/qz-engine-work"
frames=${QZ_COUNT_FRAMES:-96000}
qemu=$(command -v qemu-aarch64 || true)
[ -n "$qemu" ] || { echo "count-arm64-instructions: qemu-aarch64 not found (scripts/setup-arm64.sh installs it)" >&2; exit 1; }
[ -x "$work_tool" ] || { echo "count-arm64-instructions: $work_tool not built" >&2; exit 1; }

# Instructions executed by one run of the tool with the given arguments.
count() {
  "$qemu" -d in_asm,exec,nochain -D /dev/stdout "$work_tool" "$@" | awk '
    /^IN:/ { reading = 1; n = 0; pc = ""; next }
    reading && /^0x[0-9a-f]+:/ { if (pc == "") { pc = substr($1, 3, length($1) - 3); sub(/^0+/, "", pc) } n++; next }
    reading && /^$/ { size[pc] = n; reading = 0; next }
    /^Trace / { split($0, f, "/"); p = f[2]; sub(/^0+/, "", p); total += size[p] }
    END { printf "%.0f\n", total }'
}

mapfile -t path_list < <("$qemu" "$work_tool" --paths)
mapfile -t settings < <("$qemu" "$work_tool" --settings)

# Every count of the table at once, as many at a time as there are cores:
# one run over no frames per path and width (its start, signal and activation
# cost the same in every setting, to a few instructions per whole run), and
# one over FRAMES per cell.
counts=$(mktemp -d)
trap 'rm -rf "$counts"' EXIT
jobs=()
for p in "${!path_list[@]}"; do
  for bits in 32 64; do
    jobs+=("$p $bits 0 0")
    for s in "${!settings[@]}"; do jobs+=("$p $bits $s $frames"); done
  done
done
export -f count
export qemu work_tool
printf '%s\n' "${jobs[@]}" | xargs -P "$(nproc)" -I{} bash -c '
  read -r p bits s n <<<"{}"
  mapfile -t paths < <("$qemu" "$work_tool" --paths)
  mapfile -t names < <("$qemu" "$work_tool" --settings)
  wide=(); [ "$bits" = 64 ] && wide=(--double)
  count "${paths[$p]}" "${names[$s]}" "$n" "${wide[@]}" >"'"$counts"'/$p-$bits-$s-$n"'

printf '| path | bits |'
for s in "${settings[@]}"; do printf ' %s |' "$s"; done
printf '\n|---|---|'
for s in "${settings[@]}"; do printf -- '---|'; done
printf '\n'
table=""
for p in "${!path_list[@]}"; do
  for bits in 32 64; do
    row="| ${path_list[$p]} | $bits |"
    none=$(cat "$counts/$p-$bits-0-0")
    for s in "${!settings[@]}"; do
      full=$(cat "$counts/$p-$bits-$s-$frames")
      row="$row $(awk -v a="$full" -v b="$none" -v n="$frames" 'BEGIN { printf "%.1f", (a - b) / n }') |"
    done
    echo "$row"
    table+="$row"$'\n'
  done
done

[ -n "$check" ] || exit 0
status=0
while IFS= read -r row; do
  [ -n "$row" ] || continue
  key=$(cut -d'|' -f2,3 <<<"$row")
  recorded=$(grep -F "|$key|" "$check" | head -n 1 || true)
  if [ -z "$recorded" ]; then echo "count-arm64-instructions: no recorded figures for$key in $check" >&2; status=1; continue; fi
  paste <(tr '|' '\n' <<<"$row" | tail -n +4) <(tr '|' '\n' <<<"$recorded" | tail -n +4) | while IFS=$'\t' read -r now was; do
    [ -n "${now// /}" ] || continue
    if awk -v a="$now" -v b="$was" 'BEGIN { exit !(a > 1.25 * b) }'; then
      echo "count-arm64-instructions: $key costs$now instructions per frame, recorded$was (over 25 % more)" >&2
      exit 1
    fi
  done || status=1
done <<<"$table"
exit $status
