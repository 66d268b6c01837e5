#!/usr/bin/env bash
# The Windows download as a player gets it, under Wine, beside the Linux build:
#  1. zorvik-windows-x86_64.zip holds zorvik.exe, README.txt (with the version, CR LF lines) and the
#     media, and nothing that links a DLL of the compiler or of a library; unpacked into an empty
#     folder it starts and shows its title.
#  2. The same script plays the Windows and the Linux game (title, a level, game over, a name, the title
#     again): every screenshot is byte-identical, the hiscore files are too, the Windows log holds the
#     Linux log's start-up and shutdown lines in the same order, and the score reaches a Linux hiscore
#     server over the loopback and comes back in the game's global table.
# low_scores.ini is a hiscore file of ten rows "LOW0".."LOW9" scoring 1 to 10, all sent, as the game
# writes it, so that the game's score enters the table and is sent.
#   wine_end_to_end.sh WINDOWS_BUILD LINUX_BUILD      (an X display in DISPLAY; Wine's prefix in
#                                                      WINEPREFIX, by default WINDOWS_BUILD/wine)
set -euo pipefail
win=$(realpath "$1")
linux=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
export WINEPREFIX=${WINEPREFIX:-$win/wine} WINEDEBUG=${WINEDEBUG:--all}
work=$(mktemp -d "${TMPDIR:-/tmp}/zorvik-wine-e2e-XXXXXX")
servers=()
cleanup() {
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "wine_end_to_end: $*" >&2
  exit 1
}
wine_game() { # START_FOLDER GAME.exe ENV...: runs it with a 300 s bound, output in START_FOLDER/out
  local start=$1 exe=$2
  shift 2
  (cd "$start" && env "$@" timeout 300 "$here/../../scripts/wine-run.sh" "$WINEPREFIX" "$exe" >out 2>err) ||
    fail "$exe ended with status $? ($(cat "$start/err"))"
}

# Wine's services start detached from this script's output (as they stay up with the Wine server).
"$here/../../scripts/wine-run.sh" "$WINEPREFIX" cmd /c exit </dev/null >/dev/null 2>&1

# ---- 1. The zip alone ----------------------------------------------------------------------------
zip=$win/zorvik-windows-x86_64.zip
[[ -f "$zip" ]] || fail "no $zip"
mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$zip")
expected=$({
  printf '%s\n' Zorvik/README.txt Zorvik/zorvik.exe
  cd "$linux/Media" && find . -type f \( -name '*.png' -o -name '*.wav' -o -name '*.mp3' \) | sed 's|^\./|Zorvik/Media/|'
} | sort)
actual=$(cd "$work/unpacked" && find . -type f | sed 's|^\./||' | sort)
[[ "$actual" == "$expected" ]] || fail "the zip holds"$'\n'"$actual"$'\n'"instead of"$'\n'"$expected"
version=$(sed -n 's/^project(Zorvik VERSION \([0-9.]*\).*/\1/p' "$here/../../CMakeLists.txt")
"$here/check_zip_texts.sh" "$work/unpacked/Zorvik" "$version" || fail "the zip's README.txt is not what a player should read"
for file in $(cd "$work/unpacked/Zorvik/Media" && find . -type f); do
  cmp -s "$work/unpacked/Zorvik/Media/$file" "$linux/Media/$file" || fail "Media/$file differs from the Linux build's"
done
# Every DLL it imports is one of Windows' own: none of the compiler's (libgcc, libstdc++, winpthread)
# and none of the libraries' (SDL2, zlib, libpng, ...).
dlls=$(x86_64-w64-mingw32-objdump -p "$work/unpacked/Zorvik/zorvik.exe" | sed -n 's/^\s*DLL Name: //p')
grep -qi '^kernel32\.dll$' <<<"$dlls" || fail "no import table read from zorvik.exe"
if grep -viE '^(kernel32|user32|gdi32|opengl32|msvcrt|advapi32|shell32|ole32|oleaut32|imm32|version|winmm|setupapi|ws2_32|shlwapi|cfgmgr32|hid|dinput8|dxgi|uuid|comdlg32|iphlpapi|userenv|secur32|bcrypt|powrprof)\.dll$' <<<"$dlls"; then
  fail "zorvik.exe imports DLLs a Windows PC does not have"
fi
subsystem=$(x86_64-w64-mingw32-objdump -p "$work/unpacked/Zorvik/zorvik.exe" | sed -n 's/^Subsystem\s*//p')
[[ "$subsystem" == *"Windows GUI"* ]] || fail "zorvik.exe is no GUI program: $subsystem"

cp -r "$work/unpacked" "$work/pristine"
printf '30 shot alone.png\n31 close\n' >"$work/alone.txt"
mkdir "$work/alone"
wine_game "$work/alone" "$work/unpacked/Zorvik/zorvik.exe" KVN_HEADLESS=1 KVN_SCRIPT="$(winepath -w "$work/alone.txt")"
[[ "$(head -c 4 "$work/alone/alone.png" | od -An -c | tr -d ' ')" == '211PNG' ]] || fail "no title screenshot from the unpacked zip"
[[ -s "$work/unpacked/Zorvik/Media/briskwell.ini" ]] || fail "the game kept no hiscore file beside its media"
echo "the zip: $(wc -l <<<"$expected") files, imports $(tr '\n' ' ' <<<"$dlls"), runs alone"

# ---- 2. The same play on both builds ----------------------------------------------------------------
start_server() { # NAME VARIABLE: a Linux hiscore server on a free loopback port, its port in VARIABLE
: >"$work/$1-server.log"
  "$linux/zorvik-hiscore" --listen 127.0.0.1:0 --db "$work/$1.db" >>"$work/$1-server.log" 2>&1 </dev/null &
  servers+=($!)
  local port=
  for _ in $(seq 100); do
    port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/$1-server.log")
    [[ -n "$port" ]] && break
    sleep 0.1
  done
  [[ -n "$port" ]] || fail "the hiscore server did not start: $(cat "$work/$1-server.log")"
  printf -v "$2" '%s' "$port"
}
start_server linux linuxPort
start_server windows windowsPort

cat >"$work/play.txt" <<'PLAY'
20 shot 1-title.png
30 key 2 down
32 key 2 up
60 shot 2-level.png
105 key 32 down
106 key 32 up
140 key 208 down
141 key 208 up
150 shot 3-play.png
180 key 203 down
181 key 203 up
240 key 200 down
241 key 200 up
260 shot 4-play.png
310 key 2 down
312 key 2 up
330 shot 5-game-over.png
400 text E2E
402 shot 6-name.png
405 key 28 down
407 key 28 up
430 shot 7-title.png
440 close
PLAY

for build in linux windows; do
  mkdir -p "$work/$build-run" "$work/$build-game"
  cp -r "$work/pristine/Zorvik/Media" "$work/$build-game/Media"
  cp "$here/low_scores.ini" "$work/$build-game/Media/briskwell.ini"
done
cp "$linux/zorvik" "$work/linux-game/zorvik"
cp "$work/pristine/Zorvik/zorvik.exe" "$work/windows-game/zorvik.exe"

mkdir "$work/linux-temp"
(cd "$work/linux-run" && env KVN_HEADLESS=1 KVN_SCRIPT="$work/play.txt" TMPDIR="$work/linux-temp" \
  ZORVIK_HISCORE_HOST=127.0.0.1 ZORVIK_HISCORE_PORT="$linuxPort" timeout 300 "$work/linux-game/zorvik" >out 2>err) ||
  fail "the Linux game ended with status $? ($(cat "$work/linux-run/err"))"
wine_game "$work/windows-run" "$work/windows-game/zorvik.exe" KVN_HEADLESS=1 KVN_SCRIPT="$(winepath -w "$work/play.txt")" \
  ZORVIK_HISCORE_HOST=127.0.0.1 ZORVIK_HISCORE_PORT="$windowsPort"
# The user's temporary folder, as Windows programs see it: Wine takes it from its registry, not from
# the environment, so the log of any other program of this prefix would land there too (the test runs
# alone).
windowsTemp=$(winepath -u "$("$here/../../scripts/wine-run.sh" "$WINEPREFIX" cmd /c echo %TEMP% | tr -d '\r')")

shots=$(cd "$work/linux-run" && ls ./*.png | sort)
[[ $(wc -l <<<"$shots") -eq 7 ]] || fail "the Linux game took $(wc -l <<<"$shots") screenshots, not 7"
for shot in $shots; do
  [[ -f "$work/windows-run/$shot" ]] || fail "the Windows game took no $shot"
  cmp -s "$work/linux-run/$shot" "$work/windows-run/$shot" || {
    mkdir -p "$win/wine-e2e-differences"
    cp "$work/linux-run/$shot" "$win/wine-e2e-differences/linux-${shot#./}"
    cp "$work/windows-run/$shot" "$win/wine-e2e-differences/windows-${shot#./}"
    fail "$shot differs between the builds (both kept in $win/wine-e2e-differences)"
  }
done
echo "screenshots: $(wc -l <<<"$shots") byte-identical"

cmp -s "$work/linux-game/Media/briskwell.ini" "$work/windows-game/Media/briskwell.ini" ||
  fail "the hiscore files differ"
! cmp -s "$here/low_scores.ini" "$work/windows-game/Media/briskwell.ini" || fail "the hiscore file is unchanged"

# The log: fresh at the start, the same lines as on Linux but for the executable's folder.
log() { tr -d '\r' <"$1" | sed 's/^exepath=curdir= .*/exepath=curdir= FOLDER/'; }
[[ -f "$windowsTemp/ErrorLog.txt" ]] || fail "no ErrorLog.txt in the Windows temporary folder $windowsTemp"
diff <(log "$work/linux-temp/ErrorLog.txt") <(log "$windowsTemp/ErrorLog.txt") ||
  fail "the Windows log's lines differ from the Linux log's (above)"
[[ "$(log "$windowsTemp/ErrorLog.txt" | head -1)" == "Start new log..." &&
   "$(log "$windowsTemp/ErrorLog.txt" | tail -1)" == "kvn is shutdown" ]] || fail "the log does not run from start-up to shutdown"
echo "ErrorLog.txt: $(log "$windowsTemp/ErrorLog.txt" | wc -l) lines, as on Linux"

# The score: sent by the Windows game to its server, in that server's table, and the same as the
# Linux game sent to its own.
top() { curl -s --max-time 10 "http://127.0.0.1:$1/api/top?n=10"; }
windowsTop=$(top "$windowsPort")
grep -q '"name":"E2E"' <<<"$windowsTop" || fail "the server has no score from the Windows game: $windowsTop"
strip_days() { sed 's/"[a-z]*":"[0-9]\{4\}-[0-9-]*[^"]*"//g' <<<"$1"; }
[[ "$(strip_days "$windowsTop")" == "$(strip_days "$(top "$linuxPort")")" ]] ||
  fail "the servers' tables differ: $windowsTop / $(top "$linuxPort")"
grep -q 'oerynwrite.php' "$work/windows-server.log" || fail "the Windows game never wrote to the server"
[[ $(grep -c 'oerynread.php' "$work/windows-server.log") -ge 2 ]] ||
  fail "the Windows game did not read the table back after sending"
echo "hiscore: $windowsTop"
