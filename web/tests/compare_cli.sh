#!/usr/bin/env bash
# The node build of seqlens-cli against the native one: how runs end (the
# command line's exits, a file cut short, a protocol file that cannot be
# written), then every file of the shared corpus with the full protocol, the
# full protocol with every hex dump, and SysEx only; standard output,
# standard error and the exit status must be the same, byte for byte. Skips
# (77) when the corpus is not there (after the exits, which need none).
#   compare_cli.sh NATIVE_CLI WEB_CLI_JS
set -uo pipefail
native="$(realpath "$1")"; web="$(realpath "$2")"
root="$(cd "$(dirname "$0")/../.." && pwd)"
corpus="${SEQLENS_CORPUS:-$root/../shared/corpus}"
[ -d "$corpus" ] || corpus="$root/../../shared/corpus"
work="$(mktemp -d)"; trap 'rm -rf "$work"' EXIT
# RUN ARGS...: both tools in $work, their output and status side by side.
same() {
    (cd "$work" && "$native" "$@" > n.out 2> n.err; echo $? > n.rc)
    (cd "$work" && node "$web" "$@" > w.out 2> w.err; echo $? > w.rc)
    for part in out err rc; do
        if ! cmp -s "$work/n.$part" "$work/w.$part"; then
            echo "DIFFERS ($part): $*"
            diff <(head -c 2000 "$work/n.$part") <(head -c 2000 "$work/w.$part") | head -8
            return 1
        fi
    done
}
# How a run ends: the exits of the command line, a file cut short (a track
# that claims more bytes than there are), a protocol file that cannot be
# written. The node tool's threads must end each of them as the native tool
# does.
printf 'MThd\0\0\0\6\0\1\0\1\1\xe0MTrk\0\0\1\0\0\x90\x3c\x64\x60\x80\x3c' > "$work/cut.mid"
exits=("--help" "--version" "" "-e" "--no-such-option" "--jobs 0 cut.mid" "--jobs x cut.mid" "cut.mid" "--jobs 1 cut.mid"
       "-o /dev/full cut.mid" "--jobs 2 -o /dev/full cut.mid" "missing.mid")
exits_differ=0
for args in "${exits[@]}"; do
    same $args || exits_differ=$((exits_differ + 1))
done
echo "${#exits[@]} exits compared, $exits_differ differ"
if [ ! -d "$corpus" ]; then
    echo "no corpus at $corpus: skipped"
    [ "$exits_differ" -eq 0 ] || exit 1
    exit 77
fi
mapfile -t files < <(find "$corpus" -type f \( -iname '*.mid' -o -iname '*.midi' -o -iname '*.kar' -o -iname '*.rmi' \
    -o -iname '*.sty' -o -iname '*.prs' -o -iname '*.bcs' -o -iname '*.sst' -o -iname '*.pst' -o -iname '*.psc' \
    -o -iname '*.syx' \) | sort)
masks=("" "--hex all" "-e sysex")
compared=0; differ=0
for file in "${files[@]}"; do
    for mask in "${masks[@]}"; do
        # The file is named relative to the corpus so that messages name it alike.
        (cd "$(dirname "$file")" && "$native" $mask "$(basename "$file")" > "$work/n.out" 2> "$work/n.err"; echo $? > "$work/n.rc")
        (cd "$(dirname "$file")" && node "$web" $mask "$(basename "$file")" > "$work/w.out" 2> "$work/w.err"; echo $? > "$work/w.rc")
        compared=$((compared + 1))
        for part in out err rc; do
            if ! cmp -s "$work/n.$part" "$work/w.$part"; then
                differ=$((differ + 1))
                echo "DIFFERS ($part): ${file#$corpus/} ${mask:-(full)}"
                diff <(head -c 2000 "$work/n.$part") <(head -c 2000 "$work/w.$part") | head -8
                break
            fi
        done
    done
done
echo "$compared compared, $differ differ (${#files[@]} files, ${#masks[@]} mask sets)"
[ "$compared" -gt 0 ] && [ "$differ" -eq 0 ] && [ "$exits_differ" -eq 0 ]
