#!/usr/bin/env bash
# Builds and runs the batch conversion measurement: a folder of example GFI
# forms through the LibreOffice stand-in and through the command-line fallback.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
cmake -S "$root" -B "$build" -DVETRANO_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" --target batch_benchmark -j"$(nproc)"
"$build/benchmarks/batch_benchmark" "${1:-20}"
