#!/usr/bin/env bash
# The main job of `make run`: a simulated reader/writer on a pty, queried by the console tool.
set -euo pipefail
bin=${1:-build/bin}
"$bin/corvane-sim" --pty > /tmp/corvane-sim.$$.out &
sim=$!
trap 'kill $sim 2>/dev/null; wait $sim 2>/dev/null; rm -f /tmp/corvane-sim.$$.out' EXIT
for _ in $(seq 50); do [ -s /tmp/corvane-sim.$$.out ] && break; sleep 0.1; done
port=$(head -n 1 /tmp/corvane-sim.$$.out)
echo "simulator on $port"
"$bin/corvane-cmd" --port "$port" --id 0 FF 00
