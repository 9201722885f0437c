# Cross build for 64-bit Windows with Debian's mingw-w64 (the POSIX-threads variant, which
# std::thread needs). Programs are linked statically, so zentab.exe runs without any DLL of
# the compiler beside it; Wine runs what the build must execute (tests, discovery).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZENTAB_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZENTAB_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZENTAB_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ZENTAB_MINGW_PREFIX}-windres)

# Only the target's own libraries and headers: the host's /usr/include must never reach the
# compiler. The header-only dependencies are staged by cmake/WindowsDependencies.cmake.
set(CMAKE_FIND_ROOT_PATH /usr/${ZENTAB_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(ZENTAB_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(ZENTAB_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${ZENTAB_WINE})
endif()
