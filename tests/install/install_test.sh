#!/usr/bin/env bash
# The installed game: installs the build into a temporary prefix and builds its Debian package,
# checks the layout, validates the desktop entry and the AppStream metadata, and runs the installed
# game (from the prefix and from the unpacked package) headless with a script, checking that its
# hiscore file lands under XDG_DATA_HOME (or ~/.local/share) and nothing is written beside the media.
# Usage: install_test.sh BUILD_FOLDER
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/zorvik-install-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
check_file() { [[ -f "$1" ]] || fail "missing $1"; }

media=(font16.png briskwell.png osric/map.png osric/bkg.png osric/Doggy.png osric/Bone.png
       osric/Penguin.png osric/Fish.png woof1.wav woof2.wav woof3.wav woof4.wav woof5.wav
       Penguin.wav music.mp3 null.mp3)

check_layout() {
  local root=$1
  check_file "$root/bin/zorvik"
  [[ -x "$root/bin/zorvik" ]] || fail "$root/bin/zorvik is not executable"
  for file in "${media[@]}"; do check_file "$root/share/zorvik/$file"; done
  local extra
  extra=$(cd "$root/share/zorvik" && find . -type f | sed 's|^\./||' | grep -vxF -f <(printf '%s\n' "${media[@]}") || true)
  [[ -z "$extra" ]] || fail "files in $root/share/zorvik that are no media: $extra"
  for size in 16 24 32 48 64 128 256; do check_file "$root/share/icons/hicolor/${size}x${size}/apps/zorvik.png"; done
  check_file "$root/share/applications/net.briskwell.Zorvik.desktop"
  check_file "$root/share/metainfo/net.briskwell.Zorvik.metainfo.xml"
  desktop-file-validate "$root/share/applications/net.briskwell.Zorvik.desktop" || fail "desktop entry rejected"
  appstreamcli validate --no-net "$root/share/metainfo/net.briskwell.Zorvik.metainfo.xml" >"$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log" >&2; fail "AppStream metadata rejected"; }
}

# Runs the installed game headless through its title screen; $1 the game, the rest environment.
run_game() {
  local game=$1
  shift
  printf '40 shot %s/title.png\n41 close\n' "$work" >"$work/script.txt"
  rm -f "$work/title.png"
  env "$@" KVN_HEADLESS=1 KVN_SCRIPT="$work/script.txt" ZORVIK_HISCORE_HOST=127.0.0.1 ZORVIK_HISCORE_PORT=9 \
    timeout 120 "$game" >"$work/game.log" 2>&1 || { cat "$work/game.log" >&2; fail "$game ended with an error"; }
  [[ -s "$work/title.png" ]] || fail "$game showed no title screen"
}

# A hiscore file as the game writes it: 30 lines of lower-case hexadecimal text.
check_hiscore_file() {
  local file=$1
  check_file "$file"
  [[ -f "$file" ]] || return 0
  [[ $(wc -l <"$file") -eq 30 ]] || fail "$file has $(wc -l <"$file") lines, not 30"
  grep -qvE $'^[0-9a-f]+\r$' "$file" && fail "$file has a line that is not hexadecimal text"
  return 0
}

echo "== cmake --install into a temporary prefix"
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" || { cat "$work/install.log" >&2; exit 1; }
check_layout "$work/prefix"

echo "== --help and --version"
for option in --help --version; do
  out=$("$work/prefix/bin/zorvik" "$option") || fail "zorvik $option ended with status $?"
  [[ -n "$out" && $(wc -l <<<"$out") -le 12 ]] || fail "zorvik $option printed: $out"
done
grep -qx "zorvik [0-9][0-9.]*" <<<"$("$work/prefix/bin/zorvik" --version)" || fail "--version is not 'zorvik VERSION'"

echo "== the installed game keeps its files under XDG_DATA_HOME"
run_game "$work/prefix/bin/zorvik" XDG_DATA_HOME="$work/data" HOME="$work/home"
check_hiscore_file "$work/data/zorvik/briskwell.ini"
[[ ! -e "$work/home/.local" ]] || fail "the game wrote under HOME although XDG_DATA_HOME was set"

echo "== without XDG_DATA_HOME it uses ~/.local/share/zorvik"
run_game "$work/prefix/bin/zorvik" -u XDG_DATA_HOME HOME="$work/home"
check_hiscore_file "$work/home/.local/share/zorvik/briskwell.ini"
unexpected=$(find "$work/prefix/share/zorvik" -newer "$work/install.log" -type f)
[[ -z "$unexpected" ]] || fail "the game wrote beside its media: $unexpected"

echo "== the Debian package"
cpack --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; exit 1; }
deb=$(echo "$work"/package/zorvik_*.deb)
[[ -f "$deb" ]] || { fail "cpack made no zorvik_*.deb"; exit 1; }
dpkg-deb -x "$deb" "$work/unpacked"
check_layout "$work/unpacked/usr"
run_game "$work/unpacked/usr/bin/zorvik" XDG_DATA_HOME="$work/data-deb" HOME="$work/home"
check_hiscore_file "$work/data-deb/zorvik/briskwell.ini"

if ((failures > 0)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all install checks passed"
