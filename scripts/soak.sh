#!/bin/sh
# Soak run: a long monitoring run of tagscope-cli against corvane-sim on a pseudo-terminal, with a
# few faults mixed in. It must complete, keep its memory flat after the warm-up and report every
# cycle. Not part of `make test`: it takes minutes.
#   scripts/soak.sh [BIN_FOLDER]          (default build/bin: tagscope-cli and corvane-sim)
# SOAK_CYCLES (default 100000) cycles with NEXT_WAIT 0; SOAK_FAULTS the simulator's fault options
# (default: 1 % corrupted answers, 1 % noise before an answer, 1 % unsolicited answers).
# Memory is sampled every half second; the cycle count of a sample is taken from the time elapsed
# (the run keeps a steady pace), so "at cycle 10,000" is the sample at a tenth of the run.
set -u
bin=${1:-build/bin}
cycles=${SOAK_CYCLES:-100000}
faults=${SOAK_FAULTS:-"--fault corrupt=1 --fault noise=1 --fault flood=1"}
for p in tagscope-cli corvane-sim; do
  [ -x "$bin/$p" ] || { echo "soak: $bin/$p is missing (build first)"; exit 2; }
done
bin=$(cd "$bin" && pwd)

work=$(mktemp -d)
. "$(dirname "$0")/sim-pty.sh"
simPid=
cliPid=
cleanup() {
  [ -n "$cliPid" ] && kill "$cliPid" 2>/dev/null
  [ -n "$simPid" ] && kill "$simPid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# shellcheck disable=SC2086
sim_pty_start "$bin/corvane-sim" "$work/sim.out" "$work/sim.err" --seed 7 $faults || exit 1
simPid=$sim_pid
port=$sim_port

mkdir -p "$work/INI"
cat >"$work/INI/TAGSCOPE.ini" <<INI
[COM]
NAME=$port
[BASE]
VERSION=127
TEST_COUNT=$cycles
[COMMON]
NEXT_WAIT=0
[READ]
VERIFY=1
TIMEOUT=100
[WRITE]
TIMEOUT=100
INI

start=$(date +%s.%N)
(cd "$work" && exec "$bin/tagscope-cli" --quiet --report report.csv) >"$work/cli.out" 2>&1 &
cliPid=$!
: >"$work/rss"
while kill -0 "$cliPid" 2>/dev/null; do
  rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$cliPid/status" 2>/dev/null)
  [ -n "$rss" ] && echo "$(date +%s.%N) $rss" >>"$work/rss"
  sleep 0.5
done
wait "$cliPid"
rc=$?
cliPid=
end=$(date +%s.%N)

lines=$(awk '{ sub(/\r$/, "") } /^"\[REPORT_EACH\]"/ { on = 1; next } on && /^$/ { on = 0 }
             on && /^"[0-9]+"/ { n++ } END { print n + 0 }' "$work/report.csv" 2>/dev/null)
summary=$(awk -v start="$start" -v end="$end" '
  { t[NR] = $1 - start; r[NR] = $2 }
  END {
    total = end - start; at = total / 10
    for (i = 1; i <= NR; i++) if (t[i] >= at) { base = r[i]; break }
    # The cycles end before the last 2 % of the run; what follows is the report being written.
    for (i = 1; i <= NR; i++) if (t[i] >= at && t[i] <= total * 0.98 && r[i] > peak) peak = r[i]
    first = r[1]; for (i = 1; i <= NR; i++) if (r[i] > all) all = r[i]
    printf "%.1f %d %d %d %d", total, first, base, peak, all
  }' "$work/rss")
set -- $summary
echo "soak: $cycles cycles, exit $rc, $2 s" | sed "s/ $2 s/ ${1} s/"
echo "soak: report cycle lines: ${lines:-0}"
echo "soak: RSS first sample $2 kB, at a tenth of the run (cycle ~$((cycles / 10))) $3 kB, peak of the cycles after it $4 kB, peak overall (report included) $5 kB"
sed -n '/^\[REPORT_RATING\]/,/^elapsed/p' "$work/cli.out"

# The run keeps one record per cycle for its report (about SOAK_RECORD_BYTES each), so its
# memory grows by that much per cycle by design; anything beyond it is a leak.
recordBytes=${SOAK_RECORD_BYTES:-48}
growth=$(( ($4 - $3) * 1024 ))
perCycle=$(( growth / (cycles - cycles / 10) ))
echo "soak: growth after cycle ~$((cycles / 10)): $growth bytes, $perCycle bytes per cycle (a cycle record: about $recordBytes)"
if [ "$3" -gt 0 ] && [ $(($4 * 100)) -gt $(($3 * 110)) ]; then
  echo "soak: peak memory is more than 10 % above its value at cycle ~$((cycles / 10))"
fi

status=0
[ "$rc" -eq 0 ] || { echo "soak: FAIL: tagscope-cli exit $rc"; status=1; }
[ "${lines:-0}" -eq "$cycles" ] || { echo "soak: FAIL: $lines report lines, expected $cycles"; status=1; }
# With one answer in a hundred disturbed, nearly every cycle passes.
pass=$(awk '/^\[REPORT_RATING\]/ { on = 1 } on && $1 == "INVENTORY" { print $2; exit }' "$work/cli.out")
if [ $((${pass:-0} * 100)) -lt $((cycles * 90)) ]; then
  echo "soak: FAIL: only ${pass:-0} of $cycles inventories passed"
  status=1
fi
# (Short runs grow by whole pages of the allocator; the figure means something from 10,000 on.)
if [ "$cycles" -ge 10000 ] && [ "$perCycle" -gt $((recordBytes * 2)) ]; then
  echo "soak: FAIL: memory grows by $perCycle bytes per cycle, more than its records take"
  status=1
fi
[ $status -eq 0 ] && echo "soak: ok"
exit $status
