# Cross-building the converter for 64-bit Windows with Debian's mingw-w64.
# The POSIX thread model gives std::thread and std::mutex, as MSVC has them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The same compilers, and the same variables to choose others, as
# .ci/mingw-check.sh and .ci/mingw-host-check.sh.
set(_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_triple}-windres)
if(DEFINED ENV{MINGW_CXX})
  set(CMAKE_CXX_COMPILER $ENV{MINGW_CXX})
endif()
if(DEFINED ENV{MINGW_WINDRES})
  set(CMAKE_RC_COMPILER $ENV{MINGW_WINDRES})
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One file to hand out: the C and C++ runtimes and winpthread are linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
