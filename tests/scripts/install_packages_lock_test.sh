#!/usr/bin/env bash
# scripts/install-packages.sh and the package manager's lock: it waits while
# another program holds a lock, says so once naming the holder, goes on when
# the lock is freed, and gives up with an error after its wait. The lock is a
# temporary file held with flock; apt-get and sudo are stubs that record
# their calls, so nothing is installed and no real lock is touched.
set -euo pipefail

script="$(cd "$(dirname "$0")/../.." && pwd)/scripts/install-packages.sh"
work=$(mktemp -d)
holder=""
cleanup() {
  if [ -n "$holder" ]; then
    pkill -P "$holder" sleep 2>/dev/null || true
    kill "$holder" 2>/dev/null || true
    wait "$holder" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

mkdir "$work/bin"
cat > "$work/bin/apt-get" <<STUB
#!/bin/sh
echo "apt-get \$*" >> "$work/apt-calls"
STUB
printf '#!/bin/sh\nexec "$@"\n' > "$work/bin/sudo"
chmod +x "$work/bin/apt-get" "$work/bin/sudo"
lock="$work/lock-frontend"
touch "$lock" "$work/lists-lock"

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Runs the script for a package that is surely not installed; its stderr goes
# to $work/err, its exit status to $status.
run() {
  rm -f "$work/apt-calls"
  status=0
  PATH="$work/bin:$PATH" QZ_APT_LOCKS="$work/lists-lock $lock" QZ_APT_LOCK_WAIT="$1" \
    bash "$script" qz-no-such-package-for-this-test 2> "$work/err" || status=$?
}

# flock keeps the lock to itself (-o), so that ending it frees the lock.
hold_lock() {
  flock -o "$lock" sleep "$1" &
  holder=$!
  # Until flock has the lock, the script would find it free.
  for _ in $(seq 50); do grep -q " $holder " /proc/locks && return; sleep 0.1; done
  fail "flock did not take the test's lock"
}

# Nothing holds the lock: no message, apt-get runs at once.
run 5
[ $status -eq 0 ] || fail "free lock: exit status $status"
[ ! -s "$work/err" ] || fail "free lock: unexpected message: $(cat "$work/err")"
grep -q '^apt-get -o DPkg::Lock::Timeout=[0-9]* update' "$work/apt-calls" || fail "free lock: no apt-get update"
grep -q '^apt-get .* install .*qz-no-such-package-for-this-test' "$work/apt-calls" || fail "free lock: no apt-get install"

# Held for two seconds: one message naming the lock and the holder, then on.
hold_lock 2
run 30
wait "$holder" 2>/dev/null || true
holder=""
[ $status -eq 0 ] || fail "lock freed: exit status $status; $(cat "$work/err")"
[ "$(grep -c 'busy' "$work/err")" -eq 1 ] || fail "lock freed: not exactly one busy message: $(cat "$work/err")"
grep -q "$lock held by process [0-9]* (flock -o $lock sleep 2)" "$work/err" || fail "lock freed: holder not named: $(cat "$work/err")"
grep -q 'free; going on' "$work/err" || fail "lock freed: no word that it goes on"
[ "$(grep -c . "$work/apt-calls")" -eq 2 ] || fail "lock freed: apt-get not run twice after the wait"

# Held past the wait: an error naming the holder, and apt-get never runs.
hold_lock 30
run 2
[ $status -ne 0 ] || fail "lock kept: the script succeeded"
grep -q "error: .*still busy after 2 s: $lock held by process $holder (flock -o $lock sleep 30)" "$work/err" \
  || fail "lock kept: error does not name the holder: $(cat "$work/err")"
[ ! -e "$work/apt-calls" ] || fail "lock kept: apt-get ran: $(cat "$work/apt-calls")"

[ $failures -eq 0 ] && echo "install-packages waits for the package manager's lock: all cases pass"
exit $((failures > 0))
