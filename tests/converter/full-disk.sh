#!/usr/bin/env bash
# A form our own engine makes, delivered to a disk with no room for it (a tiny
# tmpfs in a private mount namespace): an error line names the folder, no half
# form is left at the destination, the input keeps its bytes and the finished
# form is kept in the run's folder. Needs root for the mount; skipped (77)
# where it cannot mount.
#   full-disk.sh <vetrano_convert> <examples folder> [mounted]
set -euo pipefail
convert="$1" examples="$2"
if [ "${3:-}" != mounted ]; then
  [ "$(id -u)" = 0 ] && command -v unshare >/dev/null || exit 77
  unshare -m true 2>/dev/null || exit 77
  exec unshare -m bash "$0" "$convert" "$examples" mounted
fi

work="$(mktemp -d)"
trap 'umount "$work/pun" 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"
mkdir pun
mount -t tmpfs -o size=32k none pun
cp "$examples/gfi/GFI-2022-prethodna.xls" "$examples/gfi/GFI-2023-prazan.xls" .
before="$(sha256sum GFI-2022-prethodna.xls)"
"$convert" -mode pretvoriGFI -in GFI-2022-prethodna.xls -default GFI-2023-prazan.xls -o pun/GFI-2023.xls \
  > out.txt 2>&1 || true
failed=0
check() { if ! eval "$1"; then echo "full-disk: $2" >&2; failed=1; fi; }
check "grep -q '^GREŠKA Rezultat se ne može spremiti u pun/GFI-2023.xls: na disku nema mjesta (mapa pun)' out.txt" \
  "no error line naming the full folder"
check "! grep -qx SUCCESS out.txt" "SUCCESS for a form that was not delivered"
check "[ -z \"\$(ls -A pun)\" ]" "the full disk holds: $(ls -A pun | tr '\n' ' ')"
check "[ \"\$(sha256sum GFI-2022-prethodna.xls)\" = \"\$before\" ]" "the input changed"
check "[ -s GFI-2022-prethodna_rezultat.xls ]" "the finished form was not kept in the run's folder"
[ $failed = 0 ] || { grep -v 'currently on\|^aop' out.txt >&2; exit 1; }
echo "full-disk: $(grep "^GREŠKA" out.txt | tr "\n" " ")"
