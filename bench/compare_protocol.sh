#!/usr/bin/env bash
# Compares the protocols two builds of seqlens-cli write, byte for byte: every
# file of the shared corpus, the bundled example and the generated benchmark
# files present in BUILD_DIR/bench, each with and without every hex dump, and
# the MIDI files once more with the corpus instrument definition and the
# fuzzing effect definition in use. For changes that must not show in the
# output (speed and memory work):
#   bench/compare_protocol.sh OLD_CLI NEW_CLI [BUILD_DIR (default build)]
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
old="$1"; new="$2"; build="${3:-$root/build}"
corpus="${SEQLENS_CORPUS:-$root/../shared/corpus}"
[ -d "$corpus" ] || corpus="$root/../../shared/corpus"
work="$(mktemp -d)"; trap 'rm -rf "$work"' EXIT
ins="$corpus/keyboard-files/JJazzLabSoundFontSynth_XG.ins"
files=("$root/examples/example.mid" "$corpus"/test-midi-files/*.mid "$corpus"/test-midi-files/*.syx
       "$corpus"/keyboard-files/*.sty "$corpus"/keyboard-files/*.prs "$build"/bench/bench-*.mid)
compared=0; differ=0
run() {  # label, options...
    local label="$1"; shift
    "$old" "$@" > "$work/old" 2> "$work/old.err"; local a=$?
    "$new" "$@" > "$work/new" 2> "$work/new.err"; local b=$?
    compared=$((compared + 1))
    if [ $a != $b ] || ! cmp -s "$work/old" "$work/new" || ! cmp -s "$work/old.err" "$work/new.err"; then
        echo "DIFFERS: $label"; differ=$((differ + 1))
    fi
}
for f in "${files[@]}"; do
    [ -f "$f" ] || continue
    run "$f" "$f"
    run "$f --hex all" --hex all "$f"
    case "$f" in
        *.mid) [ -f "$ins" ] && run "$f --ins" --ins "$ins" -x "$root/fuzz/effects.4xg" --hex all "$f" ;;
    esac
done
echo "$compared protocols compared, $differ differ"
[ $differ = 0 ]
