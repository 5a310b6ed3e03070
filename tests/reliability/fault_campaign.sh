#!/bin/sh
# A fault campaign end to end: corvane-sim on a pseudo-terminal with one kind of fault, and the
# monitoring run (tagscope-cli) or the settings read and write (tagprep-cli) against it.
#   fault_campaign.sh tagscope|tagprep FAULT CLI SIM
# FAULT: noise corrupt drop partial wrong-id late flood, stall (the device stops answering for a
# second mid-run, then answers everything queued meanwhile) and gone (the device's pty closes
# mid-run; a new device comes back under the same port name for the next run).
# What must hold: no crash (no signal, no sanitizer report), no hang (every run ends within its
# bound), the run ends as its failure paths say (tagscope-cli 0 finished, 4 preparation failed or,
# with the report of the cycles done, the device gone; tagprep-cli 0, 1 device error, 3 no
# answer), counts consistent (one report line per cycle, and
# inventory executions equal the cycles done) and the files whole (a report is complete; a
# settings file is either the device's full settings or the file that was there before).
# Three more campaigns fault the files instead of the device: fifo (every output a program is
# given is a FIFO: refused at once, never opened, the FIFO left as it was), second-signal (a stop
# signal, then more of them while the report is written: the program ends in order or by the
# signal, and no temporary file is left) and file-size (a file-size limit below the report's size:
# the failed-write path, exit 5, no temporary file, not the end by SIGXFSZ).
# CAMPAIGN_NEXT_WAIT sets the monitoring run's wait between commands (default 0);
# CAMPAIGN_RECOVERY=0 leaves out the checks that the run recovers from its faults (most cycles
# pass; after a stall the last cycles pass).
set -u
program=$1
fault=$2
name=$fault
cli=$3
sim=$4
count=${CAMPAIGN_COUNT:-40}
nextWait=${CAMPAIGN_NEXT_WAIT:-0}

work=$(mktemp -d)
. "$(dirname "$0")/../../scripts/sim-pty.sh"
. "$(dirname "$0")/../settings_ini.sh"
simPid=
cleanup() {
  if [ -n "$simPid" ]; then
    kill -CONT "$simPid" 2>/dev/null
    kill "$simPid" 2>/dev/null
    wait "$simPid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

case $fault in
  noise) simFault="--fault noise=50" ;;
  corrupt) simFault="--fault corrupt=10" ;;
  drop) simFault="--fault drop=10" ;;
  partial) simFault="--fault partial=10" ;;
  wrong-id) simFault="--fault wrong-id=10" ;;
  # Later than every time-out of the run (a query waits 130 ms, the inventory 330 ms, the write
  # and the read about 240 ms at 115,200 bit/s with the campaign's settings).
  late) simFault="--fault late=10 --late-ms 400" ;;
  flood) simFault="--fault flood=20" ;;
  gone | stall | fifo | second-signal | file-size) simFault="" ;;
  *) echo "unknown fault $fault"; exit 2 ;;
esac

# The port name the programs open: a link to the simulator's pty, so that a device that comes
# back on a new pty is found under the same name.
port=$work/ttyCORVANE
seed=1
start_sim() {
  seed=$((seed + 1))
  rm -f "$work/sim.out"
  # shellcheck disable=SC2086
  sim_pty_start "$sim" "$work/sim.out" "$work/sim.err" --seed "$seed" $simFault || exit 1
  simPid=$sim_pid
  ln -sfn "$sim_port" "$port"
}
stop_sim() {
  kill "$simPid" 2>/dev/null
  kill -CONT "$simPid" 2>/dev/null  # a stopped process takes its signal once it runs again
  wait "$simPid" 2>/dev/null
  simPid=
}

# run_bounded SECONDS OUT CMD...: runs CMD with its output in OUT; sets $rc. A run cut off at its
# bound is a hang; one ended by a signal is a crash.
run_bounded() {
  bound=$1
  out=$2
  shift 2
  timeout -s KILL "$bound" "$@" >"$out" 2>&1
  rc=$?
  if [ $rc -eq 137 ]; then
    fail "hang: $* did not end within $bound s"
  elif [ $rc -gt 128 ]; then
    fail "crash: $* ended by signal $((rc - 128))"
  fi
  if grep -q -E "ERROR: (Address|Leak|Thread)Sanitizer|runtime error:|WARNING: ThreadSanitizer" "$out"; then
    fail "sanitizer report from $*"
    sed -n '1,40p' "$out"
  fi
}

# wait_for_lines N PATTERN PID GLOB: waits until the files GLOB names hold N lines matching
# PATTERN (the run has got that far); 1 when the process PID ends first or 120 s pass. GLOB is
# expanded anew each time: the file may not be there yet.
wait_for_lines() {
  want=$1
  pattern=$2
  pid=$3
  glob=$4
  w=0
  while [ $w -lt 1200 ]; do
    # shellcheck disable=SC2086
    have=$(cat $glob 2>/dev/null | grep -c -- "$pattern")
    [ "$have" -ge "$want" ] && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
    w=$((w + 1))
  done
  return 1
}

# The report field of a section row: report_field FILE SECTION ROW COLUMN (CSV, quoted fields).
report_field() {
  awk -v section="\"[$2]\"" -v row="\"$3\"" -v col="$4" -F',' '
    { sub(/\r$/, "") }
    $0 == section { inside = 1; next }
    /^"\[/ { inside = 0 }
    inside && $1 == row { v = $col; gsub(/"/, "", v); print v; exit }' "$1"
}

check_report() {
  report=$1
  [ -s "$report" ] || { fail "no report"; return; }
  lines=$(awk '{ sub(/\r$/, "") } /^"\[REPORT_EACH\]"/ { on = 1; next } on && /^$/ { on = 0 }
               on && /^"[0-9]+"/ { n++ } END { print n + 0 }' "$report")
  [ "$lines" -eq "$count" ] || fail "report has $lines cycle lines, expected $count"
  # The cycle lines are numbered 1 .. count without a gap.
  numbers=$(awk -F',' '{ sub(/\r$/, "") } /^"\[REPORT_EACH\]"/ { on = 1; next } on && /^$/ { on = 0 }
               on && /^"[0-9]+"/ { gsub(/"/, "", $1); if ($1 != ++n) bad = 1 } END { print bad + 0 }' "$report")
  [ "$numbers" -eq 0 ] || fail "report cycle numbers are not 1 .. $count"
  for command in INVENTORY WRITE READ; do
    exec=$(report_field "$report" REPORT_RATING "$command" 3)
    pass=$(report_field "$report" REPORT_RATING "$command" 2)
    echo "$command: $pass of $exec passed"
    # A run cut short mid-cycle (cut_short=1) has also counted the commands of the cycle it was in,
    # which has no cycle line.
    [ "$exec" = "$count" ] || { [ -n "${cut_short:-}" ] && [ "$exec" = $((count + 1)) ]; } ||
      fail "$command executions $exec, expected $count (cycles done)"
    [ -n "$pass" ] && [ "$pass" -le "${exec:-0}" ] || fail "$command passes $pass of $exec"
  done
  # With one answer in ten disturbed, most cycles still pass: a fault spoils the exchanges it
  # hits, not the rest of the run.
  if [ "$fault" != gone ] && [ "${CAMPAIGN_RECOVERY:-1}" != 0 ]; then
    pass=$(report_field "$report" REPORT_RATING INVENTORY 2)
    [ $((${pass:-0} * 2)) -ge "$count" ] ||
      fail "only $pass of $count inventories passed: the run did not recover from the faults"
  fi
  # A whole report ends with its last section and a line end.
  tail -c 2 "$report" | od -c | grep -q '\\r  \\n' || fail "report does not end with CR LF"
  grep -q '^"\[REPORT_RATING\]"' "$report" || fail "report lacks its rating section"
}

campaign_tagscope() {
  # A device that vanishes must do so mid-run: the cycles are paced by the wait.
  case $fault in
    gone)
      nextWait=60
      count=24
      ;;
    stall) count=400 ;;
  esac
  mkdir -p "$work/run/INI"
  cat >"$work/run/INI/TAGSCOPE.ini" <<INI
[COM]
NAME=$port
[BASE]
VERSION=127
TEST_COUNT=$count
[COMMON]
NEXT_WAIT=$nextWait
[READ]
VERIFY=1
TIMEOUT=100
[WRITE]
TIMEOUT=100
INI
  finished=0
  attempt=0
  # A failed preparation ends the run (exit 4) without a report; the next run starts afresh.
  while [ $finished -eq 0 ] && [ $attempt -lt 8 ]; do
    attempt=$((attempt + 1))
    rm -f "$work/run/report.csv"
    if [ "$fault" = gone ] || [ "$fault" = stall ]; then
      (cd "$work/run" && exec "$cli" --quiet --report report.csv) >"$work/cli.out" 2>&1 &
      cliPid=$!
      # Mid-run: once the run's journal holds a few cycles (a slow build takes longer to get
      # there). A run that ends before, its preparation failed, is judged by its status below.
      if wait_for_lines 3 '"type":"cycle"' "$cliPid" "$work/run/*.journal"; then
        if [ "$fault" = gone ]; then
          # The device's pty closes for good.
          stop_sim
        else
          # The device stops answering for a second; the requests sent meanwhile wait in the
          # line and are all answered when it goes on.
          kill -STOP "$simPid"
          sleep 1
          kill -CONT "$simPid"
        fi
      fi
      w=0
      while kill -0 "$cliPid" 2>/dev/null && [ $w -lt 1200 ]; do
        sleep 0.1
        w=$((w + 1))
      done
      if kill -0 "$cliPid" 2>/dev/null; then
        kill -KILL "$cliPid"
        fail "hang: tagscope-cli did not end after its device vanished"
      fi
      wait "$cliPid"
      rc=$?
      [ $rc -gt 128 ] && fail "crash: tagscope-cli ended by signal $((rc - 128))"
      if grep -q -E "ERROR: (Address|Leak|Thread)Sanitizer|runtime error:" "$work/cli.out"; then
        fail "sanitizer report"
        sed -n '1,40p' "$work/cli.out"
      fi
    else
      run_bounded 300 "$work/cli.out" sh -c "cd '$work/run' && exec '$cli' --quiet --report report.csv"
    fi
    case $rc in
      0)
        finished=1
        check_report "$work/run/report.csv"
        if [ "$fault" = gone ]; then
          pass=$(report_field "$work/run/report.csv" REPORT_RATING INVENTORY 2)
          [ "$pass" -gt 0 ] && [ "$pass" -lt "$count" ] ||
            fail "the device did not vanish mid-run ($pass of $count inventories passed)"
        fi
        if [ "$fault" = stall ] && [ "${CAMPAIGN_RECOVERY:-1}" != 0 ]; then
          # Once the device answers again the run recovers: its last cycles pass.
          bad=$(awk -F',' '{ sub(/\r$/, "") } /^"\[REPORT_EACH\]"/ { on = 1; next }
                on && /^$/ { on = 0 } on && /^"[0-9]+"/ { r[++n] = $3 }
                END { for (i = n - 19; i <= n; i++) if (r[i] != "\"OK\"") b++; print b + 0 }' \
                "$work/run/report.csv")
          [ "$bad" -eq 0 ] || fail "$bad of the last 20 cycles failed after the device answered again"
        fi
        ;;
      4)
        if [ "$fault" = gone ]; then
          # The device vanished mid-run: the run ends at once as a communication failure that
          # names the port as lost, with the report of the cycles it did.
          grep -q "$port.*との接続が切れました" "$work/cli.out" ||
            { fail "the lost port was not named"; sed -n '1,5p' "$work/cli.out"; }
          done_cycles=$(awk '{ sub(/\r$/, "") } /^"\[REPORT_EACH\]"/ { on = 1; next }
                        on && /^$/ { on = 0 } on && /^"[0-9]+"/ { n++ } END { print n + 0 }' \
                        "$work/run/report.csv" 2>/dev/null)
          if [ "${done_cycles:-0}" -gt 0 ] && [ "$done_cycles" -lt "$count" ]; then
            asked=$count
            count=$done_cycles
            cut_short=1
            check_report "$work/run/report.csv"
            cut_short=
            count=$asked
          else
            fail "the report holds ${done_cycles:-no} cycles, not those done before the device vanished"
          fi
        else
          [ -e "$work/run/report.csv" ] && fail "a failed preparation wrote a report"
        fi
        ;;
      *) fail "tagscope-cli exit $rc"; sed -n '1,20p' "$work/cli.out" ;;
    esac
    if [ "$fault" = gone ]; then
      # The device comes back under the same port name; the next run uses it as usual.
      start_sim
      fault=back
      count=${CAMPAIGN_COUNT:-40}
      nextWait=0
      sed -i -e "s/^TEST_COUNT=.*/TEST_COUNT=$count/" -e "s/^NEXT_WAIT=.*/NEXT_WAIT=0/" \
        "$work/run/INI/TAGSCOPE.ini"
      finished=0
    fi
  done
  [ $finished -eq 1 ] || fail "no run finished in $attempt attempts"
}

# Keys of a whole initial-settings file.
settings_keys="INIT_VER ID NAME SPEED DATA PARITY STOP INVENTORY ALL EOF_WAIT RF_OFF RF_ON WAIT DUMMY IDLE FLASH TIMEOUT RETURN LED_TIME RSSI RX_INPUT AUTO PROTOCOL"
check_settings_file() {
  for key in $settings_keys; do
    grep -q "^$key=" "$1" || { fail "$1 lacks $key"; return; }
  done
}

campaign_tagprep() {
  settings_ini "$work/want.ini" 777 '[COM]' "NAME=$port"
  printf '[BASE]\r\nINIT_VER=125\r\n; kept unless a read succeeds\r\n' >"$work/out.ini"
  written=0
  good=0
  round=0
  # A late answer fails a read of 15 requests four times in five at 10 %, and the written groups'
  # read-back makes every write fail so (its run then leaves a late answer on its way): enough
  # rounds that one read gets through.
  rounds=6
  [ "$fault" = late ] && rounds=20
  while [ $round -lt $rounds ]; do
    round=$((round + 1))
    if { [ "$fault" = gone ] || [ "$fault" = stall ]; } && [ $round -eq 3 ]; then
      # The device stops answering during a write; then it vanishes and comes back under the
      # same port name, or it goes on and answers everything queued meanwhile.
      rm -f "$work/write.trace"
      "$cli" write "$work/want.ini" --port "$port" --trace "$work/write.trace" >"$work/cli.out" 2>&1 &
      cliPid=$!
      # During the write: once its trace shows a few answers.
      if wait_for_lines 3 ':R:' "$cliPid" "$work/write.trace"; then
        kill -STOP "$simPid"
        # Half a second without an answer, then gone or answering again.
        sleep 0.5
        if [ "$fault" = gone ]; then
          stop_sim
        else
          kill -CONT "$simPid"
        fi
      fi
      w=0
      while kill -0 "$cliPid" 2>/dev/null && [ $w -lt 600 ]; do
        sleep 0.1
        w=$((w + 1))
      done
      if kill -0 "$cliPid" 2>/dev/null; then
        kill -KILL "$cliPid"
        fail "hang: tagprep-cli did not end after its device stopped answering"
      fi
      wait "$cliPid"
      rc=$?
      case $rc in 0 | 1 | 3) ;; *) fail "tagprep-cli write exit $rc" ;; esac
      [ "$fault" = gone ] && start_sim
      continue
    fi
    run_bounded 120 "$work/cli.out" "$cli" write "$work/want.ini" --port "$port"
    case $rc in
      0) written=$((written + 1)) ;;
      1 | 3) ;;
      *) fail "tagprep-cli write exit $rc"; sed -n '1,20p' "$work/cli.out" ;;
    esac
    cp "$work/out.ini" "$work/before.ini"
    run_bounded 120 "$work/cli.out" "$cli" read --port "$port" --out "$work/out.ini"
    case $rc in
      0)
        good=$((good + 1))
        check_settings_file "$work/out.ini"
        # Once a write went through, a read that succeeds shows what was written.
        if [ $written -gt 0 ]; then
          for kv in LED_TIME=777 PROTOCOL=6 INVENTORY=11 EOF_WAIT=13 RF_ON=44 TIMEOUT=482 RSSI=1; do
            grep -q "^$kv" "$work/out.ini" || fail "read after a write lacks $kv"
          done
        fi
        ;;
      1 | 3) cmp -s "$work/before.ini" "$work/out.ini" || fail "a failed read changed the file" ;;
      *) fail "tagprep-cli read exit $rc"; sed -n '1,20p' "$work/cli.out" ;;
    esac
  done
  [ $good -gt 0 ] || fail "no read succeeded in $round attempts"
  # A device that is back answers as before.
  case $fault in gone | stall) [ $rc -eq 0 ] || fail "the last read after the device came back failed" ;; esac
}

# no_temporary_files FOLDER...: no writer left a temporary file behind.
no_temporary_files() {
  left=$(find "$@" -name '*.tmp' 2>/dev/null)
  [ -z "$left" ] || fail "temporary files left: $left"
}

# expect_refused STATUS WHAT CMD...: CMD ends at once (a FIFO opened for writing would block it
# for good) with STATUS and, unless unnamed=1, a message that names a FIFO.
expect_refused() {
  status=$1
  what=$2
  shift 2
  run_bounded 30 "$work/cli.out" "$@"
  [ $rc -eq "$status" ] || { fail "$what: exit $rc, expected $status"; sed -n '1,10p' "$work/cli.out"; }
  [ "${unnamed:-0}" = 1 ] || grep -q "a FIFO" "$work/cli.out" ||
    { fail "$what: the FIFO was not named"; sed -n '1,10p' "$work/cli.out"; }
}

files_tagscope() {
  run=$work/run
  mkdir -p "$run/INI" "$run/logs" "$work/tmp"
  printf '[COM]\r\nNAME=%s\r\n[BASE]\r\nVERSION=127\r\nTEST_COUNT=%s\r\n[COMMON]\r\nNEXT_WAIT=0\r\n' \
    "$port" "$count" >"$run/INI/TAGSCOPE.ini"
  case $fault in
    fifo)
      mkfifo "$run/fifo.csv" "$run/fifo.json" "$run/fifo.html" "$run/logs/rs485.log"
      for option in --report --summary-json --html; do
        case $option in --report) f=fifo.csv ;; --summary-json) f=fifo.json ;; *) f=fifo.html ;; esac
        expect_refused 5 "$option FIFO" sh -c "cd '$run' && exec '$cli' --quiet $option $f"
      done
      printf '[DEBUG]\r\nLOG=1\r\nPATH=%s\r\n' "$run/logs" >"$run/debug.ini"
      expect_refused 5 "trace FIFO" sh -c "cd '$run' && exec '$cli' --quiet --report r.csv"
      for f in fifo.csv fifo.json fifo.html logs/rs485.log; do
        [ -p "$run/$f" ] || fail "$f is no FIFO any more"
      done
      [ -e "$run/r.csv" ] && fail "a run refused for its trace wrote a report"
      ;;
    second-signal)
      # A stop signal, then a second one after a pause that differs from round to round, so that
      # it lands before, while or after the report is written: each way nothing is left over.
      # The first round's signals come at once, while the outputs are tried before the run.
      for pause in start 0 0.01 0.02 0.03 0.05 0.2; do
        # A journal that a run ended by a signal left behind is no sign of this run's cycles.
        rm -f "$run/report.csv" "$run"/*.journal
        sed -i "s/^TEST_COUNT=.*/TEST_COUNT=100000\r/" "$run/INI/TAGSCOPE.ini"
        (cd "$run" && exec "$cli" --quiet --report report.csv) >"$work/cli.out" 2>&1 &
        cliPid=$!
        if [ "$pause" = start ]; then
          pause=0
        else
          # Mid-run: a cycle journaled.
          wait_for_lines 1 '"type":"cycle"' "$cliPid" "$run/*.journal" ||
            fail "the run did not get to its first cycle (pause $pause s)"
        fi
        kill -TERM "$cliPid"
        sleep "$pause"
        # As fast as the shell can send them, until the program has ended.
        n=0
        while kill -TERM "$cliPid" 2>/dev/null && [ $n -lt 1000000 ]; do n=$((n + 1)); done
        wait "$cliPid"
        rc=$?
        case $rc in
          7 | 143) ;;
          *) fail "after a second SIGTERM (pause $pause s): exit $rc"; sed -n '1,10p' "$work/cli.out" ;;
        esac
        no_temporary_files "$run"
        if [ -e "$run/report.csv" ]; then
          grep -q '^"\[REPORT_RATING\]"' "$run/report.csv" || fail "a report without its rating section"
        fi
        echo "second SIGTERM after $pause s: exit $rc"
      done
      ;;
    file-size)
      # The report (about 5 kB for 40 cycles) is over the limit, in its place and in the fallback
      # folders alike.
      run_bounded 300 "$work/cli.out" env TMPDIR="$work/tmp" prlimit --fsize=2000 \
        sh -c "cd '$run' && exec '$cli' --quiet --report report.csv"
      [ $rc -eq 5 ] || { fail "under a file-size limit: exit $rc, expected 5"; sed -n '1,10p' "$work/cli.out"; }
      grep -q "could not be written anywhere" "$work/cli.out" ||
        { fail "the failed report was not told"; sed -n '1,10p' "$work/cli.out"; }
      [ -e "$run/report.csv" ] && fail "a report was written past the file-size limit"
      no_temporary_files "$run" "$work/tmp"
      # With room for it, the same run writes its report.
      run_bounded 300 "$work/cli.out" env TMPDIR="$work/tmp" prlimit --fsize=1000000 \
        sh -c "cd '$run' && exec '$cli' --quiet --report report.csv"
      [ $rc -eq 0 ] || fail "with room for the report: exit $rc"
      check_report "$run/report.csv"
      ;;
  esac
}

files_tagprep() {
  case $fault in
    fifo)
      mkfifo "$work/fifo.log" "$work/fifo.ini" "$work/trace.log"
      expect_refused 2 "--log FIFO" "$cli" factory --port "$port" --log "$work/fifo.log"
      expect_refused 2 "--trace FIFO" "$cli" factory --port "$port" --trace "$work/trace.log"
      # The settings file a read saves is refused by the save, with the program's own message.
      unnamed=1 expect_refused 2 "--out FIFO" "$cli" read --port "$port" --out "$work/fifo.ini"
      for f in fifo.log fifo.ini trace.log; do
        [ -p "$work/$f" ] || fail "$f is no FIFO any more"
      done
      ;;
    *) echo "no $fault campaign for tagprep"; exit 2 ;;
  esac
}

start_sim
case $program:$fault in
  tagscope:fifo | tagscope:second-signal | tagscope:file-size) files_tagscope ;;
  tagprep:fifo | tagprep:second-signal | tagprep:file-size) files_tagprep ;;
  tagscope:*) campaign_tagscope ;;
  tagprep:*) campaign_tagprep ;;
  *) echo "unknown program $program"; exit 2 ;;
esac
if [ $failures -ne 0 ]; then
  echo "$program under $name: $failures failure(s)"
  exit 1
fi
echo "$program under $name: ok"
