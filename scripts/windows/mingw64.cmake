# Cross compilation for 64-bit Windows with Debian's MinGW-w64 (posix threads).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZARVIK_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZARVIK_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZARVIK_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${ZARVIK_MINGW}-windres)
set(CMAKE_AR ${ZARVIK_MINGW}-gcc-ar-posix)
set(CMAKE_RANLIB ${ZARVIK_MINGW}-gcc-ranlib-posix)
# The cache's prefixes (Qt and the libraries) come through CMAKE_PREFIX_PATH; they and the
# MinGW sysroot are searched for libraries and headers, the host for programs.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${ZARVIK_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
