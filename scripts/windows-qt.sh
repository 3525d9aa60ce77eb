#!/usr/bin/env bash
# Builds Qt 6 (Core, Gui, Widgets) for 64-bit Windows with mingw-w64 from
# Debian's own source package, once per machine, into a cache folder:
#   $VETRANO_QT_WINDOWS_CACHE/<source version>-<hash of the configure options>/
# (default /var/cache/vetrano-qt-windows). A second run with the same key
# finds the finished Qt and returns at once; an interrupted run goes on where
# it stopped. The last line printed is the install prefix, for
# -DCMAKE_PREFIX_PATH=<prefix> of a Windows build of the desktop program.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cache_root="${VETRANO_QT_WINDOWS_CACHE:-/var/cache/vetrano-qt-windows}"
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
toolchain="$root/cmake/mingw-w64-qt.cmake"
host_cmake_dir=/usr/lib/x86_64-linux-gnu/cmake
started=$(date +%s)

step_started=$started
step() {
  local now
  now=$(date +%s)
  echo "windows-qt: $1 took $(( now - step_started )) s" >&2
  step_started=$now
}

if [ "$(id -u)" -eq 0 ]; then
  as_root=(env)
else
  as_root=(sudo env)
fi

bash "$root/scripts/install-deps.sh" --windows
step "installing packages"

# The target Qt must be the version of the host's moc, rcc and uic: their
# output is compiled into Qt and into the program, and moc's output checks
# the Qt version it was made for.
version="$(dpkg-query -W -f='${source:Version}' qt6-base-dev-tools)"
upstream="${version#*:}"
upstream="${upstream%%+*}"
upstream="${upstream%%-*}"

# Debian's patches are applied (dpkg-source's default): the host tools above
# were built from the same patched source, and the patches carry Debian's
# security fixes to code that Windows builds share with Linux.
apply_patches=yes

configure_options=(
  -G Ninja
  -DCMAKE_BUILD_TYPE=Release
  -DQT_HOST_PATH=/usr
  "-DQT_HOST_PATH_CMAKE_DIR=$host_cmake_dir"
  -DQT_BUILD_EXAMPLES=OFF
  -DQT_BUILD_TESTS=OFF
  -DFEATURE_sql=OFF
  -DFEATURE_network=OFF
  -DFEATURE_dbus=OFF
  -DFEATURE_printsupport=OFF
  -DFEATURE_concurrent=OFF
  -DFEATURE_xml=OFF
  -DFEATURE_testlib=OFF
  -DFEATURE_system_zlib=OFF
  # Debian's repackaged source has no Wintab headers.
  -DFEATURE_tabletevent=OFF
)

# The key changes with anything that changes the Qt that comes out: the
# options, the toolchain file and the choice of patches. ccache and the
# install prefix are left out, since they follow from the key; so is the
# checkout's path, so that every checkout on the machine shares one Qt.
hash="$({
  printf '%s\n' "${configure_options[@]}"
  cat "$toolchain"
  echo "patches=$apply_patches"
} | sha256sum | cut -c1-12)"
key="$version-$hash"
key="${key//[:~]/_}"
prefix="$cache_root/$key"
work="$cache_root/$key.work"
done_stamp="$prefix/.vetrano-complete"
# Qt records the toolchain file in its qt.toolchain.cmake, which programs
# built against it chainload: a copy in the prefix outlives the checkout.
prefix_toolchain="$prefix/share/vetrano/mingw-w64-qt.cmake"

if [ -f "$done_stamp" ]; then
  echo "windows-qt: Qt $version for Windows is in the cache" >&2
  echo "$prefix"
  exit 0
fi

"${as_root[@]}" mkdir -p "$cache_root"
if [ ! -w "$cache_root" ]; then
  "${as_root[@]}" chown "$(id -u):$(id -g)" "$cache_root"
fi

# Two runs at once would build into the same folders.
exec 9>"$cache_root/$key.lock"
if ! flock -n 9; then
  echo "windows-qt: another run is building $key; waiting for it" >&2
  flock 9
fi
if [ -f "$done_stamp" ]; then
  echo "$prefix"
  exit 0
fi
mkdir -p "$work" "$(dirname "$prefix_toolchain")"
cp "$toolchain" "$prefix_toolchain"

# apt-get source needs a deb-src entry for bookworm main. The machine's own
# mirror of Debian's archive is used, and nothing already there is changed.
has_source() {
  apt-cache showsrc qt6-base 2>/dev/null | grep -qx "Version: $version"
}
if ! has_source; then
  if ! grep -ls 'deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
    /etc/apt/sources.list.d/*.sources 2>/dev/null | xargs -r grep -lqw bookworm; then
    mirror="$(apt-get indextargets --format '$(REPO_URI)' \
      'Created-By: Packages' 'Release: bookworm' 'Component: main' | head -n 1)"
    mirror="${mirror:-http://deb.debian.org/debian/}"
    entry="Types: deb-src
URIs: $mirror
Suites: bookworm
Components: main"
    if [ -f /usr/share/keyrings/debian-archive-keyring.gpg ]; then
      entry+="
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"
    fi
    echo "windows-qt: adding deb-src for bookworm main from $mirror" >&2
    printf '%s\n' "$entry" | "${as_root[@]}" tee /etc/apt/sources.list.d/vetrano-deb-src.sources >/dev/null
  fi
  "${as_root[@]}" apt-get update -q >&2
  if ! has_source; then
    echo "windows-qt: no source package qt6-base $version in apt's deb-src entries" >&2
    exit 1
  fi
fi

src=""
if [ -f "$work/fetched" ]; then
  src="$(cat "$work/fetched")"
else
  rm -rf "$work/fetch"
  mkdir -p "$work/fetch"
  patch_flag=()
  if [ "$apply_patches" = no ]; then
    patch_flag=(-o "DPkg::Source::Options=--skip-patches")
  fi
  (cd "$work/fetch" && "${as_root[@]}" apt-get source -q "${patch_flag[@]}" "qt6-base=$version")
  src="$(find "$work/fetch" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)"
  if [ ! -f "$src/CMakeLists.txt" ]; then
    echo "windows-qt: apt-get source gave no Qt source tree in $work/fetch" >&2
    exit 1
  fi
  echo "$src" >"$work/fetched"
  step "fetching the source of qt6-base $version"
fi

launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$work" CCACHE_NOHASHDIR=1
  # Qt compiles with precompiled headers; without these ccache caches none
  # of those compilations.
  export CCACHE_SLOPPINESS=pch_defines,time_macros
fi

build="$work/build"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$src" -B "$build" "${configure_options[@]}" \
    "-DCMAKE_TOOLCHAIN_FILE=$prefix_toolchain" "-DCMAKE_INSTALL_PREFIX=$prefix" "${launcher[@]}"
  step "configuring"
fi

cmake --build "$build" -j"$jobs"
step "building"

cmake --install "$build"
step "installing into $prefix"

for f in bin/Qt6Core.dll bin/Qt6Gui.dll bin/Qt6Widgets.dll \
  plugins/platforms/qwindows.dll plugins/styles/qwindowsvistastyle.dll \
  lib/cmake/Qt6/Qt6Config.cmake lib/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake; do
  if [ ! -f "$prefix/$f" ]; then
    echo "windows-qt: $prefix/$f is missing after the install" >&2
    exit 1
  fi
done

printf 'version=%s\npatches=%s\n' "$version" "$apply_patches" >"$prefix/.vetrano-options"
printf '%s\n' "${configure_options[@]}" >>"$prefix/.vetrano-options"
touch "$done_stamp"

# The build folder is several times the size of the installed Qt; ccache
# keeps what a rebuild with other options can reuse.
if [ "${VETRANO_QT_KEEP_BUILD:-0}" != 1 ]; then
  rm -rf "$work"
fi


echo "windows-qt: Qt $version for Windows built in $(( $(date +%s) - started )) s" >&2
echo "$prefix"
