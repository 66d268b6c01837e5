#!/usr/bin/env bash
# The Windows zip's staging script (packaging/windows/stage.cmake) on Linux, without the Windows
# build: a small program cross-compiled here and two media files are laid out as the zip holds them,
# the program stripped, the media under Media/ with their folders, and README.txt as a player reads it
# (check_zip_texts.sh). The Wine test checks the real zip's texts the same way.
#   zip_staging_test.sh SOURCE_FOLDER
set -euo pipefail
source_dir=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/zorvik-zip-staging-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "zip_staging_test: $*" >&2
  exit 1
}

command -v x86_64-w64-mingw32-gcc >/dev/null || fail "no x86_64-w64-mingw32-gcc (deps/test-windows.txt)"
printf 'int main(void) { return 0; }\n' >"$work/program.c"
x86_64-w64-mingw32-gcc -g -o "$work/program.exe" "$work/program.c"
mkdir -p "$work/Media/osric"
printf 'picture' >"$work/Media/osric/map.png"
printf 'sound' >"$work/Media/woof1.wav"
printf 'a test run wrote this' >"$work/Media/briskwell.ini"
version=$(sed -n 's/^project(Zorvik VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
[[ -n "$version" ]] || fail "no version in $source_dir/CMakeLists.txt"

cmake -DSTAGE="$work/stage/Zorvik" -DPROGRAM="$work/program.exe" -DMEDIA_DIR="$work/Media" \
  "-DMEDIA_FILES=$work/Media/osric/map.png;$work/Media/woof1.wav" \
  -DREADME="$source_dir/packaging/windows/README.txt" -DVERSION="$version" \
  -P "$source_dir/packaging/windows/stage.cmake" >"$work/stage.log" 2>&1 || { cat "$work/stage.log" >&2; fail "staging failed"; }

actual=$(cd "$work/stage/Zorvik" && find . -type f | sort | tr '\n' ' ')
[[ "$actual" == "./Media/osric/map.png ./Media/woof1.wav ./README.txt ./zorvik.exe " ]] || fail "the stage holds $actual"
cmp -s "$work/stage/Zorvik/Media/osric/map.png" "$work/Media/osric/map.png" || fail "Media/osric/map.png was not copied as it is"
(($(stat -c %s "$work/stage/Zorvik/zorvik.exe") < $(stat -c %s "$work/program.exe"))) || fail "zorvik.exe was not stripped"
"$here/check_zip_texts.sh" "$work/stage/Zorvik" "$version" || fail "the staged README.txt is not what a player should read"
[[ ! -s "$work/stage.log" ]] || { cat "$work/stage.log" >&2; fail "staging printed warnings"; }
echo "the stage of version $version: $actual"
