#!/usr/bin/env bash
# Fresh machine: install what is missing, build, and analyse the bundled example.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
./build/seqlens-cli examples/example.mid
