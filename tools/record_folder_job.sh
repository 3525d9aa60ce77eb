#!/bin/sh
# Records what the converter prints for a folder job in which two of four forms
# fail: one is not a workbook at all, one is an NP GFI form given to the GFI
# job. The desktop program's tests read the recording as the converter's output.
# Usage: tools/record_folder_job.sh [CONVERTER]   (default: build/converter/vetrano_convert)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
converter=${1:-$root/build/converter/vetrano_convert}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/ulaz" "$work/izlaz"
printf 'ovo nije obrazac\n' > "$work/ulaz/Pokvaren.xls"
cp "$root/examples/gfi/GFI-2022-prethodna.xls" "$work/ulaz/Trgovina.xls"
cp "$root/examples/np/NP-2022-prethodna.xls" "$work/ulaz/Udruga.xls"
cp "$root/examples/gfi/GFI-2022-prethodna.xls" "$work/ulaz/Usluge.xls"
inputs=$work/ulaz/Pokvaren.xls,$work/ulaz/Trgovina.xls,$work/ulaz/Udruga.xls,$work/ulaz/Usluge.xls
(cd "$work" && "$converter" -mode pretvoriGFIMultiple -in "$inputs" \
    -default "$root/examples/gfi/GFI-2023-prazan.xls" -o "$work/izlaz" -izvjesce) |
  sed -e "s#$work/ulaz#{folder}#g" -e "s#$work/izlaz#{output}#g" \
  > "$root/tests/frontend/data/folder_damaged_forms.txt"
