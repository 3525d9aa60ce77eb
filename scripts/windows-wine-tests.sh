#!/usr/bin/env bash
# The Windows converter under Wine against the Linux converter. Each case of
# the table runs in two fresh copies of one folder of forms, one per
# converter: the printed lines (line ends aside, the folder's own path written
# as <mapa>, either slash as /) and the cell values of every .xls left in the
# folder must be the same.
#   scripts/windows-wine-tests.sh <vetrano_convert.exe> <Linux vetrano_convert>
#
# Cases marked "pretvorba" open and write .xls forms: under Wine, which has
# neither Excel nor LibreOffice, our own .xls engine does it all.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
exe="$(realpath "$1")"
linux="$(realpath "$2")"
export VETRANO_WINEPREFIX="${VETRANO_WINEPREFIX:-$(dirname "$exe")/wine-prefix}"
# VETRANO_WINE_CASES: a regular expression; only the cases it matches run.
only="${VETRANO_WINE_CASES:-}"

work="$(mktemp -d)"
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT

# The folder every case starts from.
croatian="Obrasci čćđšž ČĆĐŠŽ"
prepare() {
  local dir="$1"
  mkdir -p "$dir/gfi" "$dir/gfi-stari" "$dir/np" "$dir/$croatian" "$dir/izlaz" "$dir/samo-citanje" \
    "$dir/Rezultati đurđa"
  cp "$root"/examples/gfi/* "$dir/gfi/"
  cp "$root"/examples/gfi-stari/* "$dir/gfi-stari/"
  cp "$root"/examples/np/* "$dir/np/"
  cp "$root/examples/gfi/GFI-2022-prethodna.xls" "$dir/$croatian/GFI Žuti 2022.xls"
  cp "$root/examples/gfi/GFI-2022-prethodna.xls" "$dir/samo-citanje/GFI-2022.xls"
  chmod a-w "$dir/samo-citanje/GFI-2022.xls"
  # A form cut off after its first 4 KiB, as an interrupted copy leaves it.
  head -c 4096 "$root/examples/gfi/GFI-2022-prethodna.xls" > "$dir/ostecen.xls"
}

# name | what it needs | arguments, one per field. "@" stands for the
# case folder's absolute path (Z:\... under Wine). "\" in an argument is
# given to the Windows converter as it stands and to the Linux one as "/".
cases="$(cat <<'TABLE'
bez-nacina|-|-in|gfi/GFI-2022-prethodna.xls
nepoznat-nacin|-|-mode|pretvoriSve|-in|gfi/GFI-2022-prethodna.xls
nema-ulaza-s-hrvatskim-slovima|-|-mode|pretvoriGFI|-in|Obrasci čćđšž ČĆĐŠŽ/nema ga.xls|-default|gfi/GFI-2023-prazan.xls|-o|Rezultati đurđa/GFI.xls
nema-praznog-obrasca-apsolutno|-|-mode|pretvoriGFI|-in|@/gfi/GFI-2022-prethodna.xls|-default|@\gfi\nema.xls|-o|@/izlaz/GFI.xls
pretvoriGFI|pretvorba|-mode|pretvoriGFI|-in|gfi/GFI-2022-prethodna.xls|-default|gfi/GFI-2023-prazan.xls|-o|GFI-2023.xls
pretvoriGFIMultiple|pretvorba|-mode|pretvoriGFIMultiple|-in|gfi/GFI-2022-prethodna.xls,gfi-stari/GFI-stari-2022.xls|-default|gfi/GFI-2023-prazan.xls|-o|izlaz
pretvoriNP|pretvorba|-mode|pretvoriNP|-default|np/NP-2023-prazan.xls|-in|np/NP-2022-prethodna.xls|-o|NP-2023.xls|-razdoblje|2023-12
pretvoriNPMultiple|pretvorba|-mode|pretvoriNPMultiple|-default|np/NP-2023-prazan.xls|-in|np/NP-2022-prethodna.xls|-o|izlaz|-razdoblje|2023-12
popuni|pretvorba|-mode|popuni|-default|gfi/GFI-2023-prazan.xls|-rs|gfi/refstr.txt|-bil|gfi/GFI_POD_BIL.csv|-rdg|gfi/GFI_POD_RDG.csv|-dodatni|gfi/GFI_POD_DOP.csv|-o|GFI-popunjen.xls
popuniUzPrethodno|pretvorba|-mode|popuniUzPrethodno|-in|gfi/GFI-2022-prethodna.xls|-bil|gfi/GFI_POD_BIL.csv|-rdg|gfi/GFI_POD_RDG.csv|-dodatni|gfi/GFI_POD_DOP.csv|-o|GFI-tekuca.xls
test|pretvorba|-mode|test|-in|gfi/GFI-2022-prethodna.xls|-o|proba.xls
hrvatska-slova-i-razmaci|pretvorba|-mode|pretvoriGFI|-in|Obrasci čćđšž ČĆĐŠŽ/GFI Žuti 2022.xls|-default|gfi/GFI-2023-prazan.xls|-o|Rezultati đurđa/GFI Žuti 2023.xls
hrvatska-slova-u-popisu|pretvorba|-mode|pretvoriGFIMultiple|-in|Obrasci čćđšž ČĆĐŠŽ/GFI Žuti 2022.xls,gfi\GFI-2022-prethodna.xls|-default|@\gfi\GFI-2023-prazan.xls|-o|Rezultati đurđa
obrnute-kose-crte-i-pogon|pretvorba|-mode|pretvoriGFI|-in|@\gfi\GFI-2022-prethodna.xls|-default|gfi\GFI-2023-prazan.xls|-o|@/izlaz\GFI-2023.xls
samo-za-citanje|pretvorba|-mode|pretvoriGFI|-in|samo-citanje/GFI-2022.xls|-default|gfi/GFI-2023-prazan.xls
prazan-o|pretvorba|-mode|pretvoriGFI|-in|gfi/GFI-2022-prethodna.xls|-default|gfi/GFI-2023-prazan.xls|-o||-izvjesce
ostecen-obrazac|pretvorba|-mode|pretvoriGFI|-in|ostecen.xls|-default|gfi/GFI-2023-prazan.xls|-o|GFI-2023.xls
popis-bez-obrasca|pretvorba|-mode|pretvoriGFIMultiple|-in|gfi/GFI-2022-prethodna.xls,nema/GFI-nema.xls|-default|gfi/GFI-2023-prazan.xls|-o|izlaz
TABLE
)"

# The lines as both converters are compared: no CR, the folder as <mapa>,
# every backslash a slash.
normalised() {
  local dir="$1" windows_dir="$2"
  tr -d '\r' | tr '\\' '/' | sed -e "s|${windows_dir//\\//}|<mapa>|g" -e "s|$dir|<mapa>|g"
}

# Every cell of every .xls in the folder, as xlrd reads it (Debian's
# python3-xlrd, hence Debian's python3).
cells() {
  (cd "$1" && find . -name '*.xls' -print0 | sort -z | xargs -0 -r /usr/bin/python3 "$root/scripts/xls-cells.py")
}

# What is left in the folder after the run, besides the files it started with.
listing() { (cd "$1" && find . -mindepth 1 | LC_ALL=C sort); }

passed=0 failed=0
while IFS='|' read -r -a fields; do
  [ ${#fields[@]} -eq 0 ] && continue
  name="${fields[0]}"
  args=("${fields[@]:2}")
  if [ -n "$only" ] && ! [[ "$name" =~ $only ]]; then continue; fi
  # The runs' own folder has Croatian letters and a blank too: the working
  # files and the lock live there.
  case_dir="$work/Mapa čćđšž/$name"
  prepare "$case_dir/linux"
  prepare "$case_dir/windows"
  windows_dir="$(cd "$case_dir/windows" && "$root/scripts/wine-run.sh" winepath -w "$case_dir/windows" 2>/dev/null | tr -d '\r')"

  linux_args=() windows_args=()
  for a in "${args[@]}"; do
    l="${a//@/$case_dir/linux}"
    linux_args+=("${l//\\//}")
    windows_args+=("${a//@/$windows_dir}")
  done

  (cd "$case_dir/linux" && "$linux" "${linux_args[@]}") > "$case_dir/linux.out" 2>&1 || true
  (cd "$case_dir/windows" && "$root/scripts/wine-run.sh" "$exe" "${windows_args[@]}") > "$case_dir/windows.out" 2>&1 || true
  normalised "$case_dir/linux" "$windows_dir" < "$case_dir/linux.out" > "$case_dir/linux.lines"
  normalised "$case_dir/windows" "$windows_dir" < "$case_dir/windows.out" > "$case_dir/windows.lines"

  ok=1
  if ! diff -u "$case_dir/linux.lines" "$case_dir/windows.lines" > "$case_dir/lines.diff"; then
    echo "windows-wine-tests: $name: the lines differ (- Linux, + Windows):"
    cat "$case_dir/lines.diff"
    ok=0
  fi
  if ! diff -u <(listing "$case_dir/linux") <(listing "$case_dir/windows") > "$case_dir/files.diff"; then
    echo "windows-wine-tests: $name: different files left (- Linux, + Windows):"
    cat "$case_dir/files.diff"
    ok=0
  elif ! cells "$case_dir/linux" > "$case_dir/linux.cells" || ! cells "$case_dir/windows" > "$case_dir/windows.cells"; then
    echo "windows-wine-tests: $name: the cells could not be read" >&2
    ok=0
  elif ! diff -u "$case_dir/linux.cells" "$case_dir/windows.cells" > "$case_dir/cells.diff"; then
    echo "windows-wine-tests: $name: the cell values differ (- Linux, + Windows):"
    head -40 "$case_dir/cells.diff"
    ok=0
  fi
  if [ $ok = 1 ]; then
    passed=$((passed + 1))
    echo "windows-wine-tests: $name: same $(wc -l < "$case_dir/linux.lines") lines and $(wc -l < "$case_dir/linux.cells") cells"
    sed 's/^/    /' "$case_dir/linux.lines"
  else
    failed=$((failed + 1))
  fi
done <<< "$cases"

# A console, not a pipe: under a pseudo-terminal Wine gives the converter a
# console, whose lines must read as the piped ones, Croatian letters included
# (blanks at a line's end aside, which a console does not keep).
console_dir="$work/konzola"
prepare "$console_dir"
console_args=(-mode pretvoriGFI -in "$croatian/nema ga.xls" -default gfi/GFI-2023-prazan.xls -o "Rezultati đurđa/GFI.xls")
(cd "$console_dir" && "$root/scripts/wine-run.sh" "$exe" "${console_args[@]}") 2>&1 |
  tr -d '\r' | sed 's/ *$//' > "$work/konzola.pipe"
printf -v command '%q ' "$root/scripts/wine-run.sh" "$exe" "${console_args[@]}"
(cd "$console_dir" && script -qec "$command" /dev/null) < /dev/null |
  sed -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/ *\r*$//' > "$work/konzola.console"
if grep -q 'Š' "$work/konzola.pipe" && diff -u "$work/konzola.pipe" "$work/konzola.console"; then
  passed=$((passed + 1))
  echo "windows-wine-tests: konzola: the console shows the same $(wc -l < "$work/konzola.pipe") lines as the pipe"
else
  failed=$((failed + 1))
  echo "windows-wine-tests: konzola: the console's lines differ from the piped ones (- pipe, + console)"
fi

# The office path (-ured) without Excel (Wine has none): the Croatian error
# line, no SUCCESS, and the folder as it was.
excel_dir="$work/bez-excela"
prepare "$excel_dir"
before="$(listing "$excel_dir"; cells "$excel_dir")"
(cd "$excel_dir" && "$root/scripts/wine-run.sh" "$exe" -mode pretvoriGFI -in gfi/GFI-2022-prethodna.xls \
  -default gfi/GFI-2023-prazan.xls -o GFI-2023.xls -ured) 2>&1 | tr -d '\r' > "$work/bez-excela.lines"
after="$(listing "$excel_dir"; cells "$excel_dir")"
if grep -qx 'GREŠKA Nema Excel aplikacije' "$work/bez-excela.lines" && ! grep -q '^SUCCESS' "$work/bez-excela.lines" &&
  [ "$before" = "$after" ]; then
  passed=$((passed + 1))
  echo "windows-wine-tests: bez-excela: the error line, no SUCCESS, the folder unchanged"
else
  failed=$((failed + 1))
  echo "windows-wine-tests: bez-excela: expected the line \"GREŠKA Nema Excel aplikacije\", no SUCCESS and an unchanged folder:"
  cat "$work/bez-excela.lines"
  diff <(echo "$before") <(echo "$after") | head -20
fi

echo "windows-wine-tests: $passed passed, $failed failed"
[ $failed = 0 ]
