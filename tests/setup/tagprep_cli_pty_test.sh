#!/bin/sh
# tagprep-cli against two corvane-sim devices on pseudo-terminals: settings written into device A,
# read back into a file, written into device B (with its ID and line settings), read from B: the
# two files must hold the same settings. Then B is found by the search and reset to its factory
# settings.
set -eu
CLI=$1
SIM=$2
work=$(mktemp -d)
. "$(dirname "$0")/../../scripts/sim-pty.sh"
. "$(dirname "$0")/../settings_ini.sh"
pidA=
pidB=
cleanup() {
  [ -n "$pidA" ] && kill "$pidA" 2>/dev/null || true
  [ -n "$pidB" ] && kill "$pidB" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

sim_pty_start "$SIM" "$work/a.out" "$work/a.err" --id 3 --baud 9600 --stop 2 || exit 1
pidA=$sim_pid
portA=$sim_port
sim_pty_start "$SIM" "$work/b.out" "$work/b.err" || exit 1
pidB=$sim_pid
portB=$sim_port

settings_ini "$work/setup.ini" 777 ID=3 '[COM]' "NAME=$portA" SPEED=9600 STOP=2

"$CLI" write "$work/setup.ini"
"$CLI" read --port "$portA" --baud 9600 --stop 2 --id 3 --out "$work/a.ini"
"$CLI" write "$work/a.ini" --port "$portB" --baud 115200 --stop 1 --id 0 --with-id --with-line
"$CLI" read --port "$portB" --baud 9600 --stop 2 --id 3 --out "$work/b.ini"

grep -v '^NAME=' "$work/a.ini" >"$work/a.cmp"
grep -v '^NAME=' "$work/b.ini" >"$work/b.cmp"
diff "$work/a.cmp" "$work/b.cmp"
grep -q '^LED_TIME=777' "$work/b.ini"
grep -q '^PROTOCOL=6' "$work/b.ini"
echo "device B holds device A's settings"

# The search finds B at its new line and ID; the factory reset takes it back to ID 0, 115,200 8N1.
"$CLI" search --port "$portB" >"$work/search.out"
cat "$work/search.out"
grep -q -- "--id 3 --baud 9600 --data 8 --parity none --stop 2" "$work/search.out"
"$CLI" factory --port "$portB" --baud 9600 --stop 2 --id 3
"$CLI" read --port "$portB" --out "$work/factory.ini"
grep -q '^LED_TIME=250' "$work/factory.ini"
grep -q '^PROTOCOL=3' "$work/factory.ini"
