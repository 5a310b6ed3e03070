#!/bin/sh
# Runs every fuzz target of a fuzz build for a set time: make fuzz [FUZZ_SECONDS=60].
#   fuzz/run.sh BUILD_FOLDER SECONDS
# New inputs collect in BUILD_FOLDER/fuzz-corpus/<target> (the committed corpus under
# fuzz/corpus/<target> is read, never written); a crash leaves its input in
# BUILD_FOLDER/fuzz-crashes/ and fails the run. Add it to fuzz/corpus/<target> as a regression
# case once it is fixed.
set -u
build=${1:?build folder}
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
bin=$build/bin
mkdir -p "$build/fuzz-crashes"
status=0
# The targets as fuzz/CMakeLists.txt declares them.
targets=$build/fuzz/fuzz_targets.txt
[ -s "$targets" ] || { echo "no fuzz target list in $build (configure with -DCORVANE_FUZZ=ON)"; exit 1; }
for target in $(cat "$targets"); do
  [ -x "$bin/$target" ] || { echo "$target: not built"; status=1; continue; }
  work=$build/fuzz-corpus/$target
  mkdir -p "$work"
  echo "== $target, $seconds s"
  if "$bin/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/fuzz-crashes/$target-" \
      "$work" "$here/corpus/$target" >"$build/fuzz-$target.log" 2>&1; then
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$build/fuzz-$target.log" |
      sed "s/^/$target: /"
  else
    status=1
    echo "$target: FAILED (log: $build/fuzz-$target.log)"
    grep -E "ERROR|check failed|SUMMARY" "$build/fuzz-$target.log" | head -5
  fi
done
exit $status
