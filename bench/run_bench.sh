#!/usr/bin/env bash
# Times seqlens-cli writing the full protocol (every kind, channel and meta
# kind, the summary, no hex dumps) of the large generated file against
# midicsv writing the same file as CSV, both into files, side by side in the
# same run: seqlens-cli through its protocol file (--clear -o FILE, CR LF) and
# with standard output redirected to a file, midicsv with standard output
# redirected to a file; then seqlens-cli --hex all (every hex dump) as an
# extra line, the protocol file once more with --jobs 1 (the lines built on
# the reading thread; the other lines use every core), the JSON lines of the
# same file (--format jsonl) both ways, and seqlens-cli picture (the overview
# picture as PNG, which reads what the protocol reads). With OLD_CLI set to
# another build's seqlens-cli, its protocol file is timed in the same turns
# (before and after a change). Each command runs RUNS times (default 3), the
# commands taking turns; the medians of wall time, CPU time (user + system),
# peak memory and the bytes written per second of wall time are reported,
# with the load average before and after. A file with a quarter of the notes
# shows how time and memory grow.
#
#   bench/run_bench.sh [BUILD_DIR (default build)] [NOTES_PER_TRACK (default 400000)] [RUNS (default 3)]
#
# The generated files and the outputs (about 3 GB while measuring, removed
# after each run) stay in BUILD_DIR/bench (never in git).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
notes="${2:-400000}"
runs="${3:-3}"
cli="$build/seqlens-cli"
gen="$build/bench/seqlens-bench-gen"
for tool in "$cli" "$gen"; do
    [ -x "$tool" ] || { echo "missing $tool: build first (cmake --build $build)" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time (Debian package: time)" >&2; exit 2; }
midicsv=/usr/bin/midicsv
[ -x "$midicsv" ] || { midicsv=""; echo "midicsv not installed (Debian package: midicsv): comparison skipped"; }
mkdir -p "$build/bench/out"
out="$build/bench/out"

# make FILE NOTES: generates the file once and keeps its event count beside it.
make_file() {
    if [ ! -s "$1" ] || [ ! -s "$1.events" ]; then "$gen" "$1" "$2" > "$1.events"; fi
}

# measure KEY STDOUT WRITTEN COMMAND...: one run into fresh files; appends
# wall seconds, CPU seconds, peak resident kB and the bytes per second of
# the file WRITTEN to the lists of KEY.
declare -A walls cpus peaks rates
measure() {
    local key="$1" stdout="$2" written="$3"; shift 3
    rm -f "$out"/*.txt "$out"/*.csv "$out"/*.jsonl
    sync
    /usr/bin/time -v -o "$out/time.log" "$@" > "$stdout"
    local wall cpu peak rate
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {n=split($2,p,":"); s=0; for(i=1;i<=n;i++) s=s*60+p[i]; print s}' "$out/time.log")
    cpu=$(awk -F': ' '/User time|System time/ {s+=$2} END {print s}' "$out/time.log")
    peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$out/time.log")
    rate=$(awk -v b="$(stat -c %s "$written")" -v w="$wall" 'BEGIN { print (w > 0) ? b / w / 1e6 : 0 }')
    walls[$key]="${walls[$key]:-} $wall"; cpus[$key]="${cpus[$key]:-} $cpu"; peaks[$key]="${peaks[$key]:-} $peak"
    rates[$key]="${rates[$key]:-} $rate"
}
median() { tr ' ' '\n' <<< "$1" | grep -v '^$' | sort -g | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }

report() {  # FILE
    local file="$1" events size key
    events=$(cat "$file.events")
    size=$(stat -c %s "$file")
    walls=(); cpus=(); peaks=(); rates=()
    echo "file: $file, $size bytes, $events events; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
    for ((i = 0; i < runs; i++)); do
        [ -n "$midicsv" ] && measure midicsv "$out/out.csv" "$out/out.csv" "$midicsv" "$file"
        measure file /dev/null "$out/protocol.txt" "$cli" --clear -o "$out/protocol.txt" "$file"
        measure stdout "$out/stdout.txt" "$out/stdout.txt" "$cli" "$file"
        measure hex /dev/null "$out/hex.txt" "$cli" --hex all --clear -o "$out/hex.txt" "$file"
        measure one /dev/null "$out/one.txt" "$cli" --jobs 1 --clear -o "$out/one.txt" "$file"
        [ -n "${OLD_CLI:-}" ] && measure old /dev/null "$out/old.txt" "$OLD_CLI" --clear -o "$out/old.txt" "$file"
        measure jsonl_file /dev/null "$out/out.jsonl" "$cli" --format jsonl --clear -o "$out/out.jsonl" "$file"
        measure jsonl_stdout "$out/stdout.jsonl" "$out/stdout.jsonl" "$cli" --format jsonl "$file"
        measure picture /dev/null "$out/picture.png" "$cli" picture -o "$out/picture.png" "$file"
    done
    rm -f "$out"/*.txt "$out"/*.csv "$out"/*.jsonl "$out"/*.png
    echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg); medians of $runs runs:"
    local m_wall=""
    [ -n "$midicsv" ] && m_wall=$(median "${walls[midicsv]}")
    for key in midicsv file stdout hex one old jsonl_file jsonl_stdout picture; do
        [ -n "${walls[$key]:-}" ] || continue
        local w c p r label
        w=$(median "${walls[$key]}"); c=$(median "${cpus[$key]}"); p=$(median "${peaks[$key]}"); r=$(median "${rates[$key]}")
        case $key in
            midicsv) label="midicsv > out.csv" ;;
            file) label="seqlens-cli --clear -o FILE" ;;
            stdout) label="seqlens-cli > FILE" ;;
            hex) label="seqlens-cli --hex all -o FILE" ;;
            one) label="seqlens-cli --jobs 1 -o FILE" ;;
            old) label="OLD_CLI -o FILE" ;;
            jsonl_file) label="--format jsonl --clear -o FILE" ;;
            jsonl_stdout) label="--format jsonl > FILE" ;;
            picture) label="seqlens-cli picture -o PNG" ;;
        esac
        printf '%-31s wall %6.2f s  cpu %6.2f s  peak %8d kB  %6.1f MB/s' "$label" "$w" "$c" "$p" "$r"
        if [ "$key" != midicsv ]; then
            [ -n "$m_wall" ] && awk -v a="$w" -v b="$m_wall" 'BEGIN { printf "  x%.2f midicsv", a/b }'
            awk -v p="$p" -v s="$size" -v e="$events" 'BEGIN { printf "  %.1f B/event beyond the file", (p*1024-s)/e }'
        fi
        echo
    done
    last_wall=$(median "${walls[file]}"); last_cpu=$(median "${cpus[file]}"); last_peak=$(median "${peaks[file]}")
    awk -v a="$(median "${walls[picture]}")" -v b="$(median "${walls[file]}")" -v c="$(median "${cpus[picture]}")" \
        -v d="$(median "${cpus[file]}")" 'BEGIN { printf "picture against the protocol (-o FILE): wall x%.2f, cpu x%.2f\n", a/b, c/d }'
    echo "targets ($(nproc) cores): -o and > FILE at most x0.35 midicsv, --hex all at most x0.45," \
         "--jobs 1 no slower than OLD_CLI, at most 40 B/event beyond the file,"
    echo "         the picture at most x1.00 the protocol;"
    echo "         JSON lines at least the MB/s of the text protocol the same way (-o: $(median "${rates[file]}"), >: $(median "${rates[stdout]}"))"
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
    printf "growth for four times the events (-o FILE): wall x%.2f, cpu x%.2f (target at most 4.4), memory x%.2f\n", a/b, e/f, c/d }'
