#!/usr/bin/env bash
# Measures one form end to end through "pretvoriGFI" on the office path
# (-ured): the built converter starts its own LibreOffice, carries last year's
# form into the blank one and writes the result. benchmarks/engine-benchmark.sh
# measures our own engine against it. The first run fills the blank-form cache
# and is not counted; the median of the runs after it is printed.
#
#   benchmarks/single-form-startup.sh [runs]      (11 when not given)
#
# Not a test: the figures depend on the machine and on what else runs on it,
# so the load average is printed with them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
runs=${1:-11}
[ "$runs" -ge 1 ] || { echo "runs must be at least 1" >&2; exit 2; }
cmake --build "$build" --target vetrano_convert -j2 >/dev/null
convert=$build/converter/vetrano_convert
examples=$root/examples/gfi

work=$(mktemp -d /tmp/vetrano-single-form.XXXXXX)
trap 'rm -rf "$work"' EXIT
export XDG_CACHE_HOME=$work/cache
cp "$examples/GFI-2022-prethodna.xls" "$work/stari.xls"

# One run in milliseconds; it must end with SUCCESS and deliver the form.
single() {
    local start end
    start=$(date +%s%N)
    (cd "$work" && "$convert" -mode pretvoriGFI -in stari.xls -default "$examples/GFI-2023-prazan.xls" \
        -o novi.xls -ured >"$work/out.log" 2>&1)
    end=$(date +%s%N)
    grep -qx SUCCESS "$work/out.log" && [ -s "$work/novi.xls" ] ||
        { echo "run failed:" >&2; tail -5 "$work/out.log" >&2; exit 1; }
    rm -f "$work/novi.xls"
    echo $(((end - start) / 1000000))
}

before=$(cut -d' ' -f1-3 /proc/loadavg)
first=$(single)
times=()
for _ in $(seq "$runs"); do times+=("$(single)"); done
sorted=$(printf '%s\n' "${times[@]}" | sort -n)
median=$(echo "$sorted" | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : int((a[NR/2]+a[NR/2+1])/2)}')
echo "machine: $(nproc) cores, load average $before before, $(cut -d' ' -f1-3 /proc/loadavg) after"
printf '1 form end to end: median %d ms of %d runs (min %d, max %d); first run with an empty cache %d ms\n' \
    "$median" "$runs" "$(echo "$sorted" | head -1)" "$(echo "$sorted" | tail -1)" "$first"
