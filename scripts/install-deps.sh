#!/usr/bin/env bash
# Installs the Debian 12 packages seqlens needs, when they are missing.
set -euo pipefail
packages=(cmake g++ make libgtest-dev libgmock-dev libcli11-dev libbenchmark-dev qt6-base-dev xvfb xauth)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq || true
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
