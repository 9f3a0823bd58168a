#!/usr/bin/env bash
# The page: builds the analysis library, seqlens-cli for node and the page with
# Debian's emscripten into build-web/ (or the folder given second), then
# serves the page on http://127.0.0.1:8000/ until Ctrl-C.
#   bash scripts/web.sh             build and serve
#   bash scripts/web.sh build [DIR] build only: DIR/site/index.html is the page,
#                                   DIR/seqlens-cli.js the tool (node DIR/seqlens-cli.js ARGS)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
what="${1:-serve}"
build="${2:-$root/build-web}"
command -v emcmake > /dev/null || { echo "web.sh: emscripten is missing: bash scripts/install-deps.sh" >&2; exit 2; }
# Debian's emscripten keeps its prebuilt system libraries in a read-only cache
# and links with them; acorn for its JavaScript passes comes from Debian's node packages.
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S "$root" -B "$build" -DSEQLENS_LIBRARY_ONLY=ON -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" -j"${SEQLENS_JOBS:-2}"
[ "$what" = build ] && exit 0
echo "The page: http://127.0.0.1:8000/  (Ctrl-C ends the server)"
cd "$build/site"
exec python3 -m http.server --bind 127.0.0.1 8000
