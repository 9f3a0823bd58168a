#!/usr/bin/env bash
# Writes the seed inputs of the fuzz targets into the folder given (default
# build-fuzz/seeds): the bundled example and the shared corpus.
#   fuzz/make_seeds.sh [DIR] [MODE]
# MODE "kind" (default, for seqlens_fuzz_reader): each file with the kind byte
# in front (0 MIDI file, 1 SysEx bank, 2 style file); "midi": the MIDI files as
# they are (seqlens_fuzz_midi); "sysex": the SysEx banks as they are
# (seqlens_fuzz_sysex_bank).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/build-fuzz/seeds}"
mode="${2:-kind}"
corpus="${SEQLENS_CORPUS:-$root/../shared/corpus}"
[ -d "$corpus" ] || corpus="$root/../../shared/corpus"  # a worktree sits one level deeper
mkdir -p "$out"
seed() {  # kind byte, file
    case "$mode" in
        kind) { printf "\\x$1"; cat "$2"; } > "$out/$(basename "$2").seed" ;;
        midi) [ "$1" = 00 ] && cp "$2" "$out/$(basename "$2").seed" ;;
        sysex) [ "$1" = 01 ] && cp "$2" "$out/$(basename "$2").seed" ;;
    esac
    return 0
}
seed 00 "$root/examples/example.mid"
if [ -d "$corpus" ]; then
    for f in "$corpus"/test-midi-files/*.mid; do seed 00 "$f"; done
    for f in "$corpus"/test-midi-files/*.syx; do seed 01 "$f"; done
    for f in "$corpus"/keyboard-files/*.sty "$corpus"/keyboard-files/*.prs; do seed 02 "$f"; done
else
    echo "no corpus at $corpus: only the bundled example is a seed" >&2
fi
if [ "$mode" = sysex ]; then
    # A few messages of the decoders written out, since the corpus has one bank:
    # XG system on, reverb, chorus and variation type, a parameter change of a
    # part, GM system on, a bulk dump header and a keyboard message.
    printf '\xf0\x43\x10\x4c\x00\x00\x7e\x00\xf7\xf0\x43\x10\x4c\x02\x01\x00\x01\x00\xf7' > "$out/xg-reverb.seed"
    printf '\xf0\x43\x10\x4c\x02\x01\x20\x41\x00\xf7\xf0\x43\x10\x4c\x02\x01\x40\x05\x00\xf7' > "$out/xg-chorus-variation.seed"
    printf '\xf0\x43\x10\x4c\x08\x00\x07\x01\xf7\xf0\x7e\x7f\x09\x01\xf7' > "$out/xg-part-gm-on.seed"
    printf '\xf0\x43\x00\x4c\x00\x05\x02\x01\x00\x01\x00\x01\x02\x03\x04\x00\xf7' > "$out/xg-bulk.seed"
    printf '\xf0\x43\x73\x01\x51\x05\x00\x01\x00\x00\xf7\xf0\x43\x10\x5d\x04\x00\x00\x12\xf7' > "$out/keyboard.seed"
fi
if [ "$mode" = kind ]; then
    for f in "$root"/fuzz/regressions/*; do [ -f "$f" ] && cp "$f" "$out/"; done
fi
echo "$(ls "$out" | wc -l) seeds in $out"
