#!/usr/bin/env bash
# Installs what is missing, checks the runtime's include lines against its layers
# (scripts/check-layers.py), builds, and runs every test headless: once in a plain build (build/),
# once under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/), then each fuzz target
# briefly (build-fuzz/), then the Windows build under Wine (build-windows/; KVN_WINDOWS=0 leaves it
# out), then the web build under node (build-web/; KVN_WEB=0 leaves it out). Exits non-zero on any
# failure.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

scripts/deps.sh --tests
source scripts/build-common.sh

jobs=${KVN_JOBS:-2}
export KVN_HEADLESS=1
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

step() { printf '\n== %s\n' "$*"; }

step "runtime layers"
scripts/check-layers.py

step "plain build"
configure_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVN_WERROR=ON
cmake --build build -j "$jobs"
step "tests (plain)"
ctest --test-dir build --output-on-failure -j "$jobs"

step "sanitizer build"
configure_build build-asan -DCMAKE_BUILD_TYPE=Debug -DKVN_SANITIZE=ON -DKVN_WERROR=ON
cmake --build build-asan -j "$jobs"
step "tests (AddressSanitizer, UndefinedBehaviorSanitizer)"
ctest --test-dir build-asan --output-on-failure -j "$jobs"

if compgen -G "fuzz/*.cpp" >/dev/null; then
  step "fuzz targets"
  configure_build build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVN_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  cmake --build build-fuzz -j "$jobs" --target fuzzers
  scripts/fuzz.sh "${KVN_FUZZ_SECONDS:-5}"
fi

# The Windows build under Wine (scripts/windows-check.sh: the libraries from Debian's sources, cached in
# build-windows/deps; the cross build; every test under Wine; the zip and the game beside this build).
if [[ ${KVN_WINDOWS:-1} != 0 ]]; then
  step "windows build under Wine"
  scripts/windows-check.sh
fi

# The web build under node (scripts/web-check.sh: the libraries from Debian's sources with Emscripten,
# cached in build-web/deps; the runtime's layers below the renderer and their tests under node).
if [[ ${KVN_WEB:-1} != 0 ]]; then
  step "web build"
  scripts/web-check.sh
fi

step "all tests passed"
