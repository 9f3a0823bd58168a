#!/usr/bin/env bash
# Compares the protocols two builds write, byte for byte (standard output and
# messages): every file of the shared corpus, the bundled example, the fuzz
# seeds (fuzz/make_seeds.sh, MIDI and SysEx modes) and the generated benchmark
# files present in BUILD_DIR/bench, each with and without every hex dump, the
# MIDI files once more with the corpus instrument definition and the fuzzing
# effect definition in use; each file once more through a protocol file (-o,
# CR LF); and the same for JSON lines (--format jsonl). For changes that must not show in the output (speed and memory work):
#   bench/compare_protocol.sh OLD_CLI NEW_CLI [BUILD_DIR (default build)]
# With OLD_RERUN and NEW_RERUN set to two builds of seqlens-rerun
# (bench/rerun_protocol.cpp), the dialog's re-run path is compared too: the
# second run on kept texts, and a run after the texts were reset, with every
# hex dump and (MIDI files) with the definitions in use.
# With NEW_JOBS=N the new build runs with --jobs N (the threaded output pass
# against an old build, or against the same build with OLD_JOBS=1).
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
old="$1"; new="$2"; build="${3:-$root/build}"
old_rerun="${OLD_RERUN:-}"; new_rerun="${NEW_RERUN:-}"
old_jobs=(); [ -n "${OLD_JOBS:-}" ] && old_jobs=(--jobs "$OLD_JOBS")
new_jobs=(); [ -n "${NEW_JOBS:-}" ] && new_jobs=(--jobs "$NEW_JOBS")
corpus="${SEQLENS_CORPUS:-$root/../shared/corpus}"
[ -d "$corpus" ] || corpus="$root/../../shared/corpus"
work="$(mktemp -d)"; trap 'rm -rf "$work"' EXIT
ins="$corpus/keyboard-files/JJazzLabSoundFontSynth_XG.ins"
effects="$root/fuzz/effects.4xg"
mkdir -p "$work/seeds"
bash "$root/fuzz/make_seeds.sh" "$work/seeds" midi 2> /dev/null
bash "$root/fuzz/make_seeds.sh" "$work/seeds" sysex 2> /dev/null
files=("$root/examples/example.mid" "$corpus"/test-midi-files/*.mid "$corpus"/test-midi-files/*.syx
       "$corpus"/keyboard-files/*.sty "$corpus"/keyboard-files/*.prs "$work"/seeds/*.seed "$build"/bench/bench-*.mid)
compared=0; differ=0
same() {  # label: the last two runs
    compared=$((compared + 1))
    if [ "$1" != "$2" ] || ! cmp -s "$work/old" "$work/new" || ! cmp -s "$work/old.err" "$work/new.err"; then
        echo "DIFFERS: $3"; differ=$((differ + 1))
    fi
}
run() {  # label, options...
    local label="$1"; shift
    "$old" "${old_jobs[@]}" "$@" > "$work/old" 2> "$work/old.err"; local a=$?
    "$new" "${new_jobs[@]}" "$@" > "$work/new" 2> "$work/new.err"; local b=$?
    same $a $b "$label"
}
run_file() {  # label, options... (the protocol file takes the place of standard output)
    local label="$1"; shift
    rm -f "$work/old.txt" "$work/new.txt"
    "$old" "${old_jobs[@]}" -o "$work/old.txt" "$@" > "$work/old.out" 2> "$work/old.err"; local a=$?
    "$new" "${new_jobs[@]}" -o "$work/new.txt" "$@" > "$work/new.out" 2> "$work/new.err"; local b=$?
    cat "$work/old.txt" "$work/old.out" > "$work/old" 2> /dev/null
    cat "$work/new.txt" "$work/new.out" > "$work/new" 2> /dev/null
    sed -i "s|$work/old.txt|PROTOCOL|g" "$work/old.err"; sed -i "s|$work/new.txt|PROTOCOL|g" "$work/new.err"
    same $a $b "$label"
}
rerun() {  # label, options...
    local label="$1"; shift
    "$old_rerun" "$@" > "$work/old" 2> "$work/old.err"; local a=$?
    "$new_rerun" "$@" > "$work/new" 2> "$work/new.err"; local b=$?
    same $a $b "$label"
}
for f in "${files[@]}"; do
    [ -f "$f" ] || continue
    run "$f" "$f"
    run "$f --hex all" --hex all "$f"
    run_file "$f -o" "$f"
    case "$f" in
        *.mid) [ -f "$ins" ] && run "$f --ins" --ins "$ins" -x "$effects" --hex all "$f" ;;
    esac
    run "$f jsonl" --format jsonl "$f"
    run "$f jsonl --hex all --crlf" --format jsonl --hex all --crlf "$f"
    run_file "$f jsonl -o --hex all" --format jsonl --hex all "$f"
    case "$f" in
        *.mid) [ -f "$ins" ] && run "$f jsonl --ins" --format jsonl --ins "$ins" -x "$effects" --hex all "$f" ;;
    esac
    if [ -n "$old_rerun" ] && [ -n "$new_rerun" ]; then
        rerun "$f re-run --hex all" --hex all "$f"
        rerun "$f re-run after reset --hex all" --reset --hex all "$f"
        case "$f" in
            *.mid) [ -f "$ins" ] && rerun "$f re-run --ins" --ins "$ins" -x "$effects" --hex all "$f"
                   [ -f "$ins" ] && rerun "$f re-run after reset --ins" --reset --ins "$ins" -x "$effects" "$f" ;;
        esac
    fi
done
echo "$compared protocols compared, $differ differ"
[ $differ = 0 ]
