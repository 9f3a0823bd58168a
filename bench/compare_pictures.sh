#!/usr/bin/env bash
# Compares the pictures two builds draw, byte for byte (the picture, standard
# error and the exit status): every file of the shared corpus, the bundled
# example, the fuzz seeds (fuzz/make_seeds.sh, MIDI and SysEx modes) and the
# generated benchmark files present in BUILD_DIR/bench, each as .svg and as
# .png, with the default options and (but the benchmark files) with a narrow
# width, a wide one over a range of bars (seconds in SMPTE files), a range
# beyond the song's end and the corpus instrument definition. For changes
# that must not show in the pictures:
#   bench/compare_pictures.sh OLD_CLI NEW_CLI [BUILD_DIR (default build)]
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
old="$1"; new="$2"; build="${3:-$root/build}"
corpus="${SEQLENS_CORPUS:-$root/../shared/corpus}"
[ -d "$corpus" ] || corpus="$root/../../shared/corpus"
work="$(mktemp -d)"; trap 'rm -rf "$work"' EXIT
ins="$corpus/keyboard-files/JJazzLabSoundFontSynth_XG.ins"
mkdir -p "$work/seeds"
bash "$root/fuzz/make_seeds.sh" "$work/seeds" midi > /dev/null 2>&1
bash "$root/fuzz/make_seeds.sh" "$work/seeds" sysex > /dev/null 2>&1
files=("$root/examples/example.mid" "$corpus"/test-midi-files/*.mid "$corpus"/test-midi-files/*.syx
       "$corpus"/keyboard-files/*.sty "$corpus"/keyboard-files/*.prs "$work"/seeds/*.seed)
compared=0; differ=0
draw() {  # label, extension, options...
    local label="$1" ext="$2"; shift 2
    rm -f "$work/old.$ext" "$work/new.$ext"
    "$old" picture -o "$work/old.$ext" "$@" > /dev/null 2> "$work/old.err"; local a=$?
    "$new" picture -o "$work/new.$ext" "$@" > /dev/null 2> "$work/new.err"; local b=$?
    sed -i "s|$work/old|PICTURE|g" "$work/old.err"; sed -i "s|$work/new|PICTURE|g" "$work/new.err"
    compared=$((compared + 1))
    local same=1
    [ $a = $b ] && cmp -s "$work/old.err" "$work/new.err" || same=0
    if [ -e "$work/old.$ext" ] || [ -e "$work/new.$ext" ]; then
        cmp -s "$work/old.$ext" "$work/new.$ext" || same=0
    fi
    if [ $same = 0 ]; then
        echo "DIFFERS: $label ($ext)"; differ=$((differ + 1))
    fi
}
both() {  # label, options...
    draw "$1" svg "${@:2}"
    draw "$1" png "${@:2}"
}
for f in "${files[@]}"; do
    [ -f "$f" ] || continue
    both "$f" "$f"
    both "$f --width 500" --width 500 "$f"
    both "$f --width 2400 --from 2 --to 5" --width 2400 --from 2 --to 5 "$f"
    both "$f --from 9999" --from 9999 "$f"
    [ -f "$ins" ] && both "$f --ins" --ins "$ins" -d 0 "$f"
done
for f in "$build"/bench/bench-*.mid; do
    [ -f "$f" ] && both "$f" "$f"
done
echo "$compared pictures compared, $differ differ"
[ $differ = 0 ]
