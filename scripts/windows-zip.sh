#!/usr/bin/env bash
# The download for Windows users: the converter, a short Croatian usage text,
# and the licences of everything linked into the .exe.
#   scripts/windows-zip.sh <vetrano_convert.exe> <zip to write>
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
exe="$1"
zip_file="$(realpath -m "$2")"

staging="$(mktemp -d)"
trap 'rm -rf "$staging"' EXIT
folder="$staging/vetrano-convert"
mkdir -p "$folder/licence"
cp "$exe" "$folder/vetrano_convert.exe"
# Notepad reads a byte-order mark and CR LF line ends best.
{ printf '\xEF\xBB\xBF'; sed 's/$/\r/' "$root/packaging/windows-converter/UPUTE.txt"; } > "$folder/UPUTE.txt"

licence() { sed 's/$/\r/' "$1" > "$folder/licence/$2"; }
licence "$root/third_party/pugixml/LICENSE.md" pugixml.txt
licence "$root/third_party/libzip/LICENSE" libzip.txt
licence /usr/share/doc/libz-mingw-w64/copyright zlib.txt
# libstdc++ and libgcc (GCC runtime library exception), winpthread and the
# mingw-w64 runtime.
licence /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright gcc-runtime.txt
licence /usr/share/doc/mingw-w64-common/copyright mingw-w64.txt

rm -f "$zip_file"
(cd "$staging" && zip -q -r -X "$zip_file" vetrano-convert)
echo "windows-zip: $zip_file"
