#!/usr/bin/env bash
# The main job of `make run`: a simulated reader/writer on a pty, and a 100-cycle monitoring run
# against it with the default settings; prints the summary and the path of the report.
set -euo pipefail
bin=$(cd "${1:-build/bin}" && pwd)
# A working folder of its own, without INI/ or debug.ini, so the program defaults apply.
work="$(dirname "$bin")/demo-run"
mkdir -p "$work"
rm -rf "$work/INI" "$work/debug.ini"
. "$(dirname "$0")/sim-pty.sh"
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
sim_pty_start "$bin/corvane-sim" "$out" "$err" || exit 1
sim=$sim_pid
port=$sim_port
trap 'kill $sim 2>/dev/null; wait $sim 2>/dev/null; rm -f "$out" "$err"' EXIT
echo "simulator on $port"
cd "$work"
"$bin/tagscope-cli" --port "$port" --count 100
