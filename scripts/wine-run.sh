#!/usr/bin/env bash
# Runs one Windows program under Wine, headless: wine-run.sh PROGRAM.exe [ARGS...]
# The Wine prefix is $WINEPREFIX when set, otherwise wineprefix/ in the build folder of the
# program (bin/../wineprefix), so a cross build never touches ~/.wine. Wine's own chatter is off.
set -euo pipefail
program=$1
shift
if [ -z "${WINEPREFIX:-}" ]; then
  WINEPREFIX=$(cd "$(dirname "$program")/.." && pwd)/wineprefix
fi
export WINEPREFIX
export WINEDEBUG=${WINEDEBUG:--all}
# Console programs need no display; without one Wine does not try to reach an X server. The
# windows of the Qt programs go to the run's virtual display (scripts/windows-tests.sh).
unset WAYLAND_DISPLAY
if [ -n "${CORVANE_WINE_DISPLAY:-}" ]; then
  export DISPLAY=$CORVANE_WINE_DISPLAY
else
  unset DISPLAY
fi
exec wine "$program" "$@"
