#!/usr/bin/env bash
# The main job of `make run`: a simulated reader/writer on a pty, and a 100-cycle monitoring run
# against it with the default settings; prints the summary and the path of the report.
set -euo pipefail
bin=$(cd "${1:-build/bin}" && pwd)
# A working folder of its own, without INI/ or debug.ini, so the program defaults apply.
work="$(dirname "$bin")/demo-run"
mkdir -p "$work"
rm -rf "$work/INI" "$work/debug.ini"
out=$(mktemp)
"$bin/corvane-sim" --pty > "$out" &
sim=$!
trap 'kill $sim 2>/dev/null; wait $sim 2>/dev/null; rm -f "$out"' EXIT
for _ in $(seq 50); do [ -s "$out" ] && break; sleep 0.1; done
port=$(head -n 1 "$out")
echo "simulator on $port"
cd "$work"
"$bin/tagscope-cli" --port "$port" --count 100
