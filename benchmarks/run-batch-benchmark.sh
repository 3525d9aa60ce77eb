#!/usr/bin/env bash
# Measures the converter as an office runs it, in one go: a folder of 12 and
# one of 50 GFI forms through "pretvoriGFIMultiple" and one form through
# "pretvoriGFI", each end to end through the built program (with one
# LibreOffice instance and with the default number) and the same office work
# done as one seeded "soffice --convert-to" per conversion; peak memory from
# /usr/bin/time -v; the converter's own work per form from batch_benchmark.
#
#   benchmarks/run-batch-benchmark.sh [folder sizes...]     (12 50 when not given)
#
# Not a test: the figures depend on the machine and on what else runs on it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
cmake -S "$root" -B "$build" -DVETRANO_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" --target vetrano_convert batch_benchmark -j2 >/dev/null
convert=$build/converter/vetrano_convert
examples=$root/examples/gfi
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(12 50)

work=$(mktemp -d /tmp/vetrano-benchmark.XXXXXX)
trap 'rm -rf "$work"' EXIT
export XDG_CACHE_HOME=$work/cache

echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg), $(awk '/MemAvailable/ {printf "%d MB", $2/1024}' /proc/meminfo) available"

# One converter run: "<seconds> <peak MB>"; the run must end with SUCCESS.
timed() {
    local log=$work/time.log out=$work/out.log
    (cd "$work/run" && /usr/bin/time -v "$@" >"$out" 2>"$log")
    grep -qx SUCCESS "$out" || { echo "run failed: $*" >&2; cat "$out" >&2; exit 1; }
    awk -F': ' '/Elapsed \(wall clock\)/ {n=split($2,t,":"); s=t[n]+(n>1?t[n-1]*60:0)}
                /Maximum resident set size/ {m=$2/1024}
                END {printf "%.2f %.0f\n", s, m}' "$log"
}

folder_run() {  # forms instances -> "<seconds> <peak MB>"
    local forms=$1 instances=$2 list=""
    rm -rf "$work/run" "$work/in" "$work/out" "$XDG_CACHE_HOME"
    mkdir -p "$work/run" "$work/in" "$work/out"
    for i in $(seq 1 "$forms"); do
        cp "$examples/GFI-2022-prethodna.xls" "$work/in/GFI-$i.xls"
        list+="${list:+,}$work/in/GFI-$i.xls"
    done
    VETRANO_INSTANCES=$instances timed "$convert" -mode pretvoriGFIMultiple -in "$list" \
        -default "$examples/GFI-2023-prazan.xls" -o "$work/out"
}

baseline() {  # forms -> seconds of one seeded soffice per conversion
    "$build/benchmarks/batch_benchmark" "$1" fallback | awk '/^one soffice/ {print $6}'
}

for forms in "${sizes[@]}"; do
    read -r one one_mb < <(folder_run "$forms" 1)
    read -r many many_mb < <(folder_run "$forms" "")
    soffice=$(baseline "$forms")
    printf '%3d forms: converter %6.2f s (%4.0f MB peak) with 1 instance, %6.2f s (%4.0f MB) with the default; one soffice a conversion %6.2f s; ratio %.1f\n' \
        "$forms" "$one" "$one_mb" "$many" "$many_mb" "$soffice" "$(echo "$soffice / $many" | bc -l)"
done

# One form: the first run makes the cache entry, the median of five after it.
rm -rf "$work/run" "$XDG_CACHE_HOME"; mkdir -p "$work/run"
cp "$examples/GFI-2022-prethodna.xls" "$work/run/stari.xls"
single() { timed "$convert" -mode pretvoriGFI -in stari.xls -default "$examples/GFI-2023-prazan.xls" -o novi.xls; rm -f "$work/run/novi.xls"; }
read -r cold cold_mb < <(single)
times=()
for _ in 1 2 3 4 5; do read -r t _ < <(single); times+=("$t"); done
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 3p)
printf '  1 form:  converter %.2f s median (%s), first run with an empty cache %.2f s (%.0f MB peak); one soffice a conversion %.2f s\n' \
    "$median" "${times[*]}" "$cold" "$cold_mb" "$(baseline 1)"

# The converter's own work: the whole run less the time spent waiting for LibreOffice.
"$build/benchmarks/batch_benchmark" 12 standin | sed -n 2p
