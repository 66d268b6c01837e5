#!/usr/bin/env bash
# Kelvane as a library for other games: installs the runtime alone (component kelvane-dev) into a
# temporary prefix and moves it elsewhere, checks that every installed header stands on its own
# without the window system's or OpenGL's headers, checks kelvane-new's refusals, then from empty
# folders makes a game with kelvane-new and builds it against the installed package twice, with
# find_package(Kelvane) in a CMakeLists that names no C++ standard and with g++ and pkg-config without
# -std (the package brings C++20), plus each example game present in the tree, and runs them headless
# from a script that presses keys, takes a screenshot and closes the window; edited media reach the
# template's build without a new link.
# Usage: kelvane_package_test.sh BUILD_FOLDER SOURCE_FOLDER
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
# run_example: an example run headless from a script in a folder of its own, as its own test runs it
. "$source_dir/examples/example_run.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/kelvane-package-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
started=$SECONDS
step() { echo "== $* ($((SECONDS - started)) s)"; }

# Compiles through ccache when the project's builds do, with the warnings of the project's build.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$work" CCACHE_NOHASHDIR=true
fi
cxx_flags="-Wall -Wextra -Wpedantic -Werror"

step "cmake --install --component kelvane-dev into a prefix that then moves"
cmake --install "$build" --component kelvane-dev --prefix "$work/staged" >"$work/install.log" ||
  { cat "$work/install.log" >&2; exit 1; }
mv "$work/staged" "$work/prefix"
prefix=$work/prefix
for file in bin/kelvane-new include/kelvane/runtime/kelvane.h lib/cmake/Kelvane/KelvaneConfig.cmake \
  lib/cmake/Kelvane/KelvaneConfigVersion.cmake lib/pkgconfig/kelvane.pc share/kelvane/template/CMakeLists.txt \
  lib/libkvn_app.a lib/libkvn_platform.a; do
  [[ -f "$prefix/$file" ]] || fail "the prefix has no $file"
done
stray=$(cd "$prefix" && find . -type f ! -path './include/kelvane/*' ! -path './lib/*' ! -path './share/kelvane/*' \
  ! -path ./bin/kelvane-new)
[[ -z "$stray" ]] || fail "the library's install holds more than the library: $stray"
version=$(sed -n 's/^project(Zorvik VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
[[ $(PKG_CONFIG_PATH=$prefix/lib/pkgconfig pkg-config --modversion kelvane) == "$version" ]] ||
  fail "kelvane.pc does not give the project's version $version"

step "a plain cmake --install leaves the library out"
cmake --install "$build" --prefix "$work/plain" >"$work/plain.log" || { cat "$work/plain.log" >&2; exit 1; }
[[ -x "$work/plain/bin/zorvik" ]] || fail "the plain install has no bin/zorvik"
[[ ! -e "$work/plain/include" && ! -e "$work/plain/lib" && ! -e "$work/plain/share/kelvane" &&
  ! -e "$work/plain/bin/kelvane-new" ]] || fail "the plain install holds the library: $(ls "$work/plain" "$work/plain/bin")"
rm -rf "$work/plain"

step "each installed header compiles on its own, without SDL's or OpenGL's headers"
while IFS= read -r header; do
  name=${header#"$prefix/include/kelvane/"}
  printf '#include "%s"\n' "$name" >"$work/one.cpp"
  if ! g++ -std=c++20 $cxx_flags -fsyntax-only -I"$prefix/include/kelvane" "$work/one.cpp" 2>"$work/one.log"; then
    cat "$work/one.log" >&2
    fail "$name does not compile on its own from the prefix"
  fi
done < <(find "$prefix/include/kelvane" -name '*.h' | sort)
g++ -std=c++20 -M -I"$prefix/include/kelvane" -x c++ "$prefix/include/kelvane/runtime/kelvane.h" >"$work/deps.txt"
leaks=$(tr ' \\' '\n\n' <"$work/deps.txt" | grep -E '/(SDL2?|GL|EGL|KHR|X11)/|/(png|jpeglib|mpg123|lzo1x|windows)\.h$' || true)
[[ -z "$leaks" ]] || fail "runtime/kelvane.h reaches system headers a game should not see: $leaks"

step "kelvane-new refuses what is not a plain new name"
mkdir "$work/games" && cd "$work/games"
mkdir taken
while IFS='|' read -r name status why; do
  if "$prefix/bin/kelvane-new" "$name" >"$work/new.log" 2>&1; then
    fail "kelvane-new accepted '$name' ($why)"
  else
    code=$?
    [[ $code -eq $status ]] || fail "kelvane-new '$name' ($why) ended with status $code, not $status"
    [[ -s "$work/new.log" ]] || fail "kelvane-new '$name' ($why) said nothing"
  fi
done <<EOF
|2|empty
1game|2|starts with a digit
-game|2|starts with a dash, an option
my game|2|a blank
../game|2|a path
a/b|2|a slash
game\$x|2|a shell character
$(printf 'g%.0s' {1..65})|2|longer than 64
taken|1|the folder exists
EOF
[[ -z "$(ls -A taken)" ]] || fail "kelvane-new wrote into the folder that existed"
[[ $(ls -A) == taken ]] || fail "a refused kelvane-new left something behind: $(ls -A)"
"$prefix/bin/kelvane-new" a b >/dev/null 2>&1 && fail "kelvane-new accepted two names"
[[ $("$prefix/bin/kelvane-new" --help) == usage:* ]] || fail "kelvane-new --help prints no usage"

# Runs a built game headless: Right held from frame 5, Space tapped at 20, the picture of frame 40
# saved, the window closed at 41. It must end in order ("exit", status 0, nothing on standard error)
# with the screenshot saved. $1 the program, $2 the screenshot.
run_game() {
  local game=$1 shot=$2
  printf '5 key 205 down\n20 key 57 down\n21 key 57 up\n40 shot %s\n41 close\n' "$shot" >"$work/script.txt"
  if ! KVN_HEADLESS=1 KVN_SCRIPT="$work/script.txt" timeout 60 "$game" >"$work/run.out" 2>"$work/run.err"; then
    cat "$work/run.out" "$work/run.err" >&2
    fail "$game did not end in order"
  fi
  [[ $(cat "$work/run.out") == exit ]] || fail "$game printed '$(cat "$work/run.out")', not exit"
  [[ ! -s "$work/run.err" ]] || fail "$game wrote on standard error: $(cat "$work/run.err")"
  [[ -s "$shot" ]] || fail "$game saved no screenshot"
}

# The template's picture: the dark blue background where the ball started, the ball 140 pixels to the
# right (35 frames of Right at 4 pixels), so the key moved it.
check_template_picture() {
  python3 - "$1" <<'PY' || fail "$1 does not show the template's ball moved by the Right key"
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n"
pos, idat = 8, b""
while pos < len(data):
    length, kind = struct.unpack(">I4s", data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + length]
    if kind == b"IHDR":
        width, height, depth, colour = struct.unpack(">IIBB", body[:10])
    elif kind == b"IDAT":
        idat += body
    pos += 12 + length
assert (width, height, depth) == (640, 480, 8) and colour in (2, 6), (width, height, depth, colour)
channels = 3 if colour == 2 else 4
raw, stride, rows, prior = zlib.decompress(idat), width * channels, [], bytearray(width * channels)
for y in range(height):
    kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - channels] if i >= channels else 0
        b, c = prior[i], prior[i - channels] if i >= channels else 0
        p = a + b - c
        pred = [0, a, b, (a + b) // 2, a if abs(p - a) <= min(abs(p - b), abs(p - c)) else b if abs(p - b) <= abs(p - c) else c][kind]
        line[i] = (line[i] + pred) & 255
    rows.append(line)
    prior = line
pixel = lambda x, y: tuple(rows[y][x * channels:x * channels + 3])
assert pixel(320, 240) == (0x20, 0x30, 0x40), pixel(320, 240)
red, green, blue = pixel(320 + 140, 240)
assert red > 180 and blue < 120, (red, green, blue)
PY
}

step "kelvane-new, then find_package(Kelvane) from an empty folder"
"$prefix/bin/kelvane-new" ballgame >"$work/new.log" || { cat "$work/new.log" >&2; exit 1; }
cmake -S ballgame -B ballgame/build -G Ninja -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="$cxx_flags" "${launcher[@]}" >"$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; exit 1; }
cmake --build ballgame/build >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; exit 1; }
run_game ballgame/build/ballgame "$work/cmake.png"
check_template_picture "$work/cmake.png"
# Media edited or added after the first build reach the program's folder with the next build, though
# the program is not linked again.
cmp -s ballgame/media/ball.png ballgame/build/media/ball.png || fail "the first build did not copy media/ball.png"
printf 'edited' >>ballgame/media/ball.png
mkdir ballgame/media/levels && printf 'level 1\n' >ballgame/media/levels/one.txt
cmake --build ballgame/build >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; exit 1; }
cmp -s ballgame/media/ball.png ballgame/build/media/ball.png || fail "an edited media/ball.png did not reach the build"
cmp -s ballgame/media/levels/one.txt ballgame/build/media/levels/one.txt || fail "a new media/levels/one.txt did not reach the build"

step "kelvane-new, then pkg-config from an empty folder"
"$prefix/bin/kelvane-new" pcgame >"$work/new.log" || { cat "$work/new.log" >&2; exit 1; }
(
  cd pcgame
  export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
  # shellcheck disable=SC2046
  # No -std: kelvane.pc brings the standard the headers need.
  g++ $cxx_flags -o pcgame main.cpp $(pkg-config --cflags kelvane) $(pkg-config --libs --static kelvane)
) >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; exit 1; }
run_game pcgame/pcgame "$work/pkg-config.png"
check_template_picture "$work/pkg-config.png"
cmp -s "$work/cmake.png" "$work/pkg-config.png" || fail "the two builds of the template drew different pictures"
# Escape ends it in order before the frame that would have been saved.
printf '10 key 1 down\n11 key 1 up\n100 shot %s/late.png\n101 close\n' "$work" >"$work/escape.txt"
out=$(KVN_HEADLESS=1 KVN_SCRIPT="$work/escape.txt" timeout 60 pcgame/pcgame 2>&1) || fail "Escape did not end the template in order"
[[ $out == exit && ! -e "$work/late.png" ]] || fail "Escape did not end the template at once: $out"

# The example games as a user builds them: the example's folder copied into an empty one and built on
# its own with its CMakeLists (which then finds the installed package), and its sources once more with
# pkg-config; each program runs from the example's scripts (a first run's, then the one that takes the
# screenshot) as its own test runs it, and its screenshot must equal the one kept with the example.
# lan-tag, which plays as two processes at once, is built both ways here and played by its own test.
for example in pathfinder sketchpad lan-tag; do
  from=$source_dir/examples/$example
  if [[ ! -f "$from/main.cpp" ]]; then
    echo "(no examples/$example in this tree: not built)"
    continue
  fi
  step "examples/$example with find_package(Kelvane) and with pkg-config from empty folders"
  cp -R "$from" "$example"
  mkdir "$example-pc"
  find "$from" -maxdepth 1 -type f -name '*.cpp' -exec cp {} "$example-pc/" \;
  cmake -S "$example" -B "$example/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="$cxx_flags" "${launcher[@]}" >"$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; exit 1; }
  cmake --build "$example/build" >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; exit 1; }
  (
    cd "$example-pc"
    export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
    # shellcheck disable=SC2046
    g++ $cxx_flags -o "$example" ./*.cpp $(pkg-config --cflags kelvane) $(pkg-config --libs --static kelvane)
  ) >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; exit 1; }
  [[ -f "$from/script.txt" ]] || continue
  shot=$(awk '$2 == "shot" { print $3 }' "$from/script.txt")
  for program in "$example/build/$example" "$example-pc/$example"; do
    rm -rf "$work/run"
    for script in "$from/first_run.txt" "$from/script.txt"; do
      [[ ! -f "$script" ]] || run_example "$program" "$work/games/$program" "$script" "$work/run" ||
        fail "$program did not end in order from $(basename "$script")"
    done
    if [[ -f "$from/expected.png" ]]; then
      cmp -s "$work/run/$shot" "$from/expected.png" || fail "$program's screenshot differs from examples/$example/expected.png"
    else
      [[ -s "$work/run/$shot" ]] || fail "$program saved no screenshot $shot"
    fi
  done
done

step "done"
if ((failures > 0)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all Kelvane package checks passed"
