#!/usr/bin/env bash
# The main job of `make run`: a simulated reader/writer on a pty, and a 100-cycle monitoring run
# against it with the default settings; writes the CSV report and the HTML report with its charts
# beside it, and prints the summary and the paths of both.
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
# Named by the time of the run, as the programs name their reports.
stamp=$(date +%Y%m%d%H%M%S)
csv="$work/$stamp.csv"
html="$work/$stamp.html"
# The runner's summary ends with both paths ("report: ...", "html report: ...").
"$bin/tagscope-cli" --port "$port" --count 100 --report "$csv" --html "$html"
echo "the charts: open $html in a browser"
