#!/bin/sh
# Builds the page renderer and writes PNG pictures of the front end's pages.
# Usage: tools/render_pages.sh [OUTPUT_FOLDER]   (BUILD_DIR picks the build folder)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-frontend}
out=${1:-$build/pages}
cmake -S "$root" -B "$build" -DVETRANO_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target render_pages -j2
mkdir -p "$out"
QT_QPA_PLATFORM=offscreen "$build/frontend/render_pages" "$out"
