#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the Debian packages of seqlens with CPack (cmake/packaging.cmake):
#   package.sh [BUILD_DIR]        (default: build)
# writes BUILD_DIR/seqlens-cli_<version>_amd64.deb, seqlens_<version>_amd64.deb
# and libseqlens-dev_<version>_amd64.deb. The build is configured for the
# prefix /usr, where the packages install (so a later `cmake --install` of
# the same build goes there too, unless given --prefix), and built first
# where it is not up to date; an existing build is packaged as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
bash scripts/install-deps.sh
cmake -S . -B "$build" -DCMAKE_INSTALL_PREFIX=/usr > /dev/null
cmake --build "$build" -j"$(nproc)"
rm -f "$build"/*.deb
cpack --config "$build/CPackConfig.cmake" -B "$build" > "$build/cpack.log" || { cat "$build/cpack.log"; exit 1; }
ls -1 "$build"/*.deb
