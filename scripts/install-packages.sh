#!/usr/bin/env bash
# Installs the Debian packages named on the command line that are not
# installed yet; the set-up scripts call it with their lists. Idempotent and
# non-interactive; works as root or through sudo.
#
# When another program holds the package manager (a fresh machine often runs
# its automatic updates at boot), it says so once, waits up to
# QZ_APT_LOCK_WAIT seconds (default 300) for it to finish, then fails naming
# what holds it. QZ_APT_LOCKS (paths separated by spaces) replaces the lock
# files it watches, for tests.
set -euo pipefail

missing=()
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

read -r -a locks <<< "${QZ_APT_LOCKS:-/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock}"
wait_limit="${QZ_APT_LOCK_WAIT:-300}"
deadline=$((SECONDS + wait_limit))

# Prints "LOCK held by process PID (COMMAND)" for the first held lock,
# nothing when all are free. /proc/locks lists fcntl locks (dpkg, apt) and
# flock locks alike, with the holder's pid, by device and inode: no need to
# open the files, which would take root.
held_lock() {
  local lock device_and_inode pid id major minor inode command
  for lock in "${locks[@]}"; do
    [ -e "$lock" ] || continue
    # /proc/locks writes the device as two hex numbers, major:minor.
    device_and_inode=$(stat -L -c '%Hd %Ld %i' "$lock")
    # Blocked waiters ("N: -> TYPE ...") are not holders: their fields shift
    # by one and never match.
    while read -r _ _ _ _ pid id _; do
      IFS=: read -r major minor inode <<< "$id"
      if [ -z "$inode" ] || [ "$((16#$major)) $((16#$minor)) $inode" != "$device_and_inode" ]; then continue; fi
      command="unknown process"
      if [ "$pid" -gt 0 ] && [ -r "/proc/$pid/cmdline" ]; then
        command=$(tr '\0\n' '  ' < "/proc/$pid/cmdline" | sed 's/ $//')
      fi
      echo "$lock held by process $pid ($command)"
      return
    done < /proc/locks
  done
}

# Returns once no lock is held; exits with an error when the wait runs out.
wait_for_package_manager() {
  local holder said=0
  while holder=$(held_lock); [ -n "$holder" ]; do
    if [ $said -eq 0 ]; then
      echo "install-packages: the package manager is busy: $holder; waiting up to ${wait_limit} s for it to finish" >&2
      said=1
    fi
    if [ $SECONDS -ge $deadline ]; then
      echo "install-packages: error: the package manager is still busy after ${wait_limit} s: $holder." >&2
      echo "install-packages: let that program finish (or stop it), then run this again." >&2
      exit 1
    fi
    sleep 1
  done
  if [ $said -eq 1 ]; then echo "install-packages: the package manager is free; going on" >&2; fi
}

# apt waits too for whatever remains of the wait, for a program that takes
# the lock between our look and apt's.
apt_get() {
  wait_for_package_manager
  local remaining=$((deadline - SECONDS))
  [ $remaining -gt 0 ] || remaining=0
  "${sudo[@]}" apt-get -o DPkg::Lock::Timeout="$remaining" "$@"
}

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
