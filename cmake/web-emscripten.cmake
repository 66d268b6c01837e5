# Builds for the browser with Debian's Emscripten (clang and lld of the system, its prebuilt system
# libraries): WebAssembly programs emitted as .js beside their .wasm. The programs that a build runs
# (CTest, test discovery) run under node. The libraries come from scripts/web-deps.sh, in KVN_WEB_DEPS
# (by default deps/prefix in the build folder); Emscripten's own ports are never used.
if(NOT KVN_EMSCRIPTEN_ROOT)
  set(KVN_EMSCRIPTEN_ROOT /usr/share/emscripten)
endif()
# node 20 has a fetch of its own, which this Emscripten's loader takes for the browser's: it then fails
# to load the .wasm from a file path and ends with status 7 (a configure check's type size of 7).
# The programs a build runs read their .wasm through node's files instead.
find_program(KVN_WEB_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KVN_WEB_NODE} --no-experimental-fetch)
include(${KVN_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)
# Each configure check reads this file again; with the versions handed down it asks the compiler for
# them once, not twice a check (a libraries' configure runs hundreds of checks).
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES EMSCRIPTEN_VERSION CMAKE_C_COMPILER_VERSION)

if(NOT KVN_WEB_DEPS)
  set(KVN_WEB_DEPS ${CMAKE_BINARY_DIR}/deps/prefix)
endif()
set(KVN_WEB_DEPS ${KVN_WEB_DEPS} CACHE PATH "Prefix of the web libraries (scripts/web-deps.sh)")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KVN_WEB_DEPS KVN_EMSCRIPTEN_ROOT)

list(PREPEND CMAKE_FIND_ROOT_PATH ${KVN_WEB_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config sees only the web libraries' files.
set(ENV{PKG_CONFIG_LIBDIR} ${KVN_WEB_DEPS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# The linker's JavaScript passes need node's parser module from Debian's node folder, which the
# installed node does not search by itself.
set(KVN_WEB_NODE_PATH /usr/share/nodejs)
set(ENV{NODE_PATH} ${KVN_WEB_NODE_PATH})
set(CMAKE_C_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${KVN_WEB_NODE_PATH})
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${KVN_WEB_NODE_PATH})

# Emscripten's SDL 1.2 headers stand first on its include path unless the ports are switched off; the
# web SDL2's own headers are named by the build. C++ exceptions are caught as on the desktop (failed
# allocations, the decoders' errors): without -fexceptions a throw would end the program.
set(CMAKE_C_FLAGS_INIT "-sUSE_SDL=0")
set(CMAKE_CXX_FLAGS_INIT "-sUSE_SDL=0 -fexceptions")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-sUSE_SDL=0 -fexceptions")
