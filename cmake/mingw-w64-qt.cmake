# Cross-building Qt itself for 64-bit Windows with Debian's mingw-w64, for
# scripts/windows-qt.sh. Unlike cmake/mingw-w64.cmake it links nothing
# statically: Qt is a set of DLLs, and each of them carrying its own copy of
# the C++ runtime would break exceptions and allocations across DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# POSIX threads, as the converter is built with: one C++ runtime for Qt and
# for the project's code that links against it.
set(_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
