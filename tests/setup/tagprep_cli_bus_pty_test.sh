#!/bin/sh
# tagprep-cli against one corvane-sim with three devices on its line: the survey lists exactly
# those three, an ID change addressed to one of them leaves the others alone, the production log
# gets one line per run and --trace writes the frames.
set -eu
CLI=$1
SIM=$2
work=$(mktemp -d)
. "$(dirname "$0")/../../scripts/sim-pty.sh"
. "$(dirname "$0")/../settings_ini.sh"
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

sim_pty_start "$SIM" "$work/sim.out" "$work/sim.err" --id 3 --id 7 --id 12 --clamp 28=1000 || exit 1
pid=$sim_pid
port=$sim_port

"$CLI" survey --port "$port" --to 15 --trace "$work/trace.log" >"$work/survey.out"
cat "$work/survey.out"
[ "$(grep -c '^device ' "$work/survey.out")" -eq 3 ]
grep -q '^device 3: ' "$work/survey.out"
grep -q '^device 7: ' "$work/survey.out"
grep -q '^device 12: ' "$work/survey.out"
grep -q '^3 devices answered' "$work/survey.out"
grep -q ':S::' "$work/trace.log"
grep -q ':R:\[' "$work/trace.log"

settings_ini "$work/setup.ini" 900

"$CLI" write "$work/setup.ini" --port "$port" --id 7 --new-id 9 --log "$work/log.csv"
"$CLI" survey --port "$port" --to 15 >"$work/survey2.out"
grep -q '^device 3: ' "$work/survey2.out"
grep -q '^device 9: ' "$work/survey2.out"
grep -q '^device 12: ' "$work/survey2.out"

# The device stores at most 1,000 for the LED time: verification fails and the log says so.
sed -i 's/^LED_TIME=900/LED_TIME=1234/' "$work/setup.ini"
rc=0
"$CLI" write "$work/setup.ini" --port "$port" --id 3 --log "$work/log.csv" || rc=$?
[ "$rc" -eq 1 ]
[ "$(wc -l <"$work/log.csv")" -eq 3 ]
grep -q ',OK,' "$work/log.csv"
grep -q 'NG,"verify: \[ETC\] LED_TIME sent 1234, read 1000"' "$work/log.csv"
echo "survey, addressed ID change, verification and log as expected"
