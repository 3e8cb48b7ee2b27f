#!/usr/bin/env bash
# Installs every Debian package that building, testing and the tools need.
# Idempotent and non-interactive; works as root or through sudo.
# QZ_WITH_ARDOUR=1 also installs Ardour (about 210 MB in 85 packages) for
# the check against a real DAW; without it that check is skipped.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  juce-modules-source-data
  libexpat1-dev libcairo2-dev libpango1.0-dev libx11-dev libxcb1-dev
  xvfb libxtst-dev
  libsndfile1-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  binutils
  clang libclang-rt-14-dev   # the fuzz targets (scripts/fuzz.sh)
  lv2-dev liblilv-dev        # the LV2 edition and its test host
  lilv-utils sordi jalv      # lv2apply, sord_validate and jalv for the LV2 checks
  libsuil-dev                # the LV2 UI test loads the UI as hosts do, through suil
  jackd2                     # jalv needs a JACK server: the UI check starts one with the dummy back end
)

# Ardour's scanner, Lua session tool and exporter; optional because of its size.
optional_ardour=(ardour)
if [ "${QZ_WITH_ARDOUR:-0}" = 1 ]; then packages+=("${optional_ardour[@]}"); fi

bash "$(dirname "$0")/install-packages.sh" "${packages[@]}"
