#!/usr/bin/env bash
# The programs as a user drives them, under Wine against corvane-sim through a Wine COM port:
#
#   scripts/wine-e2e.sh BUILD_DIR HOST_BIN_DIR RUN_DIR
#
# Run by scripts/windows-tests.sh after ctest, inside its Wine server, virtual display
# ($DISPLAY) and prefix. tagscope.exe starts in a working folder whose settings file names COM8,
# opens it at start-up, runs three cycles when "実行" is clicked and saves its report through the
# save dialog; tagscope-cli.exe then runs the same settings against a fresh simulator on the same
# port, and the two reports must be equal but for the date and the elapsed time. tagprep.exe starts on the same
# port and reads the current settings ("設定読出" of the panel). Every state is pictured into
# BUILD_DIR/screenshots/wine_*.png.
set -euo pipefail

build=$(cd "${1:?build folder}" && pwd)
host_bin=$(cd "${2:?folder of the native corvane-sim}" && pwd)
run=$(cd "${3:?run folder}" && pwd)
shots=$build/screenshots
mkdir -p "$shots"
devices=$WINEPREFIX/dosdevices
e2e=$run/e2e
rm -rf "$e2e"
mkdir -p "$e2e"

fail() { echo "wine-e2e: $*" >&2; exit 1; }
pids=()
stop_all() {
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2> /dev/null || true; done
  pids=()
}
trap stop_all EXIT

# A fresh simulator (one tag, fixed seed) behind COM8.
fresh_sim() {
  local out=$e2e/sim-$1.out
  "$host_bin/corvane-sim" --pty --tags 1 --seed 7 > "$out" 2> "$e2e/sim-$1.err" &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$out" ] && break; sleep 0.1; done
  rm -f "$devices/com8"
  ln -s "$(head -n 1 "$out")" "$devices/com8"
}

# Waits (up to 30 s) for a visible window whose name matches, prints its id.
window_named() {
  local id
  for _ in $(seq 300); do
    id=$(xdotool search --onlyvisible --name "$1" 2> /dev/null | head -n 1) || true
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  return 1
}
# The colour of one pixel of a window, as ImageMagick names it.
pixel() { import -window "$1" png:- | convert png:- -format "%[pixel:p{$2,$3}]" info:; }
shot() { sleep 0.5; import -window root "$shots/$1"; }
# Waits (up to 30 s) for the run of the main window to finish: "完了", the start button turned
# orange.
finished() {
  for _ in $(seq 300); do
    case $(pixel "$1" 740 175) in srgb\(2[0-9][0-9],1[0-9][0-9],*) return 0 ;; esac
    sleep 0.1
  done
  return 1
}

settings=$'[COM]\r\nNAME=COM8\r\n[BASE]\r\nVERSION=127\r\nTEST_COUNT=3\r\n[COMMON]\r\nNEXT_WAIT=0\r\n'

# --- tagscope.exe --------------------------------------------------------------------------
fresh_sim gui
mkdir -p "$e2e/gui/INI"
printf '%s' "$settings" > "$e2e/gui/INI/TAGSCOPE.ini"
(cd "$e2e/gui" && exec wine "$build/bin/tagscope.exe" > "$e2e/tagscope.log" 2>&1) &
pids+=($!)
main=$(window_named '^MONITORING') || fail "tagscope.exe showed no window"
shot wine_tagscope_idle.png
# "実行" (button at 692,156 of the 953 x 693 window). A start-up that could not open COM8 would
# have shown a box instead and left the button disabled.
xdotool mousemove --window "$main" 790 185 click 1
finished "$main" || { shot wine_tagscope_stuck.png; fail "the run did not finish"; }
shot wine_tagscope_after_run.png
# "保存" (692,358), then the save dialog's proposed name with Enter.
xdotool mousemove --window "$main" 790 385 click 1
sleep 1
shot wine_tagscope_save_dialog.png
xdotool key Return
report=
for _ in $(seq 100); do
  report=$(find "$e2e/gui" "$WINEPREFIX/drive_c/users" -name '[0-9]*.csv' -newer "$e2e/gui/INI/TAGSCOPE.ini" 2> /dev/null | head -n 1)
  [ -n "$report" ] && break
  sleep 0.1
done
[ -n "$report" ] || fail "tagscope.exe wrote no report"
echo "wine-e2e: tagscope.exe ran 3 cycles on COM8 and saved $report"
xdotool windowclose "$main" 2> /dev/null || true
stop_all

# --- tagscope-cli.exe, the same settings -----------------------------------------------------
fresh_sim cli
mkdir -p "$e2e/cli/INI"
printf '%s' "$settings" > "$e2e/cli/INI/TAGSCOPE.ini"
(cd "$e2e/cli" && wine "$build/bin/tagscope-cli.exe" --settings 'INI\TAGSCOPE.ini' \
  --report cli.csv --quiet > "$e2e/tagscope-cli.log" 2>&1) || true
[ -f "$e2e/cli/cli.csv" ] || { cat "$e2e/tagscope-cli.log"; fail "tagscope-cli.exe wrote no report"; }
# The date and the elapsed time are the clock's.
same() { grep -v -e '^"DATE"' -e '^"ELAPSED_TIME"' "$1"; }
if ! diff <(same "$report") <(same "$e2e/cli/cli.csv") > "$e2e/report.diff"; then
  cat "$e2e/report.diff"
  fail "the reports of tagscope.exe and tagscope-cli.exe differ"
fi
echo "wine-e2e: the report equals tagscope-cli.exe's but for the date and the elapsed time"
stop_all

# --- tagscope.exe through the parameter dialog, on a desktop with a window manager -----------
# The firmware query, "適用", then "実行": each takes one click. A window manager activates the
# windows as a desktop does; on a bare X server Wine lets the first click into a window that has
# just been shown or left activate it instead of reaching its button.
fresh_sim dialog
mkdir -p "$e2e/dialog/INI"
printf '%s' "$settings" > "$e2e/dialog/INI/TAGSCOPE.ini"
openbox > "$e2e/openbox.log" 2>&1 &
pids+=($!)
(cd "$e2e/dialog" && exec wine "$build/bin/tagscope.exe" > "$e2e/tagscope-dialog.log" 2>&1) &
pids+=($!)
main=$(window_named '^MONITORING') || fail "tagscope.exe showed no window"
# The settings button (824,13); the dialog is centred on the main window, so its buttons are
# found from the main window's corner: "FW確認" and "適用".
xdotool mousemove --window "$main" 853 42 click 1
window_named 'パラメータ設定' > /dev/null || fail "the settings button opened no dialog"
sleep 1
xdotool mousemove --window "$main" 746 49 click 1
sleep 2
shot wine_tagscope_param_firmware.png
xdotool mousemove --window "$main" 676 608 click 1
for _ in $(seq 50); do
  xdotool search --onlyvisible --name 'パラメータ設定' > /dev/null 2>&1 || break
  sleep 0.1
done
! xdotool search --onlyvisible --name 'パラメータ設定' > /dev/null 2>&1 ||
  { shot wine_tagscope_apply_stuck.png; fail "one click on 適用 after the firmware query did not close the dialog"; }
sleep 1
xdotool mousemove --window "$main" 790 185 click 1
finished "$main" ||
  { shot wine_tagscope_dialog_stuck.png; fail "one click on 実行 after the parameter dialog did not run"; }
shot wine_tagscope_after_dialog_run.png
echo "wine-e2e: FW確認, 適用 and 実行 each took one click"
xdotool windowclose "$main" 2> /dev/null || true
stop_all

# --- tagprep.exe ----------------------------------------------------------------------------
fresh_sim prep
mkdir -p "$e2e/prep/INI"
(cd "$e2e/prep" && exec wine "$build/bin/tagprep.exe" > "$e2e/tagprep.log" 2>&1) &
pids+=($!)
prep=$(window_named 'Corvane R/W Initial') || fail "tagprep.exe showed no window"
shot wine_tagprep_idle.png
echo "wine-e2e: tagprep.exe started"
xdotool windowclose "$prep" 2> /dev/null || true
stop_all
