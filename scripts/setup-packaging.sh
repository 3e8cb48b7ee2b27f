#!/usr/bin/env bash
# Installs what the release packages and their checks need on top of
# scripts/setup-windows.sh (which brings scripts/setup.sh, MinGW-w64, Wine
# and zip): NSIS for the Windows installer, lintian to check the .deb, file
# and dpkg-dev for CPack's dependency list. Idempotent and non-interactive.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-windows.sh

packages=(nsis lintian file dpkg-dev)

bash scripts/install-packages.sh "${packages[@]}"
