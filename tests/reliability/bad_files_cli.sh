#!/bin/sh
# Bad settings files and unwritable targets handed to the two console programs, against
# corvane-sim on a pseudo-terminal: each ends with its documented exit status and a message,
# never with a crash or a hang, and no file it was given is damaged.
#   bad_files_cli.sh TAGSCOPE_CLI TAGPREP_CLI SIM
set -u
tagscope=$1
tagprep=$2
sim=$3
work=$(mktemp -d)
. "$(dirname "$0")/../../scripts/sim-pty.sh"
simPid=
cleanup() {
  [ -n "$simPid" ] && kill "$simPid" 2>/dev/null && wait "$simPid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

sim_pty_start "$sim" "$work/sim.out" "$work/sim.err" || exit 1
simPid=$sim_pid
port=$sim_port

# expect STATUS... -- CMD...: runs CMD (at most 120 s) and expects one of the exit statuses.
expect() {
  allowed=
  while [ "$1" != "--" ]; do allowed="$allowed $1"; shift; done
  shift
  timeout -s KILL 120 "$@" >"$work/out" 2>&1
  rc=$?
  case " $allowed " in
    *" $rc "*) ;;
    *) fail "exit $rc (expected$allowed): $*"; sed -n '1,10p' "$work/out" ;;
  esac
  if grep -q -E "ERROR: (Address|Leak|Thread)Sanitizer|runtime error:" "$work/out"; then
    fail "sanitizer report: $*"
  fi
}

head -c 65536 /dev/urandom >"$work/binary.ini"
printf '[BASE]\r\nVERSION=127\r\nINIT_VER=125\r\n[COM]\r\nNAME=%s\r\nSPEED=1' "$port" >"$work/truncated.ini"
awk 'BEGIN { printf "[BASE]\r\nVERSION=127\r\nINIT_VER=125\r\nTEST_COUNT=2\r\n[COM]\r\nNAME='"$port"'\r\n[ISO]\r\nINVENTORY="
             for (i = 0; i < 100000; i++) printf "9"; printf "\r\n" }' >"$work/long.ini"
printf '[BASE]\r\nVERSION=127\r\nINIT_VER=125\r\nTEST_COUNT=2\r\n[COM]\r\nNAME=%s\r\n[BASE]\r\nTEST_COUNT=9\r\n[COMMON]\r\nBLOCK_BYTE=0\r\nNEXT_WAIT=-5\r\n[READ]\r\nMULTIPLE_BLOCK=100000\r\nCMD=1\r\nTIMEOUT=-1\r\n[ETC]\r\nLED_TIME=999999\r\n' "$port" >"$work/range.ini"
for f in binary truncated long range; do cp "$work/$f.ini" "$work/$f.orig"; done

# The monitoring run: a refused file (2), no port in it (3), a preparation that fails (4), a
# finished run (0); a report that cannot be written (5).
for f in binary truncated long range; do
  expect 0 2 3 4 5 -- "$tagscope" --quiet --settings "$work/$f.ini" --port "$port" --count 2 \
    --report "$work/report-$f.csv"
done
expect 2 -- "$tagscope" --quiet --settings "$work/binary.ini" --port "$port" --count 2 \
  --report "$work/r.csv"
expect 5 -- "$tagscope" --quiet --settings "$work/truncated.ini" --count 2 \
  --report "$work/missing/report.csv"
mkdir "$work/report-folder.csv"
expect 5 -- "$tagscope" --quiet --settings "$work/truncated.ini" --count 2 \
  --report "$work/report-folder.csv"
[ -d "$work/missing" ] && fail "a report target created its folder"

# The settings program: a file that is no initial-settings file (2), values that fail their
# validation (2), a target that cannot be written (2).
expect 2 -- "$tagprep" write "$work/binary.ini" --port "$port"
expect 0 1 2 3 -- "$tagprep" write "$work/truncated.ini" --port "$port"
expect 2 -- "$tagprep" write "$work/long.ini" --port "$port"
expect 2 -- "$tagprep" write "$work/range.ini" --port "$port"
expect 2 -- "$tagprep" read --port "$port" --out "$work/missing/x.ini"
expect 2 -- "$tagprep" read --port "$port" --out "$work/report-folder.csv"
[ -d "$work/missing" ] && fail "a settings target created its folder"

# A target that may not be written is not replaced, although its folder lets anyone rename over
# it: a file without write permission, and (where the tests run as root and can drop to an
# unprivileged user) another user's file in a folder everyone may write, for that user.
shared=$work/shared
mkdir "$shared"
chmod 0777 "$shared"
printf 'kept' >"$shared/ro.csv"
printf 'kept' >"$shared/ro.ini"
chmod 0444 "$shared/ro.csv" "$shared/ro.ini"
expect 5 -- "$tagscope" --quiet --port "$port" --count 1 --report "$shared/ro.csv"
expect 2 -- "$tagprep" read --port "$port" --out "$shared/ro.ini"
as_nobody=
if [ "$(id -u)" = 0 ] && setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null; then
  as_nobody="setpriv --reuid=65534 --regid=65534 --clear-groups"
  chmod 0711 "$work"
  chmod 0666 "$port"  # the simulator's terminal, for the unprivileged user too
  printf 'kept' >"$shared/root.csv"
  printf 'kept' >"$shared/root.ini"
  chmod 0644 "$shared/root.csv" "$shared/root.ini"
  for target in ro root; do
    expect 5 -- $as_nobody "$tagscope" --quiet --port "$port" --count 1 --report "$shared/$target.csv"
    expect 2 -- $as_nobody "$tagprep" read --port "$port" --out "$shared/$target.ini"
  done
  # The same user may write a file of its own there: the refusals above were the files' own.
  expect 0 -- $as_nobody "$tagprep" read --port "$port" --out "$shared/own.ini"
  # A link planted by that user in a sticky folder everyone may write (/tmp) does not redirect a
  # report or a settings file written by root, whatever fs.protected_symlinks says.
  sticky=$work/sticky
  mkdir "$sticky"
  chmod 1777 "$sticky"
  printf 'kept' >"$work/victim"
  $as_nobody ln -s "$work/victim" "$sticky/r.csv"
  $as_nobody ln -s "$work/victim" "$sticky/r.ini"
  expect 5 -- "$tagscope" --quiet --port "$port" --count 1 --report "$sticky/r.csv"
  grep -q "$sticky/r.csv: a symbolic link of another user" "$work/out" || fail "the link was not named"
  expect 2 -- "$tagprep" read --port "$port" --out "$sticky/r.ini"
  [ "$(cat "$work/victim")" = kept ] || fail "a planted link redirected a write"
else
  echo "read-only targets as an unprivileged user: skipped (not root, or no setpriv)"
fi
for f in ro.csv ro.ini root.csv root.ini; do
  [ ! -e "$shared/$f" ] || [ "$(cat "$shared/$f")" = kept ] || fail "$f was replaced"
done

for f in binary truncated long range; do
  cmp -s "$work/$f.ini" "$work/$f.orig" || fail "$f.ini was changed"
done
if [ $failures -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "bad files: ok"
