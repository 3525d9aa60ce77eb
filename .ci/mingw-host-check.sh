#!/usr/bin/env bash
# Builds the Windows-only side of the host program with the mingw-w64 cross
# compiler, so that it cannot rot unseen on a Linux-only CI: the entry point
# with its console and COM steps, the command-line helpers and the resources
# (icon, manifest, version block). The Qt part has no mingw build here, so
# the entry point is compiled only; the helpers are linked with the resources
# into a check program, which is also run when Wine is installed.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# The POSIX thread model: std::mutex and std::thread, as MSVC has them.
compiler="${MINGW_CXX:-x86_64-w64-mingw32-g++-posix}"
windres="${MINGW_WINDRES:-x86_64-w64-mingw32-windres}"
for tool in "$compiler" "$windres"; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "mingw-host-check: $tool not found (Debian package g++-mingw-w64-x86-64)" >&2
    exit 1
  fi
done

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
windows="$root/host/windows"
flags=(-std=c++20 -Wall -Wextra -Werror -municode -DUNICODE -D_UNICODE -I"$windows" -I"$root/host")

for source in WinMain Console CommandLine; do
  "$compiler" "${flags[@]}" -c "$windows/$source.cpp" -o "$out/$source.o"
done
"$compiler" "${flags[@]}" -c "$root/tests/host/windows/command_line_check.cpp" -o "$out/check.o"

"$windres" -I"$windows" -I"$root/packaging" -O coff "$windows/vetrano_gfi_tool.rc" -o "$out/resources.o"

check="$out/command_line_check.exe"
"$compiler" -static -o "$check" "$out/check.o" "$out/Console.o" "$out/CommandLine.o" \
  "$out/resources.o" -lshell32

# The resources made it into the executable: the version block's texts are
# UTF-16, the manifest is plain XML.
strings -a -e l "$check" > "$out/utf16.txt"
strings -a "$check" > "$out/ascii.txt"
for text in "1.0.0+1" "vetrano_gfi_tool.exe"; do
  if ! grep -qxF "$text" "$out/utf16.txt"; then
    echo "mingw-host-check: \"$text\" is missing from the version block" >&2
    exit 1
  fi
done
if ! grep -q ">PerMonitorV2<" "$out/ascii.txt"; then
  echo "mingw-host-check: the manifest is missing" >&2
  exit 1
fi

if command -v wine >/dev/null 2>&1; then
  WINEDEBUG=-all wine "$check" prvi "drugi s razmakom" "Čćžšđ"
else
  echo "mingw-host-check: Wine not installed; the check program was built, not run"
fi
echo "mingw-host-check: entry point, helpers and resources built"
