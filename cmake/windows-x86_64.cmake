# Cross-builds for 64-bit Windows with Debian's MinGW-w64 (the POSIX thread model, so std::thread and
# std::mutex work), and runs what it built under Wine: CTest, test discovery and the build's own tools.
# The libraries come from scripts/windows-deps.sh, in KVN_WINDOWS_DEPS (by default deps/prefix in the
# build folder); zlib from libz-mingw-w64-dev.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KVN_MINGW x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${KVN_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KVN_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${KVN_MINGW}-windres)
set(CMAKE_AR ${KVN_MINGW}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${KVN_MINGW}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT KVN_WINDOWS_DEPS)
  set(KVN_WINDOWS_DEPS ${CMAKE_BINARY_DIR}/deps/prefix)
endif()
set(KVN_WINDOWS_DEPS ${KVN_WINDOWS_DEPS} CACHE PATH "Prefix of the Windows libraries (scripts/windows-deps.sh)")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KVN_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH ${KVN_WINDOWS_DEPS} /usr/${KVN_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config sees only the Windows libraries' files.
set(ENV{PKG_CONFIG_LIBDIR} ${KVN_WINDOWS_DEPS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Programs built here run under Wine (scripts/wine-run.sh: a Wine prefix in the build folder, no Wine
# chatter, the exit status of the program).
get_filename_component(KVN_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KVN_SOURCE_ROOT}/scripts/wine-run.sh ${CMAKE_BINARY_DIR}/wine)
