#!/usr/bin/env bash
# The test run of `make test-windows`: the cross-built test programs under Wine, the Qt ones on a
# virtual display (Xvfb) of the run.
#
#   scripts/windows-tests.sh BUILD_DIR HOST_BIN_DIR
#
# BUILD_DIR is the Windows cross build (build-windows), HOST_BIN_DIR holds the native
# corvane-sim. The Wine prefix lives in BUILD_DIR/wineprefix. Before the tests run, Wine's COM
# ports are mapped to pseudo-terminals of this machine (symlinks in dosdevices/):
#   COM3, COM12, COM21  loopbacks (scripts/echo-ptys.py); COM21 is above the probed range
#   COM5                corvane-sim, device ID 0, 115,200 bit/s, one tag
#   COM6                corvane-sim whose answers all carry a wrong check byte
#   COM7                corvane-sim at 9,600 bit/s with two stop bits
#   COM22               echoes the first bytes it gets, then hangs up (an adapter unplugged);
#                       above the probed range, so only the test of the vanishing port opens it
# and every other COM link of the prefix is removed. The test programs find them through the
# CORVANE_TEST_* variables (tests/windows/test_ports.h).
set -euo pipefail

build=$(cd "${1:?build folder}" && pwd)
host_bin=$(cd "${2:?folder of the native corvane-sim}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/sim-pty.sh"
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

export WINEPREFIX=$build/wineprefix
export WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY
run=$build/test-run
rm -rf "$run"
mkdir -p "$run"
# The simulators register their ports for the Linux port lists; keep that inside the build.
export CORVANE_PORT_DIR=$run/sim-ports

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  wineserver -k 2>/dev/null || true
}
trap cleanup EXIT

# Waits for the first line of a starting helper's output file and prints it.
first_line() {
  local file=$1
  for _ in $(seq 100); do
    if [ -s "$file" ] && [ "$(wc -l < "$file")" -ge "${2:-1}" ]; then
      head -n "${2:-1}" "$file"
      return 0
    fi
    sleep 0.1
  done
  echo "no port from $file" >&2
  return 1
}

# A virtual display for the Qt programs (Xvfb picks a free display number). Wine's desktop
# takes its display when the server starts: a desktop started without one stays without.
exec 3> "$run/xvfb.display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp > "$run/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
export CORVANE_WINE_DISPLAY=:$(first_line "$run/xvfb.display")
export DISPLAY=$CORVANE_WINE_DISPLAY
echo "Virtual display $CORVANE_WINE_DISPLAY"

# One Wine server for the whole run, started first: Wine's device manager lays the prefix's COM
# links when it starts, so ours must come after it. Its own output (an object dump when it is
# stopped) goes to a log file.
mkdir -p "$WINEPREFIX"
wineserver -p > "$run/wineserver.log" 2>&1 || true  # one may be left from a run that was cut short
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  start=$(date +%s%N)
  # No .NET or HTML engine for console programs: their installers would only cost time.
  WINEDLLOVERRIDES="mscoree=;mshtml=" wineboot -i > "$run/wineboot.log" 2>&1 ||
    { cat "$run/wineboot.log"; exit 1; }
  ms=$((($(date +%s%N) - start) / 1000000))
  echo "Wine prefix made in $((ms / 1000)).$((ms % 1000 / 100)) s: $WINEPREFIX"
else
  wineboot > "$run/wineboot.log" 2>&1 || true
fi

# Fonts for Wine's own dialogs (scripts/wine-fontlink.reg).
wine regedit /S "$(winepath -w "$here/wine-fontlink.reg")" > /dev/null 2>&1

python3 "$here/echo-ptys.py" 3 1 > "$run/echo.out" 2> "$run/echo.err" &
pids+=($!)
sim_pty_start "$host_bin/corvane-sim" "$run/sim.out" "$run/sim.err" --tags 1 || exit 1
pids+=("$sim_pid")
sim_pty=$sim_port
sim_pty_start "$host_bin/corvane-sim" "$run/bad-sim.out" "$run/bad-sim.err" --fault corrupt=100 ||
  exit 1
pids+=("$sim_pid")
bad_pty=$sim_port
sim_pty_start "$host_bin/corvane-sim" "$run/slow-sim.out" "$run/slow-sim.err" --baud 9600 --stop 2 ||
  exit 1
pids+=("$sim_pid")
slow_pty=$sim_port

mapfile -t echo_ptys < <(first_line "$run/echo.out" 4)

devices=$WINEPREFIX/dosdevices
rm -f "$devices"/com[0-9]*
# Wine opens /dev/ttyS<n-1> for a COMn without a link of its own, and the hardware ttyS nodes
# of this machine may open. The other numbers of the probed range therefore name a folder,
# which no CreateFile of a port can open.
mkdir -p "$run/no-port"
for n in $(seq 1 20); do ln -s "$run/no-port" "$devices/com$n"; done
rm -f "$devices"/com{3,5,6,7,12}
ln -s "${echo_ptys[0]}" "$devices/com3"
ln -s "${echo_ptys[1]}" "$devices/com12"
ln -s "${echo_ptys[2]}" "$devices/com21"
ln -s "${echo_ptys[3]}" "$devices/com22"
ln -s "$sim_pty" "$devices/com5"
ln -s "$bad_pty" "$devices/com6"
ln -s "$slow_pty" "$devices/com7"
echo "Wine COM ports: COM3 COM12 COM21 loopback, COM5 $sim_pty, COM6 $bad_pty (bad), COM7 $slow_pty (9600 2 stop), COM22 vanishing"

export CORVANE_TEST_ECHO_PORTS=COM3,COM12,COM21
export CORVANE_TEST_SIM_PORT=COM5
export CORVANE_TEST_BAD_SIM_PORT=COM6
export CORVANE_TEST_SLOW_SIM_PORT=COM7
export CORVANE_TEST_VANISHING_PORT=COM22

cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 600
# Output to a console: Wine gives a program a console only when it runs on a terminal, which
# ctest's pipes are not (there the test is skipped); `script` runs it on one.
script -qec "wine bin/windows_platform_tests.exe --gtest_filter='ConsoleOutput.*' \
  > '$run/console-output.log' 2>&1" /dev/null > /dev/null ||
  { cat "$run/console-output.log"; exit 1; }
grep -q '^\[       OK \] ConsoleOutput.AConsoleShows' "$run/console-output.log" ||
  { cat "$run/console-output.log"; echo "the console test did not run on a console" >&2; exit 1; }
echo "Console output: ConsoleOutput tests passed on a console of their own"
# The programs as a user drives them, with the report compared against the console runner's.
"$here/wine-e2e.sh" "$build" "$host_bin" "$run"
