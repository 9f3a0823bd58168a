#!/usr/bin/env bash
# The WebAssembly build against the native one: seqlens-cli under node
# (BUILD_WEB/seqlens-cli.js) and the native seqlens-cli write the full protocol
# of the large generated file through a protocol file (--clear -o FILE),
# taking turns, RUNS times each (default 3); medians of wall and CPU time and
# peak memory, and the ratios of both times. The native tool runs twice: as
# it comes (its lines built on every core, --jobs) and with --jobs 1 (one
# formatting thread and its writing thread), since the WebAssembly build has
# one thread. Run it pinned to the two cores the figures stand for
# (taskset -c X,Y bench/web_bench.sh ...). Then, when the page's test
# packages are installed (ctest -R web_test_packages), the page's time from a
# file given to its input to its first protocol lines, for a 1 MB file, in
# headless Chromium.
#
#   bench/web_bench.sh [BUILD_DIR (default build)] [WEB_BUILD (default BUILD_DIR/web)] [RUNS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
web="${2:-$build/web}"
runs="${3:-3}"
gen="$build/bench/seqlens-bench-gen"
for tool in "$build/seqlens-cli" "$gen" "$web/seqlens-cli.js"; do
    [ -e "$tool" ] || { echo "missing $tool: build first (cmake --build $build; bash scripts/web.sh build $web)" >&2; exit 2; }
done
out="$build/bench/out-web"
mkdir -p "$out"
file="$build/bench/bench-400000.mid"
[ -s "$file" ] && [ -s "$file.events" ] || "$gen" "$file" 400000 > "$file.events"

declare -A walls cpus peaks
measure() {  # KEY COMMAND...
    local key="$1"; shift
    rm -f "$out"/protocol.txt
    /usr/bin/time -v -o "$out/time.log" "$@" > /dev/null
    walls[$key]="${walls[$key]:-} $(awk -F': ' '/Elapsed \(wall clock\)/ {n=split($2,p,":"); s=0; for(i=1;i<=n;i++) s=s*60+p[i]; print s}' "$out/time.log")"
    cpus[$key]="${cpus[$key]:-} $(awk -F': ' '/User time|System time/ {s+=$2} END {print s}' "$out/time.log")"
    peaks[$key]="${peaks[$key]:-} $(awk -F': ' '/Maximum resident set size/ {print $2}' "$out/time.log")"
}
median() { tr ' ' '\n' <<< "$1" | grep -v '^$' | sort -g | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }

echo "file: $file, $(stat -c %s "$file") bytes, $(cat "$file.events") events; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((i = 0; i < runs; i++)); do
    measure native "$build/seqlens-cli" --clear -o "$out/protocol.txt" "$file"
    measure native-jobs-1 "$build/seqlens-cli" --jobs 1 --clear -o "$out/protocol.txt" "$file"
    measure wasm node "$web/seqlens-cli.js" --clear -o "$out/protocol.txt" "$file"
done
rm -f "$out"/protocol.txt
printf '| %-28s | %9s | %9s | %14s |\n' build "wall (s)" "CPU (s)" "peak memory kB"
for key in native native-jobs-1 wasm; do
    printf '| %-28s | %9s | %9s | %14s |\n' "$key" "$(median "${walls[$key]}")" "$(median "${cpus[$key]}")" "$(median "${peaks[$key]}")"
done
ratio() { awk -v w="$1" -v n="$2" 'BEGIN {printf "%.2f", w / n}'; }
for key in native native-jobs-1; do
    echo "wasm / $key: wall $(ratio "$(median "${walls[wasm]}")" "$(median "${walls[$key]}")")," \
         "CPU $(ratio "$(median "${cpus[wasm]}")" "$(median "${cpus[$key]}")")"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

if [ -d "$web/tests/node_modules/playwright-core" ] && [ -x /usr/bin/chromium ]; then
    NODE_PATH="$web/tests/node_modules" node "$root/bench/page_bench.js" "$web/site" "$runs"
else
    echo "page: no playwright-core in $web/tests (ctest -R web_test_packages): skipped"
fi
