#!/usr/bin/env bash
# The check of `make package`: each package opened as a user would.
#
#   scripts/package-check.sh LINUX_BUILD WINDOWS_BUILD
#
# The .deb (LINUX_BUILD/packages): its file list, lintian, and its files unpacked into a scratch
# root. The zip and the installer (WINDOWS_BUILD/packages): unpacked, and installed silently into
# a Wine prefix of their own; tagscope.exe and tagprep.exe are started from both places on a
# virtual display until their windows show, and pictured into WINDOWS_BUILD/screenshots/. Wine
# runs in Japanese (as the users' Windows), with a ja_JP locale compiled into the check's folder
# when the system has none. The installer runs once through its pages (pictured, the finish page
# starts the monitoring program) and once silently; its Start-menu entries and their working
# folders are checked, an uninstall while a program runs must fail and keep everything, and the
# uninstall after it must remove the programs and their entries.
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
# No menu entries or file associations in the host's desktop (winemenubuilder would write them
# into ~/.local/share/applications for every shortcut the installer creates).
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=;mshtml="
if ! LC_ALL=ja_JP.UTF-8 locale 2>&1 | grep -q 'Cannot\|cannot'; then
  export LC_ALL=ja_JP.UTF-8
elif mkdir -p "$work/locale" && localedef -i ja_JP -f UTF-8 "$work/locale/ja_JP.UTF-8" > /dev/null 2>&1; then
  export LOCPATH=$work/locale LC_ALL=ja_JP.UTF-8
else
  echo "package-check: note: no ja_JP locale, Wine runs in English"
fi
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
wineboot -i > "$work/wineboot.log" 2>&1 ||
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

# The installer's pages, as a user goes through them: each pictured, then its default button
# (Enter). The finish page's check box starts the monitoring program.
installer_window() {  # the id of the installer's window, once it shows
  local id=""
  for _ in $(seq 300); do
    id=$(xdotool search --name 'Corvane R/W Tools' 2> /dev/null | head -n 1) && [ -n "$id" ] && break
    sleep 0.1
  done
  echo "$id"
}
wine "$installer" > "$work/install-pages.log" 2>&1 &
pids+=($!)
for page in welcome licence folder startmenu finish; do
  id=$(installer_window)
  [ -n "$id" ] || fail "the installer showed no page \"$page\""
  sleep 1
  [ $page = finish ] && sleep 8  # the files page moves on by itself
  import -window root "$windows/screenshots/package_installer_$page.png"
  xdotool windowfocus --sync "$id" key Return 2> /dev/null || xdotool key --window "$id" Return
done
shown=false
for _ in $(seq 300); do
  if xwininfo -root -tree 2> /dev/null | grep -q '"MONITORING'; then shown=true; break; fi
  sleep 0.1
done
$shown || fail "the finish page did not start tagscope"
import -window root "$windows/screenshots/package_installer_started.png"
wineserver -k 2> /dev/null || true
echo "package-check: the installer's pages: screenshots/package_installer_*.png"

# Silently into its default folder (Program Files): a /D= with a space would reach the installer
# quoted by Wine, which NSIS does not take.
wine "$installer" /S > "$work/install.log" 2>&1 || fail "the installer failed"
wineserver -w
installed="$WINEPREFIX/drive_c/Program Files/Corvane Tools"
for f in tagscope.exe tagprep.exe tagscope-cli.exe tagscope-report.exe tagprep-cli.exe \
         corvane-cmd.exe README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt Uninstall.exe; do
  [ -f "$installed/$f" ] || fail "the installer left no $f in $installed"
done
menu=$(find "$WINEPREFIX/drive_c" -path '*Start Menu/Programs*' -name 'tagscope.lnk' | head -n 1)
[ -n "$menu" ] || fail "no Start-menu entry for tagscope"
menu=$(dirname "$menu")
# Each program starts in a working folder of its own, which the installer made with its INI.
for p in tagscope tagprep; do
  [ -f "$menu/$p.lnk" ] || fail "no Start-menu entry for $p"
  strings -a -el "$menu/$p.lnk" | grep -q "^.\?C:\\\\users\\\\Public\\\\Documents\\\\Corvane R-W\\\\$p\$" ||
    fail "the Start-menu entry of $p does not start it in Documents\\Corvane R-W\\$p"
  [ -d "$WINEPREFIX/drive_c/users/Public/Documents/Corvane R-W/$p/INI" ] ||
    fail "the installer made no working folder with INI for $p"
done
start_and_picture "$installed/tagscope.exe" MONITORING package_installed_tagscope.png

# An uninstall while a program runs fails, with a non-zero exit, and keeps everything. The
# uninstaller is run in place (_?=) so that its exit code is its own; through a batch file, as
# Wine would quote the folder's space into the argument.
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Corvane Tools'
(cd "$work" && exec wine "$installed/tagprep.exe" > "$work/running.log" 2>&1) &
running=$!
pids+=($running)
for _ in $(seq 300); do
  xwininfo -root -tree 2> /dev/null | grep -q '"Corvane R/W Initial' && break
  sleep 0.1
done
printf '@"C:\\Program Files\\Corvane Tools\\Uninstall.exe" /S _?=C:\\Program Files\\Corvane Tools\r\n@exit /b %%ERRORLEVEL%%\r\n' \
  > "$WINEPREFIX/drive_c/uninstall-in-place.cmd"
code=0
wine cmd /c 'C:\uninstall-in-place.cmd' > "$work/uninstall-running.log" 2>&1 || code=$?
[ $code != 0 ] || fail "the uninstaller succeeded while tagprep.exe ran"
for f in tagscope.exe tagprep.exe Uninstall.exe; do
  [ -f "$installed/$f" ] || fail "the failed uninstall removed $f"
done
for f in tagscope.lnk tagprep.lnk Uninstall.lnk; do
  [ -f "$menu/$f" ] || fail "the failed uninstall removed the Start-menu entry $f"
done
wine reg query "$uninstall_key" > /dev/null 2>&1 || fail "the failed uninstall removed its entry"
echo "package-check: an uninstall while tagprep.exe runs fails (exit $code) and keeps everything"
kill "$running" 2> /dev/null || true
wait "$running" 2> /dev/null || true
wineserver -k 2> /dev/null || true

# The uninstaller runs a copy of itself from the temporary folder and returns at once.
wine "$installed/Uninstall.exe" /S > "$work/uninstall.log" 2>&1 || true
wineserver -w
for _ in $(seq 300); do
  [ ! -f "$installed/tagscope.exe" ] && [ ! -d "$menu" ] && break
  sleep 0.1
done
[ ! -f "$installed/tagscope.exe" ] || fail "the uninstaller left tagscope.exe behind"
[ ! -d "$menu" ] || fail "the uninstaller left $menu behind: $(ls "$menu" | tr '\n' ' ')"
! wine reg query "$uninstall_key" > /dev/null 2>&1 || fail "the uninstaller kept its entry"
echo "package-check: the packages install, start and uninstall"
