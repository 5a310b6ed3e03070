#!/bin/sh
# Runs the benchmarks of a build folder and prints one figure a line, "name: value unit";
# the same figures go to <build>/bench.json.
#   scripts/bench-run.sh [BUILD]        (default: build)
# BENCH_QUICK=1 runs shorter series (for a look, not for the record).
set -e
build=${1:-build}
bin=$build/bin
here=$(cd "$(dirname "$0")/.." && pwd)

micro_json=$build/bench-micro.json
e2e_txt=$build/bench-e2e.txt

if [ -n "$BENCH_QUICK" ]; then
  micro_args="--benchmark_min_time=0.05"
  e2e_args="--cycles 500 --wire-cycles 50 --long-cycles 2000 --peer-cycles 200"
else
  micro_args=""
  e2e_args=""
fi

echo "== micro benchmarks (corvane-microbench)" >&2
"$bin/corvane-microbench" $micro_args --benchmark_out="$micro_json" --benchmark_out_format=json >&2

echo "== end-to-end figures (corvane-bench)" >&2
extra=""
[ -x "$bin/tagscope-cli" ] && extra="$extra --tagscope-cli $(cd "$bin" && pwd)/tagscope-cli"
[ -x "$bin/corvane-bench-gui" ] && extra="$extra --gui $(cd "$bin" && pwd)/corvane-bench-gui"
[ -x "$bin/tagscope-report" ] && extra="$extra --tagscope-report $(cd "$bin" && pwd)/tagscope-report"
# The peer needs the system's python3, where Debian's python3-serial lives.
"$bin/corvane-bench" $e2e_args --peer "$here/bench/peer/peer_loop.py" --python /usr/bin/python3 \
  --work "$build" $extra > "$e2e_txt"

python3 "$here/scripts/bench-collect.py" "$micro_json" "$e2e_txt" "$build/bench.json"
