# Cross-building the converter for 64-bit Windows with Debian's mingw-w64:
# the compilers and search paths Qt is built with (POSIX threads, so that
# std::thread and std::mutex work as MSVC has them), and the runtimes linked
# in.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-qt.cmake)

# The same variables to choose other compilers as .ci/mingw-check.sh and
# .ci/mingw-host-check.sh.
if(DEFINED ENV{MINGW_CXX})
  set(CMAKE_CXX_COMPILER $ENV{MINGW_CXX})
endif()
if(DEFINED ENV{MINGW_WINDRES})
  set(CMAKE_RC_COMPILER $ENV{MINGW_WINDRES})
endif()

# One file to hand out: the C and C++ runtimes and winpthread are linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
