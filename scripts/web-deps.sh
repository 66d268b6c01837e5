#!/usr/bin/env bash
# Builds the libraries the web build links, from Debian's own source packages, with Debian's Emscripten
# into a prefix under the web build folder: SDL2, zlib, libpng, libjpeg-turbo (its portable C code),
# LZO and mpg123 as static WebAssembly libraries, and GoogleTest from Debian's googletest sources for
# the test programs. Emscripten's own ports are not used. The sources come through apt with a source
# list and state folder of this script's own, so the machine's apt configuration stays as it is. Each
# package leaves a stamp with its version: a second run with the same versions does nothing.
#
#   scripts/web-deps.sh [BUILD_DIR]      (default build-web; the prefix is BUILD_DIR/deps/prefix)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build-web}")
work=$build/deps
prefix=$work/prefix
jobs=${KVN_JOBS:-2}
# The linker's JavaScript passes need node's parser module from Debian's node folder.
export NODE_PATH=/usr/share/nodejs

# The versions built. A security update whose files are not on the mirror yet stays pinned to the last
# one that is there: the .orig tarball is what matters, Debian's patches are not applied.
declare -A versions=(
  [zlib]=1:1.2.13.dfsg-1
  [libsdl2]=2.26.5+dfsg-1
  [libpng1.6]=1.6.39-2+deb12u5
  [libjpeg-turbo]=1:2.1.5-2
  [lzo2]=2.10-2
  [mpg123]=1.31.2-1+deb12u1
)
order=(zlib libsdl2 libpng1.6 libjpeg-turbo lzo2 mpg123 googletest)
# Bumped when a recipe below changes, so that the change rebuilds what it touches.
recipe=1

# The mirror of the machine's own Debian sources (deb822 or one-line form), else Debian's.
mirror_of() {
  local suite=$1 uri
  uri=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list 2>/dev/null |
    awk -v s="$suite" '
      /^URIs:/ { uri = $2 } /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == s) { print uri; exit } }
      /^deb / { if ($3 == s) { print $2; exit } }' | head -1)
  echo "${uri:-$2}"
}

aptdir=$work/apt
apt_opts=(-o "Dir::Etc::SourceList=$aptdir/sources.list" -o "Dir::Etc::SourceParts=$aptdir/sources.list.d"
  -o "Dir::State::Lists=$aptdir/lists" -o "Dir::Cache=$aptdir/cache" -o "APT::Sandbox::User=root" -q)
apt_ready=0
apt_setup() {
  [[ $apt_ready -eq 1 ]] && return 0
  mkdir -p "$aptdir/sources.list.d" "$aptdir/lists/partial" "$aptdir/cache/archives/partial"
  local main security key=/usr/share/keyrings/debian-archive-keyring.gpg
  main=$(mirror_of bookworm http://deb.debian.org/debian)
  security=$(mirror_of bookworm-security http://deb.debian.org/debian-security)
  cat >"$aptdir/sources.list" <<EOF
deb-src [signed-by=$key] $main bookworm main
deb-src [signed-by=$key] $main bookworm-updates main
deb-src [signed-by=$key] $security bookworm-security main
EOF
  apt-get "${apt_opts[@]}" update >"$aptdir/update.log" 2>&1 || { cat "$aptdir/update.log" >&2; return 1; }
  apt_ready=1
}

# Downloads a source package and unpacks its .orig tarball into $work/src/NAME; prints the folder.
fetch() {
  local name=$1 version=$2 dir=$work/src/$1
  rm -rf "$dir"
  mkdir -p "$dir/dl"
  apt_setup
  # A missing signature (.asc) beside the tarball makes apt report failure; the tarball decides.
  (cd "$dir/dl" && apt-get "${apt_opts[@]}" source --download-only "$name=$version" >"$dir/fetch.log" 2>&1) || true
  local upstream=${version#*:}
  upstream=${upstream%-*}
  local tarball
  tarball=$(compgen -G "$dir/dl/${name}_${upstream}.orig.tar.*" | grep -v '\.asc$' | head -1 || true)
  [[ -n "$tarball" ]] || { cat "$dir/fetch.log" >&2; echo "web-deps: no source tarball for $name $version" >&2; return 1; }
  mkdir -p "$dir/tree"
  tar -xf "$tarball" -C "$dir/tree" --strip-components=1
  echo "$dir/tree"
}

toolchain=$root/cmake/web-emscripten.cmake
cmake_build() { # SOURCE_DIR BUILD_DIR CMAKE_ARGS...
  local src=$1 dir=$2
  shift 2
  cmake -S "$src" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKVN_WEB_DEPS="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >"$dir.log" 2>&1 &&
    cmake --build "$dir" -j "$jobs" >>"$dir.log" 2>&1 &&
    cmake --install "$dir" >>"$dir.log" 2>&1 || { tail -40 "$dir.log" >&2; return 1; }
}
build_one() {
  local name=$1 version=$2 src out=$work/build/$1
  rm -rf "$out" "$out.log"
  mkdir -p "$work/build"
  if [[ $name == googletest ]]; then
    src=/usr/src/googletest
  else
    src=$(fetch "$name" "$version")
  fi
  case $name in
    zlib)
      # zlib's own configure builds in its source folder, the static library alone.
      (cd "$src" && emconfigure ./configure --static --prefix="$prefix" && emmake make -j "$jobs" libz.a &&
        make install) >"$out.log" 2>&1 || { tail -40 "$out.log" >&2; return 1; } ;;
    libsdl2)
      # The configure checks take minutes under Emscripten: the stamp keeps the result.
      cmake_build "$src" "$out" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_UNINSTALL=ON ;;
    libpng1.6)
      cmake_build "$src" "$out" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DZLIB_ROOT="$prefix" ;;
    libjpeg-turbo)
      cmake_build "$src" "$out" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF ;;
    lzo2)
      # Its portable C needs no configuration (as its own generic build shows): compiled directly, it
      # spares the minutes its configure checks take under Emscripten.
      mkdir -p "$out" "$prefix/include/lzo" "$prefix/lib/pkgconfig"
      (cd "$out" && for file in "$src"/src/*.c; do
        emcc -O2 -DLZO_LIBC_ISOC90=1 -I"$src/include" -I"$src" -I"$src/src" -c "$file" -o "$(basename "$file" .c).o" || exit 1
      done && rm -f "$prefix/lib/liblzo2.a" && emar rcs "$prefix/lib/liblzo2.a" ./*.o) >"$out.log" 2>&1 || { tail -40 "$out.log" >&2; return 1; }
      cp "$src"/include/lzo/*.h "$prefix/include/lzo/"
      cat >"$prefix/lib/pkgconfig/lzo2.pc" <<EOF
prefix=$prefix
includedir=\${prefix}/include
libdir=\${prefix}/lib

Name: lzo2
Description: LZO real-time data compression library
Version: ${version%-*}
Cflags: -I\${includedir}/lzo
Libs: -L\${libdir} -llzo2
EOF
      ;;
    mpg123)
      # The library alone, through the CMake build its sources carry (autoconf does not know the
      # WebAssembly system); it finds no known processor and takes its portable decoder. Its build
      # counts on CMake's big-endian test bringing the type-size check, which Emscripten's does not.
      cmake_build "$src/ports/cmake" "$out" -DBUILD_PROGRAMS=OFF -DBUILD_LIBOUT123=OFF \
        -DCMAKE_PROJECT_INCLUDE="$(em-config EMSCRIPTEN_ROOT)/cmake/Modules/CheckTypeSize.cmake" ;;
    googletest)
      cmake_build "$src" "$out" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON ;;
  esac
}

command -v emcc >/dev/null || { echo "web-deps: no emcc (scripts/deps.sh --tests installs emscripten)" >&2; exit 1; }
emscripten=$(dpkg-query -W -f='${Version}' emscripten)
mkdir -p "$work/stamps"
for name in "${order[@]}"; do
  if [[ $name == googletest ]]; then
    version=$(dpkg-query -W -f='${Version}' googletest)
  else
    version=${versions[$name]}
  fi
  # The prefix is in the stamp: the libraries' pkg-config files name it, so a moved folder builds anew.
  want="$name $version recipe $recipe emscripten $emscripten prefix $prefix"
  stamp=$work/stamps/$name
  [[ -f "$stamp" && "$(cat "$stamp")" == "$want" ]] && continue
  echo "web-deps: building $name $version"
  start=$SECONDS
  build_one "$name" "$version"
  echo "$want" >"$stamp"
  touch "$work/libraries-changed"  # the web build's configuration looked up the old ones
  echo "web-deps: $name done in $((SECONDS - start)) s"
done
