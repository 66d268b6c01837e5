#!/usr/bin/env bash
# The Windows build under Wine, as ./test.sh runs it: the Windows libraries (scripts/windows-deps.sh,
# kept in build-windows/deps), the cross build with cmake/windows-x86_64.cmake (its media and the
# hiscore server of its end-to-end test come from the native build/, which must be built), then every
# test under Wine on an X display of its own, with one Wine server kept up for the whole step. Wine's
# prefix lives in build-windows/wine. Prints the time each part took.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source scripts/build-common.sh
build=build-windows
jobs=${KVN_JOBS:-2}
clock() { echo "windows: $1 in $((SECONDS - $2)) s"; }

start=$SECONDS
scripts/windows-deps.sh "$build"
clock "libraries" $start

start=$SECONDS
# Libraries built anew since the last configuration: look them up again (the compiler cache keeps the
# build itself quick).
if [[ -f "$build/deps/libraries-changed" && "$build/deps/libraries-changed" -nt "$build/CMakeCache.txt" ]]; then
  rm -f "$build/CMakeCache.txt"
fi
configure_build "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/windows-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVN_WERROR=ON -DKVN_HOST_BUILD="$root/build"
cmake --build "$build" -j "$jobs"
clock "build" $start

export WINEPREFIX=$root/$build/wine WINEDEBUG=-all KVN_HEADLESS=1
xvfb=
cleanup() {
  wineserver -k 2>/dev/null || true
  [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null
  return 0
}
trap cleanup EXIT
# A display number nobody uses.
display=
for n in $(seq 140 199); do
  [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
  display=$n
  break
done
[[ -n "$display" ]] || { echo "windows: no free X display number" >&2; exit 1; }
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$build/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X$display ]] && break; sleep 0.1; done
kill -0 "$xvfb" 2>/dev/null || { cat "$build/xvfb.log" >&2; exit 1; }
export DISPLAY=:$display

start=$SECONDS
# One Wine server for the whole step, and Wine's own services started here, detached from the output
# of the tests (a service that inherited a test's output would keep CTest waiting for its end).
scripts/wine-run.sh "$WINEPREFIX" cmd /c exit </dev/null >/dev/null 2>&1 || true
wineserver -p 2>/dev/null || true
scripts/wine-run.sh "$WINEPREFIX" cmd /c exit </dev/null >/dev/null 2>&1
clock "Wine start" $start

start=$SECONDS
status=0
ctest --test-dir "$build" --output-on-failure -j "$jobs" || status=$?
clock "tests under Wine" $start
exit $status
