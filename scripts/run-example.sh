#!/usr/bin/env bash
# The main job on the bundled example forms: last year's filed GFI form carried
# into this year's blank form, amounts converted from kuna to euro.
set -euo pipefail

build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
converter="$root/$build/converter/vetrano_convert"
out="$root/$build/primjer"

mkdir -p "$out"
cp "$root/examples/gfi/GFI-2022-prethodna.xls" "$out/GFI-2022-prethodna.xls"
result="$out/GFI-2023-iz-2022.xls"

echo "Konvertiram $out/GFI-2022-prethodna.xls u novi obrazac $root/examples/gfi/GFI-2023-prazan.xls ..."
log="$out/log_convertGFI.txt"
(cd "$out" && "$converter" -mode pretvoriGFI -in "$out/GFI-2022-prethodna.xls" \
    -default "$root/examples/gfi/GFI-2023-prazan.xls" -o "$result") > "$log"

if grep -q SUCCESS "$log"; then
  echo "Gotovo: rezultat je $result (dnevnik: $log)"
else
  echo "Konverzija nije uspjela; dnevnik ($log):"
  cat "$log"
  exit 1
fi
