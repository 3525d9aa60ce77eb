#!/usr/bin/env bash
# The download for Windows users: the converter, a short Croatian usage text,
# and the licences of everything linked into the .exe.
#   scripts/windows-zip.sh <vetrano_convert.exe> <zip to write>
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/windows-texts.sh"
exe="$1"
zip_file="$(realpath -m "$2")"

staging="$(mktemp -d)"
trap 'rm -rf "$staging"' EXIT
folder="$staging/vetrano-convert"
mkdir -p "$folder/licence"
cp "$exe" "$folder/vetrano_convert.exe"
windows_text "$root/packaging/windows-converter/UPUTE.txt" "$folder/UPUTE.txt"
converter_licences "$root" "$folder/licence"

rm -f "$zip_file"
(cd "$staging" && zip -q -r -X "$zip_file" vetrano-convert)
echo "windows-zip: $zip_file"
