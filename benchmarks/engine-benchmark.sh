#!/usr/bin/env bash
# Our own .xls engine against LibreOffice, end to end, in one run:
#  1. One form: "pretvoriGFI" on the bundled forms (the median of several
#     runs) against the three conversions the office path needs for it (last
#     year's form and the blank form to .xlsx, the result back to .xls), each a
#     `soffice --convert-to` with a profile seeded by a first run.
#  2. Twelve forms in a folder: "pretvoriGFIMultiple" against one LibreOffice
#     process per conversion: the blank form once, then each form to .xlsx and
#     its result back (25 processes).
#  3. A folder of 10, 100 and 1000 forms: time per form and the converter's
#     peak memory, which should stay flat as the folder grows.
#
#   benchmarks/engine-benchmark.sh [runs]      (11 when not given)
#
# Not a test: the figures depend on the machine and on what else runs on it,
# so the load average is printed with them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${BUILD:-$root/build}")
runs=${1:-11}
[ "$runs" -ge 1 ] || { echo "runs must be at least 1" >&2; exit 2; }
cmake --build "$build" --target vetrano_convert -j2 >/dev/null
convert=$build/converter/vetrano_convert
examples=$root/examples/gfi
soffice=${SOFFICE:-/usr/bin/soffice}

work=$(mktemp -d /tmp/vetrano-engine-benchmark.XXXXXX)
trap 'rm -rf "$work"' EXIT
export XDG_CACHE_HOME=$work/cache XDG_DATA_HOME=$work/data
cp "$examples/GFI-2022-prethodna.xls" "$work/stari.xls"
cp "$examples/GFI-2023-prazan.xls" "$work/prazan.xls"

now() { date +%s%N; }
ms() { echo $((($2 - $1) / 1000000)); }
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# One native run of the single-form mode, in milliseconds; it must succeed.
native_single() {
    local start end
    start=$(now)
    (cd "$work" && "$convert" -mode pretvoriGFI -in stari.xls -default prazan.xls -o novi.xls >out.log 2>&1)
    end=$(now)
    grep -qx SUCCESS "$work/out.log" || { echo "run failed:" >&2; tail -5 "$work/out.log" >&2; exit 1; }
    rm -f "$work/novi.xls"
    ms "$start" "$end"
}

# One LibreOffice process converting $1 to $2 into $3, with the seeded profile.
profile="file://$work/profile"
libre() {
    "$soffice" -env:UserInstallation="$profile" --headless --norestore --convert-to "$2" --outdir "$3" "$1" \
        >/dev/null 2>&1
}

before=$(cut -d' ' -f1-3 /proc/loadavg)

# 1. One form.
native_single >/dev/null
times=()
for _ in $(seq "$runs"); do times+=("$(native_single)"); done
single=$(median "${times[@]}")

mkdir -p "$work/lo"
libre "$work/prazan.xls" xlsx "$work/lo"  # seeds the profile; not counted
start=$(now)
libre "$work/stari.xls" xlsx "$work/lo"
libre "$work/prazan.xls" xlsx "$work/lo"
libre "$work/lo/stari.xlsx" xls "$work/lo/back"
end=$(now)
office_single=$(ms "$start" "$end")

# 2. Twelve forms.
mkdir -p "$work/dvanaest" "$work/dvanaest-out"
list=""
for i in $(seq -w 1 12); do
    cp "$work/stari.xls" "$work/dvanaest/firma$i.xls"
    list="$list${list:+,}dvanaest/firma$i.xls"
done
start=$(now)
(cd "$work" && "$convert" -mode pretvoriGFIMultiple -in "$list" -default prazan.xls -o dvanaest-out >out.log 2>&1)
end=$(now)
grep -qx SUCCESS "$work/out.log" || { echo "folder run failed:" >&2; tail -5 "$work/out.log" >&2; exit 1; }
native_twelve=$(ms "$start" "$end")
start=$(now)
libre "$work/prazan.xls" xlsx "$work/lo/twelve"
for f in "$work"/dvanaest/*.xls; do
    libre "$f" xlsx "$work/lo/twelve"
    libre "$work/lo/twelve/$(basename "$f" .xls).xlsx" xls "$work/lo/twelve/back"
done
end=$(now)
office_twelve=$(ms "$start" "$end")

echo "load average before: $before"
echo "one form, pretvoriGFI: ${single} ms (median of $runs); three seeded soffice --convert-to runs: ${office_single} ms;" \
    "ratio $(awk -v a="$office_single" -v b="$single" 'BEGIN {printf "%.0f", a / (b > 0 ? b : 1)}')"
echo "twelve forms, pretvoriGFIMultiple: ${native_twelve} ms; one soffice per conversion (25): ${office_twelve} ms;" \
    "ratio $(awk -v a="$office_twelve" -v b="$native_twelve" 'BEGIN {printf "%.0f", a / (b > 0 ? b : 1)}')"

# 3. Flat as the folder grows.
for n in 10 100 1000; do
    folder=$work/popis$n
    mkdir -p "$folder" "$folder-out"
    list=""
    for i in $(seq 1 "$n"); do
        cp "$work/stari.xls" "$folder/f$i.xls"
        list="$list${list:+,}$folder/f$i.xls"
    done
    start=$(now)
    (cd "$work" && /usr/bin/time -f '%M' -o "$work/rss" "$convert" -mode pretvoriGFIMultiple -in "$list" \
        -default prazan.xls -o "$folder-out" >out.log 2>&1)
    end=$(now)
    grep -qx SUCCESS "$work/out.log" || { echo "$n forms failed:" >&2; tail -5 "$work/out.log" >&2; exit 1; }
    total=$(ms "$start" "$end")
    echo "$n forms: $total ms, $(awk -v t="$total" -v n="$n" 'BEGIN {printf "%.1f", t / n}') ms per form," \
        "peak memory $(($(cat "$work/rss") / 1024)) MB"
done
