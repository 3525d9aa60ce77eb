#!/usr/bin/env bash
# Compiles the Windows side of the office layer (Excel automation over COM,
# the command-line conversion in a job object, the working-directory lock and
# the bridge) with the mingw-w64 cross compiler, so that it cannot rot unseen
# on a Linux-only CI. Object files only; nothing is linked or run.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
compiler="${MINGW_CXX:-x86_64-w64-mingw32-g++}"
if ! command -v "$compiler" >/dev/null 2>&1; then
  echo "mingw-check: $compiler not found (Debian package g++-mingw-w64-x86-64)" >&2
  exit 1
fi

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

sources=(
  ExcelApplication.cpp
  LibreOfficeRunner.cpp
  LibreOfficeLaunch.cpp
  LibreOfficeProfile.cpp
  InterruptCleanup.cpp
  UserMessage.cpp
  WorkingDirectoryLock.cpp
  FileSystem.cpp
  FormatBridge.cpp
  BridgeProfile.cpp
  OfficeApplication.cpp
  RunOffice.cpp
)
for source in "${sources[@]}"; do
  "$compiler" -std=c++20 -Wall -Wextra -Werror -DUNICODE -D_UNICODE \
    "-DVETRANO_SOFFICE_EXE=\"C:/Program Files/LibreOffice/program/soffice.exe\"" \
    -I"$root/converter" -c "$root/converter/office/$source" -o "$out/${source%.cpp}.o"
done
echo "mingw-check: ${#sources[@]} Windows sources compiled"
