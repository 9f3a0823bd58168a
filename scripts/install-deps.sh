#!/usr/bin/env bash
# Installs the Debian 12 packages seqlens and its scripts need, when they are
# missing: the build and the tests, the Qt program, clang with its runtime for
# the libFuzzer targets (fuzz/), for the benchmark (bench/) /usr/bin/time
# and midicsv, the yardstick it compares against, libasound2-dev for the
# live command's ALSA sequencer port, and for the Debian packages
# (scripts/package.sh, tests/package_test.sh) dpkg-shlibdeps, lintian and the
# tools that check the desktop entry and the file types.
set -euo pipefail
packages=(cmake g++ make libgtest-dev libgmock-dev libcli11-dev libbenchmark-dev qt6-base-dev xvfb xauth
          clang libclang-rt-14-dev time midicsv ccache libfmt-dev rapidjson-dev libcairo2-dev fonts-dejavu-core
          python3-jsonschema desktop-file-utils man-db bash-completion linux-perf pkgconf libasound2-dev
          dpkg-dev lintian file libxml2-utils shared-mime-info xdg-utils libglib2.0-bin)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq >/dev/null || true
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi
