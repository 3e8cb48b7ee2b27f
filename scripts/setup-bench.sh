#!/usr/bin/env bash
# Installs what the side-by-side benchmark against other compressors needs on
# top of scripts/setup.sh: lilv (our small LV2 host links it), the LV2
# headers, lv2info, and the Debian LV2 compressors it measures (SWH, x42,
# Ardour's a-comp, Calf, LSP, ZamCompX2; x42's stereoroute is the
# pass-through baseline). Kept apart from setup.sh: the benchmark is not part
# of the test command and the plug-in packages are about 100 MB.
# Idempotent and non-interactive.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

packages=(
  liblilv-dev lv2-dev lilv-utils
  swh-lv2 x42-plugins ardour-lv2-plugins calf-plugins lsp-plugins-lv2 zam-plugins
)

bash scripts/install-packages.sh "${packages[@]}"
