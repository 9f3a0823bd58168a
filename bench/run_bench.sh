#!/usr/bin/env bash
# Times seqlens-cli writing the full protocol (every kind, channel and meta
# kind, the summary, no hex dumps) of the large generated file against
# midicsv printing the same file as CSV, in the same run, and reports wall
# time, the ratio, peak memory and peak memory per event. A file with a
# quarter of the notes shows how time and memory grow.
#
#   bench/run_bench.sh [BUILD_DIR (default build)] [NOTES_PER_TRACK (default 400000)]
#
# The generated files stay in BUILD_DIR/bench (never in git). The protocol
# goes to /dev/null through -o, so the CR LF writer is measured but no disk.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
notes="${2:-400000}"
cli="$build/seqlens-cli"
gen="$build/bench/seqlens-bench-gen"
for tool in "$cli" "$gen"; do
    [ -x "$tool" ] || { echo "missing $tool: build first (cmake --build $build)" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time (Debian package: time)" >&2; exit 2; }
mkdir -p "$build/bench"

# make FILE NOTES: generates the file once and keeps its event count beside it.
make_file() {
    if [ ! -s "$1" ] || [ ! -s "$1.events" ]; then "$gen" "$1" "$2" > "$1.events"; fi
}

# measure LABEL COMMAND...: wall seconds, CPU seconds (user + system) and
# peak resident kB of one run. On a shared machine the CPU time is the steadier figure.
measure() {
    local label="$1"; shift
    /usr/bin/time -v -o "$build/bench/time.txt" "$@" > /dev/null
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {n=split($2,p,":"); s=0; for(i=1;i<=n;i++) s=s*60+p[i]; print s}' "$build/bench/time.txt")
    cpu=$(awk -F': ' '/User time|System time/ {s+=$2} END {print s}' "$build/bench/time.txt")
    peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$build/bench/time.txt")
    printf '%-28s wall %7.2f s   cpu %7.2f s   peak %9d kB\n' "$label" "$wall" "$cpu" "$peak"
}

report() {  # FILE
    local file="$1" events size
    events=$(cat "$file.events")
    size=$(stat -c %s "$file")
    echo "file: $file, $size bytes, $events events"
    measure "seqlens-cli full protocol" "$cli" --clear -o /dev/null "$file"
    local our_wall="$wall" our_cpu="$cpu" our_peak="$peak"
    awk -v p="$our_peak" -v s="$size" -v e="$events" 'BEGIN {
        printf "peak memory per event: %.1f bytes (%.1f beyond the file size; target 100)\n", p*1024/e, (p*1024-s)/e }'
    if [ -x /usr/bin/midicsv ]; then
        measure "midicsv" /usr/bin/midicsv "$file"
        awk -v a="$our_wall" -v b="$wall" -v c="$our_cpu" -v d="$cpu" 'BEGIN {
            printf "ratio seqlens-cli / midicsv: wall %.2f, cpu %.2f (target at most 1, aim 0.5)\n", a/b, c/d }'
    else
        echo "midicsv not installed (Debian package: midicsv): comparison skipped"
    fi
    last_wall="$our_wall"; last_cpu="$our_cpu"; last_peak="$our_peak"
}

big="$build/bench/bench-$notes.mid"
quarter_notes=$((notes / 4))
quarter="$build/bench/bench-$quarter_notes.mid"
make_file "$big" "$notes"
make_file "$quarter" "$quarter_notes"

report "$quarter"
q_wall="$last_wall"; q_cpu="$last_cpu"; q_peak="$last_peak"
echo
report "$big"
echo
awk -v a="$last_wall" -v b="$q_wall" -v e="$last_cpu" -v f="$q_cpu" -v c="$last_peak" -v d="$q_peak" 'BEGIN {
    printf "growth for four times the events: wall x%.2f, cpu x%.2f (target at most 4.4), memory x%.2f\n", a/b, e/f, c/d }'
