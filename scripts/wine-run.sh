#!/usr/bin/env bash
# Runs a Windows program built here under Wine: the cross build's emulator for CTest, test discovery and
# the build's own tools. wine-run.sh PREFIX_DIR PROGRAM.exe ARGS... (WINEPREFIX, when set, wins). The
# prefix is made on first use; WINEDEBUG is quiet unless set; the exit status is the program's.
set -u
export WINEPREFIX=${WINEPREFIX:-$1}
shift
export WINEDEBUG=${WINEDEBUG:--all}
# No Wine dialogs (crash reports, the Mono and Gecko installers): a test waits for no one.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winedbg.exe=d}
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  mkdir -p "$WINEPREFIX"
  # Two programs may make the prefix at once (ctest -j): one does, the other waits for it.
  (
    flock 9
    [[ -f "$WINEPREFIX/system.reg" ]] || wineboot --init >/dev/null 2>&1
    wineserver -w
  ) 9>"$WINEPREFIX.lock"
fi
exec wine "$@"
