#!/usr/bin/env bash
# Installs the Debian 12 packages seqlens and its scripts need, when they are
# missing: the build and the tests, the Qt program, clang with its runtime for
# the libFuzzer targets (fuzz/), for the benchmark (bench/) /usr/bin/time
# and midicsv, the yardstick it compares against, libasound2-dev for the
# live command's ALSA sequencer port, for the Debian packages
# (scripts/package.sh, tests/package_test.sh) dpkg-shlibdeps, lintian and the
# tools that check the desktop entry and the file types, and for the page
# (web/, scripts/web.sh) emscripten, chromium for its browser tests and node
# with npm.
set -euo pipefail
packages=(cmake g++ make libgtest-dev libgmock-dev libcli11-dev libbenchmark-dev qt6-base-dev xvfb xauth
          clang libclang-rt-14-dev time midicsv ccache libfmt-dev rapidjson-dev libcairo2-dev libpng-dev fonts-dejavu-core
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

# The page: emscripten and the browser its tests drive, without the desktop
# services chromium recommends.
web=()
for p in emscripten chromium; do
  dpkg -s "$p" >/dev/null 2>&1 || web+=("$p")
done
# The browser tests need node 18 or later with npm. Debian's npm only goes with
# Debian's nodejs: a node from elsewhere (which brings its own npm) is kept.
node_major=$(node -p 'process.versions.node.split(".")[0]' 2>/dev/null || echo 0)
if [ "$node_major" -lt 18 ]; then
  dpkg -s nodejs >/dev/null 2>&1 || web+=(nodejs)
  dpkg -s npm >/dev/null 2>&1 || web+=(npm)
elif ! command -v npm >/dev/null; then
  # Debian's own nodejs comes without npm (a node of other packagers brings its own).
  if dpkg -S "$(readlink -f "$(command -v node)")" 2>/dev/null | grep -q '^nodejs:' &&
     ! dpkg -L nodejs 2>/dev/null | grep -q '/bin/npm$'; then
    web+=(npm)
  else
    echo "install-deps.sh: node $node_major has no npm beside it: install the npm of that node (the browser tests need it)" >&2
  fi
fi
if [ ${#web[@]} -gt 0 ]; then
  echo "Installing: ${web[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq >/dev/null || true
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${web[@]}" >/dev/null
fi
