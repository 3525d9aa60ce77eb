#!/usr/bin/env bash
# Installs the desktop program into a folder of the build tree and starts it
# when there is a display to show it on. Without one, runs the example
# conversion instead and says how to start the program later.
set -euo pipefail

build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
prefix="$root/$build/instalacija"
program="$prefix/bin/vetrano_gfi_tool"

rm -rf "$prefix"
cmake --install "$root/$build" --prefix "$prefix" --component gfi_tool > /dev/null

has_display() {
  if [ -n "${WAYLAND_DISPLAY:-}" ]; then
    return 0
  fi
  [ -n "${DISPLAY:-}" ] || return 1
  # A DISPLAY left over from a closed session is no display.
  if command -v xdpyinfo > /dev/null; then
    xdpyinfo > /dev/null 2>&1
  fi
}

if has_display; then
  echo "Pokrećem $program"
  exec "$program"
fi

bash "$root/scripts/run-example.sh" "$build"
echo
echo "Nema zaslona za grafički program. Kad ga imate, pokrenite:"
echo "  $program"
