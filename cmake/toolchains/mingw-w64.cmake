# Cross-build for Windows with Debian's MinGW-w64, the POSIX-threads variant, whose runtime
# carries std::thread. Included by the toolchain file of each processor, which sets
# CHRONEX_MINGW_TARGET (the compilers' prefix) and CMAKE_SYSTEM_PROCESSOR.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${CHRONEX_MINGW_TARGET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CHRONEX_MINGW_TARGET}-g++-posix)
set(CMAKE_RC_COMPILER ${CHRONEX_MINGW_TARGET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${CHRONEX_MINGW_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
