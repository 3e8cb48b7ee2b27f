#!/usr/bin/env bash
# Installs what the release packages and their checks need on top of
# scripts/setup-windows.sh (which brings scripts/setup.sh, MinGW-w64, Wine
# and zip): NSIS for the Windows installer, lintian to check the .deb, file
# and dpkg-dev for CPack's dependency list. Idempotent and non-interactive.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-windows.sh

packages=(nsis lintian file dpkg-dev)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
