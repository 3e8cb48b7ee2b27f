#!/usr/bin/env bash
# Installs the Debian packages that building, testing and the tools need.
# Idempotent and non-interactive; works as root or through sudo.
#   scripts/setup.sh          everything (scripts/test.sh and the other scripts)
#   scripts/setup.sh --main   only what the plug-in (both editions), the file
#                             tool and the demo need (scripts/main.sh); the
#                             build then leaves the tests and benchmarks out,
#                             and configuring again after a full set-up adds them
# QZ_WITH_ARDOUR=1 also installs Ardour (about 210 MB in 85 packages) for
# the check against a real DAW; without it that check is skipped.
set -euo pipefail

main_only=0
case "${1:-}" in
  "") ;;
  --main) main_only=1 ;;
  *) echo "usage: $0 [--main]" >&2; exit 2 ;;
esac

# The plug-in's two editions with their editor, the tools and the demo.
packages=(
  g++ make cmake pkg-config binutils
  juce-modules-source-data   # the VST 3 SDK
  libexpat1-dev libcairo2-dev libpango1.0-dev libx11-dev libxcb1-dev
  libsndfile1-dev            # the file tool and the demo signal's generator
  lv2-dev                    # the LV2 edition
)

# Only the tests, the benchmarks, fuzzing and the release packages.
test_packages=(
  build-essential            # dpkg-dev: dpkg-shlibdeps for the .deb (scripts/package.sh)
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb libxtst-dev           # the editor tests on a private X server
  clang libclang-rt-14-dev   # the fuzz targets (scripts/fuzz.sh)
  liblilv-dev                # the LV2 edition's test host
  lilv-utils sordi jalv      # lv2apply, sord_validate and jalv for the LV2 checks
  libsuil-dev                # the LV2 UI test loads the UI as hosts do, through suil
  jackd2                     # jalv needs a JACK server: the UI check starts one with the dummy back end
)
if [ $main_only = 0 ]; then packages+=("${test_packages[@]}"); fi

# Ardour's scanner, Lua session tool and exporter; optional because of its size.
optional_ardour=(ardour)
if [ $main_only = 0 ] && [ "${QZ_WITH_ARDOUR:-0}" = 1 ]; then packages+=("${optional_ardour[@]}"); fi

bash "$(dirname "$0")/install-packages.sh" "${packages[@]}"
