# Sourced by the scripts that pack the Windows downloads: the texts for
# Windows users and the licences of what the converter links in.

# Notepad reads a byte-order mark and CR LF line ends best.
windows_text() { { printf '\xEF\xBB\xBF'; sed 's/$/\r/' "$1"; } > "$2"; }
windows_licence() { sed 's/$/\r/' "$1" > "$2"; }

# libzip, pugixml and zlib; libstdc++ and libgcc (GCC runtime library
# exception), winpthread and the mingw-w64 runtime.
converter_licences() {
  local root="$1" into="$2"
  windows_licence "$root/third_party/pugixml/LICENSE.md" "$into/pugixml.txt"
  windows_licence "$root/third_party/libzip/LICENSE" "$into/libzip.txt"
  windows_licence /usr/share/doc/libz-mingw-w64/copyright "$into/zlib.txt"
  windows_licence /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright "$into/gcc-runtime.txt"
  windows_licence /usr/share/doc/mingw-w64-common/copyright "$into/mingw-w64.txt"
}
