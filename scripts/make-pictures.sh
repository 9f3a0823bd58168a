#!/usr/bin/env bash
# Draws the README's pictures with seqlens-cli: the bundled example into
# examples/example.png (committed), and, when the shared corpus is there, its
# keyboard style files into BUILD_DIR/pictures/ (never committed: those files
# are not ours).
#   bash scripts/make-pictures.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
cli="$build/seqlens-cli"
[ -x "$cli" ] || { echo "no $cli: build first" >&2; exit 2; }

"$cli" picture --width 1200 -o "$root/examples/example.png" "$root/examples/example.mid"
echo "examples/example.png"

corpus="${SEQLENS_CORPUS:-}"
if [ -z "$corpus" ]; then
  for dir in "$root/../shared/corpus" "$root/../../shared/corpus"; do
    [ -d "$dir" ] && { corpus="$dir"; break; }
  done
fi
if [ -z "$corpus" ] || [ ! -d "$corpus/keyboard-files" ]; then
  echo "no corpus: no style pictures"
  exit 0
fi
mkdir -p "$build/pictures"
shopt -s nullglob nocaseglob
for style in "$corpus"/keyboard-files/*.sty; do
  out="$build/pictures/$(basename "${style%.*}").png"
  # A style the reader stops in still gets the picture of what was read.
  "$cli" picture -o "$out" "$style" || true
  [ -f "$out" ] && echo "$out"
done
