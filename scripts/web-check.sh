#!/usr/bin/env bash
# The web build under node, as ./test.sh runs it: the web libraries (scripts/web-deps.sh, kept in
# build-web/deps), the build with cmake/web-emscripten.cmake of the runtime's layers below the renderer
# and their tests, then those tests under node. Prints the time each part took.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source scripts/build-common.sh
build=build-web
jobs=${KVN_JOBS:-2}
clock() { echo "web: $1 in $((SECONDS - $2)) s"; }

start=$SECONDS
scripts/web-deps.sh "$build"
clock "libraries" $start

start=$SECONDS
# Libraries built anew since the last configuration: look them up again (the compiler cache keeps the
# build itself quick).
if [[ -f "$build/deps/libraries-changed" && "$build/deps/libraries-changed" -nt "$build/CMakeCache.txt" ]]; then
  rm -f "$build/CMakeCache.txt"
fi
configure_build "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/web-emscripten.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVN_WERROR=ON
cmake --build "$build" -j "$jobs"
clock "build" $start

start=$SECONDS
status=0
# Left out: the capture of standard error, which redirects the descriptor with dup2; under node this
# Emscripten's descriptors share node's, so the capture reads nothing and the standard streams stay
# redirected after it.
ctest --test-dir "$build" --output-on-failure -j "$jobs" -E '^ErrorStateTest\.TextOutputs$' || status=$?
clock "tests under node" $start
exit $status
