#!/usr/bin/env bash
# Times `seqlens-cli catalog` over a library of at least 2,000 real files:
# copies of the shared corpus in nested folders, made in BUILD_DIR/catalog-tree
# (never in git). Reports one job against two, peak memory, and one job
# against the sum of the single-file protocol runs of the same files.
#
#   bench/catalog_bench.sh [BUILD_DIR (default build)] [MIN_FILES (default 2000)] [RUNS (default 3)]
#
# The catalog runs are repeated RUNS times, taking turns, and their medians
# reported; the single-file loop (a minute or more) runs once.
#
# The corpus: SEQLENS_CORPUS, else shared/corpus beside the project or beside
# any folder above it. Without it the script says so and ends with status 0.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
want="${2:-2000}"
runs="${3:-3}"
cli="$build/seqlens-cli"
[ -x "$cli" ] || { echo "missing $cli: build first (cmake --build $build)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time (Debian package: time)" >&2; exit 2; }

corpus="${SEQLENS_CORPUS:-}"
if [ -z "$corpus" ]; then
    dir="$root"
    while [ "$dir" != "/" ]; do
        if [ -d "$(dirname "$dir")/shared/corpus" ]; then corpus="$(dirname "$dir")/shared/corpus"; break; fi
        dir="$(dirname "$dir")"
    done
fi
if [ -z "$corpus" ] || [ ! -d "$corpus" ]; then echo "no corpus: nothing measured"; exit 0; fi

# The tree: copy N of the corpus in tree/NN/MM/, until there are enough files
# that the catalog takes (its own rows say how many).
tree="$build/catalog-tree"
rm -rf "$tree"
mkdir -p "$tree"
# (rows of files that do not read cleanly end the catalog with status 1)
per_copy=$({ "$cli" catalog "$corpus" || true; } | tail -n +2 | wc -l)
[ "$per_copy" -gt 0 ] || { echo "the corpus holds no music files" >&2; exit 2; }
copies=$(( (want + per_copy - 1) / per_copy ))
for ((i = 0; i < copies; i++)); do
    dest="$tree/$(printf '%02d' $((i % 10)))/$(printf 'copy-%03d' "$i")"
    mkdir -p "$dest"
    cp -r "$corpus/." "$dest/"
done
files=$({ "$cli" catalog "$tree" || true; } | tail -n +2 | wc -l)
echo "tree: $tree, $files files for rows ($copies copies of $per_copy), $(du -sh "$tree" | cut -f1)"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"

# measure LABEL COMMAND...: wall seconds, CPU seconds and peak resident kB.
measure() {
    local label="$1"; shift
    /usr/bin/time -f '%e %U %S %M' -o "$build/catalog-time.txt" "$@" > /dev/null 2>&1 || true
    # (a first line tells a non-zero exit status: files that did not read cleanly)
    read -r wall user sys peak < <(tail -n 1 "$build/catalog-time.txt")
    cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')
    printf '%-32s wall %7.2f s   cpu %7.2f s   peak %9d kB\n' "$label" "$wall" "$cpu" "$peak"
}
median() { tr ' ' '\n' <<< "$1" | grep -v '^$' | sort -g | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }

ones=""; twos=""; twoPeaks=""
for ((i = 0; i < runs; i++)); do
    measure "catalog --jobs 1" "$cli" catalog --jobs 1 "$tree"
    ones="$ones $wall"
    measure "catalog --jobs 2" "$cli" catalog --jobs 2 "$tree"
    twos="$twos $wall"; twoPeaks="$twoPeaks $peak"
    measure "catalog --jobs 2 --protocols" "$cli" catalog --jobs 2 --protocols "$build/catalog-protocols" "$tree"
    rm -rf "$build/catalog-protocols"
done
one_wall=$(median "$ones"); two_wall=$(median "$twos"); two_peak=$(median "$twoPeaks")
echo "medians of $runs runs: one job $one_wall s, two jobs $two_wall s, peak with two jobs $two_peak kB"

# The same files one by one, each its own full protocol run, as a shell loop
# would do it (the sum of the single-file times, process start included).
{ "$cli" catalog "$tree" || true; } | tail -n +2 | sed 's/,.*//' > "$build/catalog-files.txt"
single() {
    while IFS= read -r f; do "$cli" --clear -o /dev/null "$f" > /dev/null 2>&1 || true; done < "$build/catalog-files.txt"
}
export -f single
export cli build
measure "single-file protocols, summed" bash -c single
single_wall="$wall"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

awk -v one="$one_wall" -v two="$two_wall" -v single="$single_wall" -v peak="$two_peak" 'BEGIN {
    printf "two jobs against one: %.2fx (target at least 1.6x)\n", one / two
    printf "one job against the single-file runs: %.2fx (target at most 1.2x)\n", one / single
    printf "peak memory, two jobs: %.1f MB (target under 300 MB)\n", peak / 1024 }'
