#!/bin/sh
# corvane-cmd against corvane-sim on a pseudo-terminal: the frames printed, the decoded fields
# and the exit statuses for success, a failure status, no answer, a bad line and a missing port.
# usage: corvane_cmd_with_simulator.sh CORVANE_SIM CORVANE_CMD
sim="$1"
cmd="$2"
dir=$(mktemp -d)
. "$(dirname "$0")/../../scripts/sim-pty.sh"
pids=""
cleanup() {
  for p in $pids; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
  rm -rf "$dir"
}
trap cleanup EXIT

# Starts a simulator with the given options and sets $port to the pty it serves.
start_sim() {
  name=$1
  shift
  sim_pty_start "$sim" "$dir/$name.out" "$dir/$name.err" "$@" || exit 1
  pids="$pids $sim_pid"
  port=$sim_port
}

fail=0
# check EXPECTED_EXIT PATTERN ARGS...: runs corvane-cmd, expects the exit status and a line
# matching PATTERN in its output (stdout and stderr).
check() {
  expected=$1
  pattern=$2
  shift 2
  out=$("$cmd" "$@" 2>&1)
  rc=$?
  if [ "$rc" -ne "$expected" ] || ! printf '%s\n' "$out" | grep -q -- "$pattern"; then
    echo "FAIL: corvane-cmd $* -> exit $rc (wanted $expected, a line matching $pattern)"
    printf '%s\n' "$out"
    fail=1
  fi
}

start_sim good --id 3
check 0 '^S :03FC' --port "$port" --id 3 FF 00
check 0 '^R \[03FC' --port "$port" --id 3 FF 00
check 0 '^firmware "' --port "$port" --id 3 FF 00
check 0 '^uid [0-9A-F]\{16\}$' --port "$port" --id 3 20 26 01 00
check 0 '^device id 3, echo' --port "$port" --id 255 E0
check 0 '^line settings 115200 bit/s, 8 data bits, no parity, 1 stop bit' --port "$port" --id 3 E8
check 0 '^processing time ' --port "$port" --id 3 F1
check 0 '^setting 24 value ' --port "$port" --id 3 A8 18
check 1 '^status 0x' --port "$port" --id 3 33
# The device's error text follows the language, the line around it stays as scripts read it.
check 1 '^status 0x0F (Undefined command)$' --lang en --port "$port" --id 3 33
check 1 '^status 0x0F (未定義コマンド)$' --port "$port" --id 3 33
check 2 '^corvane-cmd: --lang needs en or ja: fr$' --lang fr --port "$port" --id 3 33
check 3 '^no answer within 130 ms' --port "$port" --id 4 FF 00

start_sim corrupt --id 3 --fault corrupt=100
check 4 '^bad line' --port "$port" --id 3 FF 00

check 2 'cannot open the port' --port "$dir/no-such-port" F1
check 2 'usage:' --port "$dir/no-such-port" --stop 3 F1
exit $fail
