#!/usr/bin/env bash
# Qt 6 for 64-bit Windows (MinGW-w64), built from Debian's own source package of the host's Qt,
# static, into a cache folder outside the clone:
#
#   scripts/build-qt-mingw.sh [--print-prefix] [SOURCE_PACKAGE...]
#
# Prints the install prefix as its last line of standard output. The prefix is named by the Qt
# version and a hash of the configure options, this script and the compiler settings, and is
# reused when it is complete, so only the first run on a machine builds (minutes). Stages and the
# build's progress go to standard error; the full logs stay beside the prefix.
#
# --print-prefix      only print the prefix, build nothing
# SOURCE_PACKAGE...   further Qt modules to build into the same prefix from their Debian source
#                     packages (e.g. qt6-charts), each once; qt6-base is always built first
#
# Debian's source packages are reached through a deb-src entry derived from the machine's own apt
# sources (same archive, suites and components), added once. JOBS sets the build's parallelism.
set -euo pipefail
shopt -s inherit_errexit

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
cache=${XDG_CACHE_HOME:-$HOME/.cache}/corvane
compilers=$repo/cmake/mingw64-compilers.cmake
sudo_cmd=$([ "$(id -u)" = 0 ] || echo sudo)

print_only=false
modules=()
for arg in "$@"; do
  case $arg in
    --print-prefix) print_only=true ;;
    -*) echo "build-qt-mingw.sh: unknown option $arg" >&2; exit 2 ;;
    *) [ "$arg" = qt6-base ] || modules+=("$arg") ;;
  esac
done

# Only what the programs and their tests need: Core, Gui, Widgets, Test and the Windows platform
# plugin. Debian's source has no wintab.h (no tablet events); with direct2d off, 6.4's
# directwrite3 would stay on and leave QWindowsDirectWriteFontDatabase undefined at link time.
# The programs are dialogs of push buttons, labels, edits, combo and check boxes, tab pages,
# message boxes and file dialogs: the widgets and documents they never show are left out, which
# takes a quarter off the build on a small machine. Without FreeType the offscreen and minimal
# platforms go too; the Windows tests run on the Windows platform.
qt_options=(
  -release -static -static-runtime -xplatform win32-g++ -qt-host-path /usr
  -nomake examples -nomake tests
  -no-opengl -no-dbus -no-feature-sql -no-feature-network -no-feature-xml
  -no-feature-concurrent -no-feature-printsupport -no-feature-vulkan
  -no-zstd -no-icu -no-libjpeg -no-feature-tabletevent
  -no-feature-direct2d -no-feature-directwrite3
  -qt-zlib -qt-libpng -qt-harfbuzz -qt-pcre -qt-doubleconversion -no-freetype -no-gif -no-ico
  -no-feature-graphicsview -no-feature-mdiarea -no-feature-dockwidget -no-feature-statusbar
  -no-feature-toolbox
  -no-feature-calendarwidget -no-feature-datetimeedit -no-feature-dial -no-feature-lcdnumber
  -no-feature-fontcombobox -no-feature-fontdialog -no-feature-colordialog -no-feature-wizard
  -no-feature-splashscreen -no-feature-keysequenceedit -no-feature-syntaxhighlighter
  -no-feature-undoview -no-feature-undogroup -no-feature-undostack -no-feature-undocommand
  -no-feature-errormessage -no-feature-commandlinkbutton
  -no-feature-progressdialog -no-feature-columnview -no-feature-textbrowser -no-feature-scroller
  -no-feature-pdf -no-feature-textodfwriter -no-feature-textmarkdownreader
  -no-feature-textmarkdownwriter -no-feature-movie -no-feature-sessionmanager
)

stage() { echo "build-qt-mingw: $*" >&2; }

host_version=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null || true)
if [ -z "$host_version" ]; then
  echo "build-qt-mingw.sh: the host Qt (qt6-base-dev) is not installed" >&2
  exit 1
fi
# The host's package configurations lie under its multiarch folder, which the cross build's own
# search does not name.
host_cmake_dir=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)/cmake
upstream=${host_version%%+*}
upstream=${upstream#*:}
hash=$({ printf '%s\n' "${qt_options[@]}"; cat "$0" "$compilers"; } |
  sha256sum | cut -c1-12)
prefix=$cache/qt-$upstream-mingw-$hash

if $print_only; then
  echo "$prefix"
  exit 0
fi

# Makes Debian's source packages reachable: a deb-src twin of every enabled deb entry.
ensure_deb_src() {
  if [ -n "$(apt-cache showsrc qt6-base 2>/dev/null | head -n 1)" ]; then
    return 0
  fi
  local list=/etc/apt/sources.list.d/corvane-deb-src.sources
  stage "adding deb-src entries derived from the apt sources ($list)"
  python3 - <<'PY' | $sudo_cmd tee "$list" > /dev/null
import glob, re, sys

def deb822(path):
    for block in re.split(r"\n\s*\n", open(path).read()):
        fields, key = {}, None
        for line in block.splitlines():
            if line.startswith("#") or not line.strip():
                continue
            if line[0] in " \t" and key:
                fields[key] += " " + line.strip()
                continue
            key, _, value = line.partition(":")
            key = key.strip().lower()
            fields[key] = value.strip()
        if "deb" in fields.get("types", "").split() and fields.get("enabled", "yes") != "no":
            yield fields

def one_line(path):
    for line in open(path):
        m = re.match(r"\s*deb\s+(\[[^]]*\]\s+)?(\S+)\s+(\S+)\s*(.*)", line)
        if m:
            opts = dict(o.split("=", 1) for o in (m.group(1) or "").strip(" []").split() if "=" in o)
            entry = {"uris": m.group(2), "suites": m.group(3), "components": m.group(4)}
            if "signed-by" in opts:
                entry["signed-by"] = opts["signed-by"]
            yield entry

entries = []
for path in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
    if not path.endswith("corvane-deb-src.sources"):
        entries += deb822(path)
for path in ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list")):
    try:
        entries += one_line(path)
    except FileNotFoundError:
        pass
print("# Source packages of the same archives, added by the project's Qt for MinGW build.")
for e in entries:
    if "debian" not in e.get("uris", ""):
        continue  # only Debian's own archive carries qt6-base
    print("Types: deb-src")
    for key in ("uris", "suites", "components", "signed-by"):
        if e.get(key):
            print(f"{key.title().replace('Uris', 'URIs')}: {e[key]}")
    print()
PY
  stage "apt-get update"
  $sudo_cmd env DEBIAN_FRONTEND=noninteractive apt-get update -q > /dev/null
}

# Builds a ninja tree, one progress line per tenth, the full log in $2.
build_logged() {
  local dir=$1 log=$2
  if ! cmake --build "$dir" --parallel "$jobs" > "$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "build-qt-mingw.sh: the build failed; full log: $log" >&2
    return 1
  fi &
  local pid=$! shown=-1
  while kill -0 "$pid" 2>/dev/null; do
    sleep 5
    local last
    last=$(grep -ao '^\[[0-9]*/[0-9]*\]' "$log" 2>/dev/null | tail -n 1 | tr -d '[]') || true
    if [ -n "$last" ]; then
      local tenth=$((${last%/*} * 10 / ${last#*/}))
      if [ "$tenth" -gt "$shown" ]; then
        shown=$tenth
        stage "  built $last steps ($((tenth * 10)) %)"
      fi
    fi
  done
  wait "$pid"
}

fetch_source() {
  local package=$1 version=$2 dir=$cache/src
  mkdir -p "$dir"
  if [ ! -f "$dir/$package-$version.done" ]; then
    ensure_deb_src
    stage "fetching the source package $package $version"
    rm -rf "$dir/$package-$version"
    mkdir -p "$dir/$package-$version"
    (cd "$dir/$package-$version" && apt-get source -q "$package=$version" > ../"$package".log 2>&1) ||
      { cat "$dir/$package.log" >&2; exit 1; }
    touch "$dir/$package-$version.done"
  fi
  find "$dir/$package-$version" -mindepth 1 -maxdepth 1 -type d | head -n 1
}

mkdir -p "$cache"
exec 9> "$cache/.lock"
if ! flock -n 9; then
  stage "waiting for another Qt build in $cache"
  flock 9
fi

if [ ! -f "$prefix/.complete" ]; then
  stage "Qt $upstream for MinGW-w64, static, into $prefix (first run: minutes)"
  src=$(fetch_source qt6-base "$host_version")
  options=("${qt_options[@]}")
  build=$cache/build-qt6-base-$hash
  rm -rf "$cache"/build-qt6-base-* "$prefix"  # what a run that was cut short left
  mkdir -p "$build"
  stage "configuring qt6-base (log: $build/configure.log)"
  start=$(date +%s)
  (cd "$build" && "$src/configure" -prefix "$prefix" "${options[@]}" -- \
    -DCMAKE_TOOLCHAIN_FILE="$compilers" -DQT_HOST_PATH_CMAKE_DIR="$host_cmake_dir" > configure.log 2>&1) ||
    { tail -n 40 "$build/configure.log" >&2; exit 1; }
  configured=$(date +%s)
  stage "configured in $((configured - start)) s; building with $jobs jobs"
  build_logged "$build" "$cache/qt6-base-$hash-build.log"
  built=$(date +%s)
  stage "built in $((built - configured)) s; installing"
  cmake --install "$build" > "$cache/qt6-base-$hash-install.log" 2>&1
  cp "$build/configure.log" "$cache/qt6-base-$hash-configure.log"
  printf '%s\n' "${options[@]}" > "$prefix/corvane-configure-options.txt"
  echo "qt6-base $host_version" > "$prefix/corvane-sources.txt"
  rm -rf "$build"
  touch "$prefix/.complete"
  stage "done in $(($(date +%s) - start)) s: $(du -sh "$prefix" | cut -f1) installed"
fi

# Further modules land in the same prefix, each once.
for module in "${modules[@]}"; do
  [ ! -f "$prefix/.complete-$module" ] || continue
  ensure_deb_src
  msrc=$(fetch_source "$module" "$(apt-cache showsrc "$module" | awk '/^Version:/ {print $2; exit}')")
  mbuild=$cache/build-$module-$hash
  rm -rf "$mbuild" && mkdir -p "$mbuild"
  stage "configuring $module"
  (cd "$mbuild" && "$prefix/bin/qt-configure-module" "$msrc" > configure.log 2>&1) ||
    { tail -n 40 "$mbuild/configure.log" >&2; exit 1; }
  stage "building $module"
  build_logged "$mbuild" "$cache/$module-$hash-build.log"
  cmake --install "$mbuild" > "$cache/$module-$hash-install.log" 2>&1
  echo "$module $(basename "$msrc")" >> "$prefix/corvane-sources.txt"
  rm -rf "$mbuild"
  touch "$prefix/.complete-$module"
done
echo "$prefix"
