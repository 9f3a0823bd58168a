#!/usr/bin/env bash
# Writes the seed inputs of the fuzz targets into the folder given (default
# build-fuzz/seeds): the bundled example and the shared corpus.
#   fuzz/make_seeds.sh [DIR] [MODE]
# MODE "kind" (default, for seqlens_fuzz_reader): each file with the kind byte
# in front (0 MIDI file, 1 SysEx bank, 2 style file); "midi": the MIDI files as
# they are (seqlens_fuzz_midi); "sysex": the SysEx banks as they are
# (seqlens_fuzz_sysex_bank); "ins", "effects", "settings": the instrument
# definitions, effect definitions and settings files of the corpus and of the
# tests (the fixture texts they spell out, extracted by literal_seeds.py),
# for seqlens_fuzz_instrument_definition, seqlens_fuzz_effect_definition and
# seqlens_fuzz_settings_file; the first two with their parameter bytes in
# front (see the comments of those targets); "live": the MIDI files, banks and
# the SysEx messages below as byte streams, four seed bytes of the split points
# in front (seqlens_fuzz_live).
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
        live) { printf '\x00\x00\x00\x18'; cat "$2"; } > "$out/$(basename "$2").seed" ;;
    esac
    return 0
}
# The definition and settings readers: no MIDI seeds.
# Parameter bytes: definition 0; patch names of bank 0, program 0; the same
# of bank 16256 with drum key 38; RPN 0; NRPN 136.
ins_params=00''00000000000000''0100003f800026''02000000000000''03000000880000''000000
# Model 0; a reverb type and its first parameter, a chorus type and its
# first, a variation type and its first (two bytes), the reverb's fifth;
# entry 2 of value table 4.
effect_params=00''06010000020500''04410000221000''05050000420102''06010000064000''040200
with_params() {  # parameter hex, file: the seed is the parameters, then the file
    python3 -c 'import sys; sys.stdout.buffer.write(bytes.fromhex(sys.argv[1]))' "$1" > "$out/$(basename "$2").seed"
    cat "$2" >> "$out/$(basename "$2").seed"
}
literals() {  # test source, prefix, parameter hex, marker
    python3 "$root/fuzz/literal_seeds.py" "$root/$1" "$out" "$2" "$3" "$4" > /dev/null
}
case "$mode" in
    ins)
        literals tests/instrument_definition_test.cpp ins-test "$ins_params" "["
        for f in "$corpus"/keyboard-files/*.ins; do [ -f "$f" ] && with_params "$ins_params" "$f"; done ;;
    effects)
        literals tests/effect_definition_test.cpp effects-test "$effect_params" "["
        with_params "$effect_params" "$root/fuzz/effects.4xg" ;;
    settings)
        literals app/tests/settings_file_test.cpp settings-test "" "" ;;
esac
case "$mode" in
    ins|effects|settings)
        regressions="$root/fuzz/regressions/seqlens_fuzz_$(
            case "$mode" in ins) echo instrument_definition ;; effects) echo effect_definition ;; *) echo settings_file ;; esac)"
        for f in "$regressions"/*; do [ -f "$f" ] && cp "$f" "$out/"; done
        echo "$(ls "$out" | wc -l) seeds in $out"
        exit 0 ;;
esac

seed 00 "$root/examples/example.mid"
if [ -d "$corpus" ]; then
    for f in "$corpus"/test-midi-files/*.mid; do seed 00 "$f"; done
    for f in "$corpus"/test-midi-files/*.syx; do seed 01 "$f"; done
    for f in "$corpus"/keyboard-files/*.sty "$corpus"/keyboard-files/*.prs; do seed 02 "$f"; done
else
    echo "no corpus at $corpus: only the bundled example is a seed" >&2
fi
if [ "$mode" = sysex ] || [ "$mode" = live ]; then
    # A few messages of the decoders written out, since the corpus has one bank:
    # XG system on, reverb, chorus and variation type, a parameter change of a
    # part, GM system on, a bulk dump header and a keyboard message.
    printf '\xf0\x43\x10\x4c\x00\x00\x7e\x00\xf7\xf0\x43\x10\x4c\x02\x01\x00\x01\x00\xf7' > "$out/xg-reverb.seed"
    printf '\xf0\x43\x10\x4c\x02\x01\x20\x41\x00\xf7\xf0\x43\x10\x4c\x02\x01\x40\x05\x00\xf7' > "$out/xg-chorus-variation.seed"
    printf '\xf0\x43\x10\x4c\x08\x00\x07\x01\xf7\xf0\x7e\x7f\x09\x01\xf7' > "$out/xg-part-gm-on.seed"
    printf '\xf0\x43\x00\x4c\x00\x05\x02\x01\x00\x01\x00\x01\x02\x03\x04\x00\xf7' > "$out/xg-bulk.seed"
    printf '\xf0\x43\x73\x01\x51\x05\x00\x01\x00\x00\xf7\xf0\x43\x10\x5d\x04\x00\x00\x12\xf7' > "$out/keyboard.seed"
fi
if [ "$mode" = live ]; then
    # The split seed in front of the messages; a stream with running status,
    # realtime inside SysEx, a cut SysEx, clock after Start, stray bytes.
    for f in "$out"/xg-*.seed "$out"/keyboard.seed; do
        { printf '\x12\x34\x56\x78'; cat "$f"; } > "$f.tmp" && mv "$f.tmp" "$f"
    done
    printf '\x00\x00\x00\x01\x90\x3c\x40\x3e\x40\xf8\xf0\x43\x10\xf8\x4c\x00\x00\x7e\x00\x90\x3c\x00\xfa\xf8\xf8\xf8\x7f\xf7\xf4\xfd\xb0\x65\x00\x64\x00\x06\x02\x26\x00\xff' > "$out/wire.seed"
fi
if [ "$mode" = kind ]; then
    for f in "$root"/fuzz/regressions/*; do [ -f "$f" ] && cp "$f" "$out/"; done
fi
echo "$(ls "$out" | wc -l) seeds in $out"
