#!/bin/sh
# tagprep-cli line mode on one station: five units, each a corvane-sim started anew on its own
# pseudo-terminal behind one stable port name, the fourth storing at most 1,000 for its LED time.
# The serials come one after another on stdin as the prompts appear; the log gets five lines and
# the session ends with its counts.
set -eu
CLI=$1
SIM=$2
work=$(mktemp -d)
. "$(dirname "$0")/../../scripts/sim-pty.sh"
. "$(dirname "$0")/../settings_ini.sh"
pid=
cli=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  [ -n "$cli" ] && kill "$cli" 2>/dev/null || true
  exec 3>&- 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

settings_ini "$work/golden.ini" 900 ID=0 '[ID]' ID=5

# Waits up to 30 s for the n-th serial prompt.
prompts() { grep -o 'serial (Enter' "$work/out" 2>/dev/null | wc -l; }
wait_prompt() {
  n=0
  while [ "$(prompts)" -lt "$1" ] && [ "$n" -lt 600 ]; do
    sleep 0.05
    n=$((n + 1))
  done
  [ "$(prompts)" -ge "$1" ] || { echo "no prompt $1"; cat "$work/out"; exit 1; }
}

mkfifo "$work/in"
"$CLI" line "$work/golden.ini" --port "$work/port" --with-id --log "$work/log.csv" \
  --station L1 --operator ci <"$work/in" >"$work/out" 2>&1 &
cli=$!
exec 3>"$work/in"
for i in 1 2 3 4 5; do
  wait_prompt "$i"
  clamp=
  [ "$i" -eq 4 ] && clamp="--clamp 28=800"
  # shellcheck disable=SC2086
  # A file of its own per start: sim_pty_start reads the first line of whatever the file holds.
  sim_pty_start "$SIM" "$work/sim.$i.out" "$work/sim.$i.err" --firmware "CVRW-U$i" $clamp || exit 1
  pid=$sim_pid
  ln -sf "$sim_port" "$work/port"
  echo "SN-$i" >&3
  # The unit is written and verified, then pulled out.
  n=0
  while ! grep -q "^units $i," "$work/out" && [ "$n" -lt 600 ]; do
    sleep 0.05
    n=$((n + 1))
  done
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=
done
wait_prompt 6
echo "" >&3
rc=0
wait "$cli" || rc=$?
cli=
cat "$work/out"
[ "$rc" -eq 1 ]
grep -q 'session: units 5, pass 4, fail 1$' "$work/out"
grep -q '^FAIL: 1 of 5 units failed$' "$work/out"
[ "$(wc -l <"$work/log.csv")" -eq 6 ]
[ "$(grep -c ',OK,' "$work/log.csv")" -eq 4 ]
grep -q 'NG,"verify: \[ETC\] LED_TIME sent 900, read 800"' "$work/log.csv"
for i in 1 2 3 4 5; do grep -q "CVRW-U$i,.*,SN-$i" "$work/log.csv"; done
echo "five units provisioned one after another, the clamped one failed and every one logged"
