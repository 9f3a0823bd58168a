#!/usr/bin/env bash
# Installs the Debian 12 packages seqlens and its scripts need, when they are
# missing: the build and the tests, the Qt program, clang with its runtime for
# the libFuzzer targets (fuzz/), and for the benchmark (bench/) /usr/bin/time
# and midicsv, the yardstick it compares against; libasound2-dev for the
# live command's ALSA sequencer port.
set -euo pipefail
packages=(cmake g++ make libgtest-dev libgmock-dev libcli11-dev libbenchmark-dev qt6-base-dev xvfb xauth
          clang libclang-rt-14-dev time midicsv ccache libfmt-dev rapidjson-dev libcairo2-dev fonts-dejavu-core
          python3-jsonschema desktop-file-utils man-db bash-completion linux-perf pkgconf libasound2-dev)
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
