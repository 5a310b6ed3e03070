# The two commands of the README: `make run` and `make test`. Both set up a fresh Debian 12
# machine first (apt-get, through sudo when not root) and build into build/.

BUILD      ?= build
PRESET     ?= default
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
PACKAGES   := cmake ninja-build g++ make python3 libgtest-dev libgmock-dev libbenchmark-dev \
              qt6-base-dev libgl-dev fonts-noto-cjk xauth xvfb
SUDO       := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps configure build test run clean

all: build

deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get update -q && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $$missing; \
	fi

configure: deps
	@[ -f $(BUILD)/build.ninja ] || cmake --preset $(PRESET)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 600

run: build
	@scripts/run-demo.sh $(BUILD)/bin

clean:
	rm -rf $(BUILD)

# test-windows: the Windows cross build (MinGW-w64, preset `windows`) in build-windows/, and its
# test programs under Wine, headless, with the native corvane-sim behind Wine's COM ports
# (scripts/windows-tests.sh). Its own package list, so `make test` never pulls in Wine.
WINDOWS_BUILD    := build-windows
WINDOWS_PACKAGES := cmake ninja-build g++ make python3 googletest g++-mingw-w64-x86-64-posix \
                    wine wine64

.PHONY: test-windows

test-windows:
	@$(MAKE) --no-print-directory deps PACKAGES="$(WINDOWS_PACKAGES)"
	@[ -f $(WINDOWS_BUILD)/build.ninja ] || cmake --preset windows
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)
	@[ -f $(WINDOWS_BUILD)/host/build.ninja ] || cmake -S . -B $(WINDOWS_BUILD)/host -G Ninja \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_BUILD_GUI=OFF -DCORVANE_BUILD_TESTS=OFF \
	  -DCORVANE_BUILD_BENCH=OFF
	cmake --build $(WINDOWS_BUILD)/host -j $(JOBS) --target corvane-sim
	JOBS=$(JOBS) scripts/windows-tests.sh $(WINDOWS_BUILD) $(WINDOWS_BUILD)/host/bin
