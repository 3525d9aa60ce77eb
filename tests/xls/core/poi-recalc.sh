#!/usr/bin/env bash
# The forms our own engine delivers in every mode, their formulas computed
# again by Apache POI: every cached result must be the one POI computes.
#   poi-recalc.sh <vetrano_convert> <examples folder>
set -euo pipefail
convert="$1" examples="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
classpath=/usr/share/java/poi.jar:/usr/share/java/commons-collections4.jar:/usr/share/java/commons-math3.jar
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$examples"/gfi/* "$examples"/np/* "$examples"/gfi-stari/* .
mkdir izlaz
run() { "$convert" "$@" > out.txt 2>&1; grep -qx SUCCESS out.txt || { cat out.txt >&2; exit 1; }; }
run -mode pretvoriGFI -in GFI-2022-prethodna.xls -default GFI-2023-prazan.xls -o izlaz/gfi.xls
run -mode pretvoriNP -in NP-2022-prethodna.xls -default NP-2023-prazan.xls -o izlaz/np.xls -razdoblje 2023-12
run -mode popuni -default GFI-2023-prazan.xls -rs refstr.txt -bil GFI_POD_BIL.csv -rdg GFI_POD_RDG.csv \
  -dodatni GFI_POD_DOP.csv -o izlaz/popuni.xls
run -mode popuniUzPrethodno -in izlaz/gfi.xls -bil GFI_POD_BIL.csv -rdg GFI_POD_RDG.csv -dodatni GFI_POD_DOP.csv \
  -o izlaz/tekuca.xls
run -mode test -in GFI-stari-2022.xls -o izlaz/test.xls
java -cp "$classpath" "$here/PoiRecalc.java" izlaz/*.xls
