#!/usr/bin/env bash
# Runs a Windows console program under Wine in the build's own Wine prefix,
# without a display and without Wine's debug chatter: the emulator CTest
# runs the Windows test programs with.
set -euo pipefail
export WINEPREFIX="${VETRANO_WINEPREFIX:?VETRANO_WINEPREFIX names the Wine prefix to use}"
export WINEDEBUG=-all
# Wine reads the Unix command line in the locale's encoding: UTF-8, so that
# Croatian letters in paths arrive intact.
export LC_ALL=C.UTF-8
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
unset DISPLAY WAYLAND_DISPLAY
exec wine "$@"
