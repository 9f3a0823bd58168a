#!/usr/bin/env bash
# Writes the seed inputs of seqlens_fuzz_reader into the folder given (default
# build-fuzz/seeds): the bundled example and the shared corpus, each with the
# kind byte in front (0 MIDI file, 1 SysEx bank, 2 style file).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/build-fuzz/seeds}"
corpus="${SEQLENS_CORPUS_DIR:-$root/../shared/corpus}"
mkdir -p "$out"
seed() {  # kind byte, file
    { printf "\\x$1"; cat "$2"; } > "$out/$(basename "$2").seed"
}
seed 00 "$root/examples/example.mid"
if [ -d "$corpus" ]; then
    for f in "$corpus"/test-midi-files/*.mid; do seed 00 "$f"; done
    for f in "$corpus"/test-midi-files/*.syx; do seed 01 "$f"; done
    for f in "$corpus"/keyboard-files/*.sty "$corpus"/keyboard-files/*.prs; do seed 02 "$f"; done
else
    echo "no corpus at $corpus: only the bundled example is a seed" >&2
fi
for f in "$root"/fuzz/regressions/*; do [ -f "$f" ] && cp "$f" "$out/"; done
echo "$(ls "$out" | wc -l) seeds in $out"
