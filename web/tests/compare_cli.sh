#!/usr/bin/env bash
# The node build of seqlens-cli against the native one: every file of the
# shared corpus with the full protocol, the full protocol with every hex dump,
# and SysEx only; standard output, standard error and the exit status must
# be the same, byte for byte. Skips (77) when the corpus is not there.
#   compare_cli.sh NATIVE_CLI WEB_CLI_JS
set -uo pipefail
native="$(realpath "$1")"; web="$(realpath "$2")"
root="$(cd "$(dirname "$0")/../.." && pwd)"
corpus="${SEQLENS_CORPUS:-$root/../shared/corpus}"
[ -d "$corpus" ] || corpus="$root/../../shared/corpus"
if [ ! -d "$corpus" ]; then
    echo "no corpus at $corpus: skipped"
    exit 77
fi
work="$(mktemp -d)"; trap 'rm -rf "$work"' EXIT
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
[ "$compared" -gt 0 ] && [ "$differ" -eq 0 ]
