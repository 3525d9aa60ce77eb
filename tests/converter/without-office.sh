#!/usr/bin/env bash
# Every mode on the bundled forms with LibreOffice hidden from the machine (an
# empty folder mounted over its installation in a private mount namespace):
# each delivers its form, and a form our own engine declines is one error line
# that says no office application is there. Needs root for the mount; skipped
# (77) where it cannot hide LibreOffice.
#   without-office.sh <vetrano_convert> <examples folder> [hidden]
set -euo pipefail
convert="$1" examples="$2"
libreoffice=/usr/lib/libreoffice
if [ "${3:-}" != hidden ]; then
  [ "$(id -u)" = 0 ] && [ -d "$libreoffice" ] && command -v unshare >/dev/null || exit 77
  unshare -m true 2>/dev/null || exit 77
  exec unshare -m sh -c "mount -t tmpfs none $libreoffice && exec bash \"\$0\" \"\$@\" hidden" "$0" "$convert" "$examples"
fi

[ -z "$(ls -A "$libreoffice")" ] || { echo "LibreOffice is still there" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$examples"/gfi/* "$examples"/np/* "$examples"/gfi-stari/* .
mkdir popis izlaz izlaz2
cp GFI-2022-prethodna.xls popis/a.xls
cp GFI-2022-prethodna.xls popis/b.xls
cp NP-2022-prethodna.xls popis/np.xls
printf 'PK\003\004 no form of ours\n' > popis/pogresan.xls

failed=0
run() {
  local expected="$1" delivered="$2"
  shift 2
  "$convert" "$@" > out.txt 2>&1 || true
  if grep -qx "$expected" out.txt && [ -s "$delivered" ] && ! grep -q 'Libre\|Excel' out.txt; then
    echo "without-office: $2: $(tail -1 out.txt)"
  else
    echo "without-office: $2 failed:" >&2
    cat out.txt >&2
    failed=1
  fi
}
run SUCCESS GFI.xls -mode pretvoriGFI -in GFI-2022-prethodna.xls -default GFI-2023-prazan.xls -o GFI.xls -izvjesce
run SUCCESS izlaz/b.xls -mode pretvoriGFIMultiple -in popis/a.xls,popis/b.xls -default GFI-2023-prazan.xls -o izlaz
run SUCCESS NP.xls -mode pretvoriNP -in NP-2022-prethodna.xls -default NP-2023-prazan.xls -o NP.xls -razdoblje 2023-12
run SUCCESS izlaz/np.xls -mode pretvoriNPMultiple -in popis/np.xls -default NP-2023-prazan.xls -o izlaz -razdoblje 2023-12
run SUCCESS popunjen.xls -mode popuni -default GFI-2023-prazan.xls -rs refstr.txt -bil GFI_POD_BIL.csv \
  -rdg GFI_POD_RDG.csv -dodatni GFI_POD_DOP.csv -o popunjen.xls
run SUCCESS tekuca.xls -mode popuniUzPrethodno -in GFI.xls -bil GFI_POD_BIL.csv -rdg GFI_POD_RDG.csv \
  -dodatni GFI_POD_DOP.csv -o tekuca.xls
run SUCCESS proba.xls -mode test -in GFI-stari-2022.xls -o proba.xls

# The declined form is one error line naming it and both causes; the next
# form of the list is delivered.
"$convert" -mode pretvoriGFIMultiple -in popis/pogresan.xls,popis/a.xls -default GFI-2023-prazan.xls -o izlaz2 \
  > out.txt 2>&1 || true
if [ "$(grep -c 'popis/pogresan.xls nije pretvoren: vlastiti pretvarač ga ne preuzima .*uredska aplikacija nije dostupna: LibreOffice nije instaliran' out.txt)" = 1 ] &&
  grep -qx 'Konvertirano 1 od 2 obrazaca' out.txt && [ -s izlaz2/a.xls ]; then
  echo "without-office: the declined form: $(grep 'pogresan' out.txt | head -1)"
else
  echo "without-office: the declined form failed:" >&2
  grep -v 'currently on\|^aop' out.txt >&2
  failed=1
fi
exit $failed
