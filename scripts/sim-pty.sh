# Sourced by the scripts and tests that run corvane-sim on a pseudo-terminal (POSIX sh).
#
# sim_pty_start SIM OUT ERR [OPTION...]
#   Starts `SIM --pty OPTION...` in the background, its output in OUT and its errors in ERR, and
#   waits up to 10 s for the first line of OUT: the pseudo-terminal the simulator serves. Sets
#   sim_pid to the simulator's process and sim_port to that terminal. When no port comes it stops
#   the simulator, prints "corvane-sim did not start" with the errors, and returns 1.
sim_pty_start() {
  sim_pty_bin=$1
  sim_pty_out=$2
  sim_pty_err=$3
  shift 3
  "$sim_pty_bin" --pty "$@" >"$sim_pty_out" 2>"$sim_pty_err" &
  sim_pid=$!
  sim_pty_wait=0
  # A simulator that ends at once (a bad option, no terminal) is not waited for.
  while [ ! -s "$sim_pty_out" ] && [ "$sim_pty_wait" -lt 200 ] && kill -0 "$sim_pid" 2>/dev/null; do
    sleep 0.05
    sim_pty_wait=$((sim_pty_wait + 1))
  done
  sim_port=$(head -n 1 "$sim_pty_out")
  if [ -z "$sim_port" ]; then
    kill "$sim_pid" 2>/dev/null
    echo "corvane-sim did not start"
    cat "$sim_pty_err"
    return 1
  fi
}
