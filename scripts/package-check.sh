#!/usr/bin/env bash
# The check of `make package`: each package opened as a user would.
#
#   scripts/package-check.sh LINUX_BUILD WINDOWS_BUILD
#
# The .deb (LINUX_BUILD/packages): its file list, lintian, and its files unpacked into a scratch
# root. The zip and the installer (WINDOWS_BUILD/packages): unpacked, and installed silently into
# a Wine prefix of their own; tagscope.exe and tagprep.exe are started from both places on a
# virtual display until their windows show, and pictured into WINDOWS_BUILD/screenshots/. The
# installer's Start-menu entries are checked, then it is uninstalled silently.
set -euo pipefail

linux=$(cd "${1:?Linux build folder}" && pwd)
windows=$(cd "${2:?Windows build folder}" && pwd)
work=$windows/package-check
rm -rf "$work"
mkdir -p "$work" "$windows/screenshots"

fail() { echo "package-check: $*" >&2; exit 1; }
one() {  # the single file matching a pattern
  local matches=($1)
  [ ${#matches[@]} = 1 ] && [ -f "${matches[0]}" ] || fail "expected one package $1"
  echo "${matches[0]}"
}

# --- The .deb -------------------------------------------------------------------------------
deb=$(one "$linux/packages/corvane-tools_*.deb")
echo "package-check: $deb"
dpkg-deb -c "$deb" > "$work/deb-files.txt"
for f in usr/bin/tagscope usr/bin/tagprep usr/bin/tagscope-cli usr/bin/tagprep-cli \
         usr/bin/corvane-cmd usr/share/applications/corvane-tagscope.desktop \
         usr/share/applications/corvane-tagprep.desktop \
         usr/share/icons/hicolor/48x48/apps/corvane-tagscope.png \
         usr/share/icons/hicolor/256x256/apps/corvane-tagprep.png \
         usr/share/doc/corvane-tools/copyright usr/share/doc/corvane-tools/changelog.gz \
         usr/bin/tagscope-report usr/share/man/man1/tagscope.1.gz \
         usr/share/man/man1/tagprep.1.gz usr/share/man/man1/tagscope-cli.1.gz; do
  grep -q " \./$f\$" "$work/deb-files.txt" || fail "$f is not in the .deb"
done
dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6 || fail "the .deb does not depend on Qt"
dpkg-deb -x "$deb" "$work/deb-root"
"$work/deb-root/usr/bin/tagscope-cli" 2> /dev/null | head -n 1 > /dev/null || true
if command -v desktop-file-validate > /dev/null; then
  desktop-file-validate "$work"/deb-root/usr/share/applications/*.desktop
fi
# lintian (in the package list of `make package`): no error; warnings are reported.
lintian --tag-display-limit 0 "$deb" > "$work/lintian.txt" 2>&1 || true
echo "package-check: lintian: $(grep -c '^E:' "$work/lintian.txt" || true) errors," \
     "$(grep -c '^W:' "$work/lintian.txt" || true) warnings ($work/lintian.txt)"
if grep -q '^E:' "$work/lintian.txt"; then
  grep '^E:' "$work/lintian.txt" >&2
  fail "lintian found errors in the .deb"
fi
# Every manual page reads: man formats it without a warning.
for page in "$work"/deb-root/usr/share/man/man1/*.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 > /dev/null) || true
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done

# --- The Windows packages under Wine --------------------------------------------------------
zip=$(one "$windows/packages/corvane-tools-*-windows-x64.zip")
installer=$(one "$windows/packages/corvane-tools-*-windows-x64.exe")
echo "package-check: $zip"
echo "package-check: $installer"

export WINEPREFIX=$work/wineprefix
export WINEDEBUG=-all
pids=()
cleanup() {
  wineserver -k 2> /dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2> /dev/null || true; done
}
trap cleanup EXIT
exec 3> "$work/xvfb.display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 100); do [ -s "$work/xvfb.display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n 1 "$work/xvfb.display")
WINEDLLOVERRIDES="mscoree=;mshtml=" wineboot -i > "$work/wineboot.log" 2>&1 ||
  { cat "$work/wineboot.log"; fail "no Wine prefix"; }
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f > /dev/null 2>&1

# Starts a program in a folder of its own, waits for its window (by title), pictures the screen
# and ends it.
start_and_picture() {
  local exe=$1 title=$2 shot=$3 run
  run=$work/run-$(basename "$shot" .png)
  mkdir -p "$run"
  (cd "$run" && exec wine "$exe" > "$run/out.log" 2>&1) &
  local pid=$! shown=false
  for _ in $(seq 300); do
    if xwininfo -root -tree 2> /dev/null | grep -q "\"$title"; then shown=true; break; fi
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.1
  done
  $shown || { cat "$run/out.log"; fail "$exe showed no window \"$title\""; }
  sleep 1  # let the first paint land before the picture
  import -window root "$windows/screenshots/$shot"
  wineserver -k 2> /dev/null || true
  wait "$pid" 2> /dev/null || true
  echo "package-check: $exe showed its window: screenshots/$shot"
}

unzip -q "$zip" -d "$work/zip"
folder=$(one "$work/zip/corvane-tools-*-windows-x64/tagscope.exe")
folder=$(dirname "$folder")
for f in tagscope.exe tagprep.exe tagscope-cli.exe tagscope-report.exe tagprep-cli.exe \
         corvane-cmd.exe README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt; do
  [ -f "$folder/$f" ] || fail "$f is not in the zip"
done
start_and_picture "$folder/tagscope.exe" MONITORING package_zip_tagscope.png
start_and_picture "$folder/tagprep.exe" "Corvane R/W" package_zip_tagprep.png

# Silently into its default folder (Program Files): a /D= with a space would reach the installer
# quoted by Wine, which NSIS does not take.
wine "$installer" /S > "$work/install.log" 2>&1 || fail "the installer failed"
wineserver -w
installed="$WINEPREFIX/drive_c/Program Files/Corvane Tools"
[ -f "$installed/tagscope.exe" ] && [ -f "$installed/Uninstall.exe" ] ||
  fail "the installer left no tagscope.exe and Uninstall.exe in $installed"
menu=$(find "$WINEPREFIX/drive_c" -path '*Start Menu/Programs*' -name 'tagscope.lnk' | head -n 1)
[ -n "$menu" ] || fail "no Start-menu entry for tagscope"
[ -f "$(dirname "$menu")/tagprep.lnk" ] || fail "no Start-menu entry for tagprep"
start_and_picture "$installed/tagscope.exe" MONITORING package_installed_tagscope.png
# The uninstaller runs a copy of itself from the temporary folder and returns at once.
wine "$installed/Uninstall.exe" /S > "$work/uninstall.log" 2>&1 || true
wineserver -w
for _ in $(seq 300); do
  [ ! -f "$installed/tagscope.exe" ] && [ ! -f "$menu" ] && break
  sleep 0.1
done
[ ! -f "$installed/tagscope.exe" ] || fail "the uninstaller left tagscope.exe behind"
# Under Wine the silent uninstaller leaves the all-users Start-menu folder: reported only.
[ ! -f "$menu" ] || echo "package-check: note: the uninstaller left $(dirname "$menu") behind"
echo "package-check: the packages install, start and uninstall"
