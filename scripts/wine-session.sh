#!/usr/bin/env bash
# Keeps one warm, persistent wineserver for a build tree's Wine prefix while its tests run.
#
#   wine-session.sh start BUILD_DIR   create the prefix if needed, start the server, warm it up
#   wine-session.sh stop BUILD_DIR    stop the server and wait for it
#
# Every descriptor of the server and of the services it starts goes to /dev/null: a service that
# inherits a test's pipe would hold ctest (or CI) waiting on it.
set -euo pipefail

action=${1:?usage: wine-session.sh start|stop BUILD_DIR}
build_dir=$(realpath -m "${2:?usage: wine-session.sh start|stop BUILD_DIR}")
export WINEPREFIX="$build_dir/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64

case "$action" in
  start)
    mkdir -p "$WINEPREFIX"
    wineserver -p </dev/null >/dev/null 2>&1
    if [ ! -e "$WINEPREFIX/system.reg" ]; then
      "$wine" wineboot.exe -i </dev/null >/dev/null 2>&1
      # A crashing test prints no debugger dump; it ends with its exception code (see the test main).
      "$wine" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
        /v Debugger /t REG_SZ /d '' /f </dev/null >/dev/null 2>&1
    else
      "$wine" wineboot.exe </dev/null >/dev/null 2>&1
    fi
    ;;
  stop)
    wineserver -k </dev/null >/dev/null 2>&1 || true
    wineserver -w </dev/null >/dev/null 2>&1 || true
    ;;
  *)
    echo "usage: wine-session.sh start|stop BUILD_DIR" >&2
    exit 2
    ;;
esac
