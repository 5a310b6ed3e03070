# The two commands of the README: `make run` and `make test`. Both set up a fresh Debian 12
# machine first (apt-get, through sudo when not root) and build into build/.

# PRESET names a configure, build and test preset of CMakePresets.json; BUILD is its folder.
PRESET     ?= default
BUILD      ?= $(if $(filter default,$(PRESET)),build,build-$(PRESET))
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
PACKAGES   := cmake ninja-build g++ make python3 libgtest-dev libgmock-dev libbenchmark-dev \
              qt6-base-dev qt6-translations-l10n libgl-dev fonts-noto-cjk xauth xvfb chromium \
              clang-format
SUDO       := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps configure build test run clean

all: build

# $(call install-missing,PACKAGES): installs those of PACKAGES that are not installed yet.
define install-missing
@missing=""; for p in $(1); do \
  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
done; \
if [ -n "$$missing" ]; then \
  echo "Installing:$$missing"; \
  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get update -q && \
  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $$missing; \
fi
endef

deps:
	$(call install-missing,$(PACKAGES))

configure: deps
	@[ -f $(BUILD)/build.ninja ] || cmake --preset $(PRESET)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --preset $(PRESET) -j $(JOBS)

run: build
	@scripts/run-demo.sh $(BUILD)/bin

clean:
	rm -rf $(BUILD)

# Sanitizer and fuzz configurations, each in a build folder of its own.
# test-asan: AddressSanitizer + UndefinedBehaviorSanitizer, every test, the Qt ones on the
#            offscreen platform (Qt's own libraries are not instrumented).
# test-tsan: ThreadSanitizer, the tests that run threads: the link, the pty simulator, the event
#            loop and the programs driven over a pty.
# fuzz:      the libFuzzer targets under fuzz/ (clang), each for FUZZ_SECONDS.
# Each is a preset of CMakePresets.json (asan, tsan, fuzz) with the compiler flags, in its folder.
ASAN_BUILD    := build-asan
TSAN_BUILD    := build-tsan
FUZZ_BUILD    := build-fuzz
FUZZ_SECONDS  ?= 60
FUZZ_PACKAGES := clang libclang-rt-14-dev
TSAN_TARGETS  := base_tests link_tests sim_tests monitor_cli_tests reliability_tests corvane-sim \
                 corvane-cmd tagprep-cli tagscope-cli
SANITIZER_ENV := ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1 \
                 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
                 TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
# The sanitizers' shadow memory wants a fixed address layout; without address randomisation
# they also run on kernels with a large mmap randomisation range.
NO_ASLR       := $(shell setarch $$(uname -m) -R true 2>/dev/null && echo setarch $$(uname -m) -R)

.PHONY: test-asan test-tsan fuzz fuzz-deps

# A folder configured before the option CORVANE_GUI (or with it off) is configured again, once.
test-asan: deps
	@{ [ -f $(ASAN_BUILD)/build.ninja ] && \
	  grep -qs '^CORVANE_GUI:BOOL=ON$$' $(ASAN_BUILD)/CMakeCache.txt; } || cmake --preset asan
	$(SANITIZER_ENV) $(NO_ASLR) cmake --build $(ASAN_BUILD) -j $(JOBS)
	$(SANITIZER_ENV) $(NO_ASLR) ctest --preset asan -j $(JOBS)

test-tsan: deps
	@[ -f $(TSAN_BUILD)/build.ninja ] || cmake --preset tsan
	$(SANITIZER_ENV) $(NO_ASLR) cmake --build $(TSAN_BUILD) -j $(JOBS) --target \
	  $$(for t in $(TSAN_TARGETS); do ninja -C $(TSAN_BUILD) -t query $$t >/dev/null 2>&1 && echo $$t; done)
	$(SANITIZER_ENV) $(NO_ASLR) ctest --preset tsan -j $(JOBS) -E '_NOT_BUILT$$'

fuzz-deps:
	$(call install-missing,$(FUZZ_PACKAGES))

fuzz: deps fuzz-deps
	@[ -f $(FUZZ_BUILD)/build.ninja ] || cmake --preset fuzz
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target corvane_fuzzers
	$(SANITIZER_ENV) $(NO_ASLR) fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# windows:      the Windows cross build (MinGW-w64, preset `windows`) in build-windows/: tagscope.exe,
#               tagprep.exe and the console programs, each one static .exe. Qt for MinGW comes from
#               scripts/build-qt-mingw.sh, built once from Debian's qt6-base source into a cache
#               outside the clone (minutes the first time, nothing after).
# test-windows: that build's test programs under Wine, headless (the Qt ones on the Windows
#               platform on Xvfb), with the native corvane-sim behind Wine's COM ports
#               (scripts/windows-tests.sh). Its own package list, so `make test` never pulls in Wine.
# qt-mingw:     only Qt for MinGW into its cache, with only the packages it needs (no fonts, no
#               Wine), so that it can build beside `make test` without changing what that sees.
WINDOWS_BUILD     := build-windows
QT_MINGW_PACKAGES := cmake ninja-build g++ make python3 g++-mingw-w64-x86-64-posix qt6-base-dev \
                     dpkg-dev
WINDOWS_PACKAGES  := $(QT_MINGW_PACKAGES) googletest wine wine64 xvfb xauth fonts-noto-cjk \
                     imagemagick xdotool openbox
QT_MINGW           = $(shell scripts/build-qt-mingw.sh --print-prefix)

.PHONY: qt-mingw-deps qt-mingw windows test-windows

qt-mingw-deps:
	$(call install-missing,$(QT_MINGW_PACKAGES))

qt-mingw: qt-mingw-deps
	@JOBS=$(JOBS) scripts/build-qt-mingw.sh > /dev/null

windows: qt-mingw
	$(call install-missing,$(WINDOWS_PACKAGES))
	@grep -qs '^CORVANE_QT_MINGW_PREFIX:[A-Z]*=$(QT_MINGW)$$' $(WINDOWS_BUILD)/CMakeCache.txt || \
	  CORVANE_QT_MINGW_PREFIX=$(QT_MINGW) cmake --preset windows -DCORVANE_QT_MINGW_PREFIX=$(QT_MINGW)
	@ninja -C $(WINDOWS_BUILD) -t query tagscope >/dev/null 2>&1 || \
	  { echo "windows: tagscope is not configured (Qt for MinGW not found)" >&2; exit 1; }
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

# The native corvane-sim and tagscope-cli the Windows tests talk to are those of $(BUILD), built
# with the same flags as for `make test`, so a CI run compiles them once.
test-windows: windows configure
	cmake --build $(BUILD) -j $(JOBS) --target corvane-sim tagscope-cli
	JOBS=$(JOBS) scripts/windows-tests.sh $(WINDOWS_BUILD) $(BUILD)/bin

# package: the packages, each tried: from build/ the Linux .deb (into build/packages/), from
#          build-windows/ the zip and the NSIS installer (into build-windows/packages/); the .deb
#          is listed and checked with lintian, the zip and the installer are unpacked and
#          installed under Wine and their programs started (scripts/package-check.sh).
PACKAGE_PACKAGES := nsis dpkg-dev lintian man-db imagemagick unzip x11-utils

.PHONY: package

package: build windows
	$(call install-missing,$(PACKAGE_PACKAGES))
	cd $(BUILD) && cpack -G DEB
	cd $(WINDOWS_BUILD) && cpack -G "ZIP;NSIS"
	scripts/package-check.sh $(BUILD) $(WINDOWS_BUILD)

# bench: the benchmarks in build/ (the default RelWithDebInfo configuration, -O2): Google
# Benchmark programs for the pure parts and corvane-bench for the end-to-end figures against a
# timed simulated device, with the console runner (and the offscreen GUI, once built) as hosts.
# Prints one figure a line, "name: value unit", and writes build/bench.json. Its own package list
# (pyserial for the scripted peer), so `make test` never pulls it in.
BENCH_PACKAGES := python3-serial
BENCH_TARGETS  := corvane-microbench corvane-bench corvane-bench-gui tagscope-cli tagscope-report

.PHONY: bench

bench: configure
	$(call install-missing,$(BENCH_PACKAGES))
	cmake --build $(BUILD) -j $(JOBS) --target \
	  $$(for t in $(BENCH_TARGETS); do ninja -C $(BUILD) -t query $$t >/dev/null 2>&1 && echo $$t; done)
	scripts/bench-run.sh $(BUILD)
