# The commands of the README: `make run`, `make testbed` and `make test`. Each
# installs the Debian packages it needs that are missing first (with sudo only when
# not root): `make run` and `make testbed` only what building and running the game or
# the testbed (with its panel's Dear ImGui) takes, `make test` also the test
# frameworks, the fuzzing compiler and the virtual display tools.

RUN_PACKAGES := cmake make g++ pkg-config libsdl2-dev libpng-dev zlib1g-dev libgl-dev \
                libgl1-mesa-dri
# The testbed's panel: Dear ImGui (its library, and its OpenGL 2 renderer's source).
TESTBED_PACKAGES := $(RUN_PACKAGES) libimgui-dev
TEST_PACKAGES := $(TESTBED_PACKAGES) libgtest-dev libgmock-dev libbenchmark-dev clang \
                 libclang-rt-14-dev xvfb xauth xdotool imagemagick \
                 python3-dev python3-pytest python3-numpy pybind11-dev python3-matplotlib
# The WebAssembly build and its JavaScript package: emscripten (its optimizer needs
# acorn), Node for the package's tests, stb's PNG code for WebAssembly.
WEB_PACKAGES := emscripten node-acorn nodejs libstb-dev
TEST_PACKAGES += $(WEB_PACKAGES)
DOCS_PACKAGES := cmake make g++ libpng-dev zlib1g-dev doxygen
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
JOBS ?= $(shell nproc)
RELEASE := build/release
WEB := build/web
TEST := build/test
FUZZ := build/fuzz

# Installs the missing packages of a list.
define install_missing
	@missing=$$(for p in $(1); do dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "installing:" $$missing; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing >/dev/null; \
	fi
endef

.PHONY: all deps run-deps testbed-deps web-deps configure build run testbed test unit fuzz bench web \
        docs clean

all: build

run-deps:
	$(call install_missing,$(RUN_PACKAGES))

testbed-deps:
	$(call install_missing,$(TESTBED_PACKAGES))

deps:
	$(call install_missing,$(TEST_PACKAGES))

configure: run-deps
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DSPRYMESH_BUILD_TESTS=OFF \
	  -DSPRYMESH_BUILD_TOOLS=OFF -DSPRYMESH_BUILD_PYTHON=OFF >/dev/null

build: configure
	cmake --build $(RELEASE) -j $(JOBS)

run: configure
	cmake --build $(RELEASE) -j $(JOBS) --target squidge-orb
	./$(RELEASE)/game/squidge-orb

testbed: testbed-deps configure
	cmake --build $(RELEASE) -j $(JOBS) --target sprymesh-testbed
	./$(RELEASE)/testbed/sprymesh-testbed

# Every test: a short bounded fuzzing run of each file loader, the JavaScript package
# built (its tests run with the others), then the unit and end-to-end suites built with
# AddressSanitizer and UndefinedBehaviorSanitizer (last, so that their summary closes
# the output).
test: deps
	$(MAKE) --no-print-directory fuzz
	$(MAKE) --no-print-directory web
	$(MAKE) --no-print-directory unit

unit:
	cmake -S . -B $(TEST) -DCMAKE_BUILD_TYPE=Debug -DSPRYMESH_SANITIZE=ON \
	  -DPython3_EXECUTABLE=/usr/bin/python3 >/dev/null
	cmake --build $(TEST) -j $(JOBS)
	cd $(TEST) && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j $(JOBS)

fuzz:
	@if grep -q add_executable tests/fuzz.cmake; then \
	  CC=clang CXX=clang++ cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DSPRYMESH_FUZZ=ON -DSPRYMESH_BUILD_TESTS=OFF -DSPRYMESH_BUILD_GAME=OFF \
	    -DSPRYMESH_BUILD_TOOLS=OFF -DSPRYMESH_BUILD_TESTBED=OFF >/dev/null && \
	  cmake --build $(FUZZ) -j $(JOBS) && \
	  cd $(FUZZ) && ctest --output-on-failure -L fuzz; \
	fi

web-deps:
	$(call install_missing,$(WEB_PACKAGES))
	@command -v npm >/dev/null || $(SUDO) DEBIAN_FRONTEND=noninteractive apt-get install -y -qq npm >/dev/null

# The library in WebAssembly and the JavaScript package around it, in build/web/package
# (emcc's optimizer finds Debian's acorn through NODE_PATH).
web: web-deps
	NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB) -DCMAKE_BUILD_TYPE=Release \
	  -DSPRYMESH_DEV=OFF >/dev/null
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB) -j $(JOBS) --target sprymesh_js
	@echo "JavaScript package: $(WEB)/package"

# The API reference, from the public headers' /// comments, into build/docs/docs/html.
docs:
	$(call install_missing,$(DOCS_PACKAGES))
	cmake -S . -B build/docs -DSPRYMESH_DEV=OFF >/dev/null
	cmake --build build/docs --target docs
	@echo "API reference: build/docs/docs/html/index.html"

bench: deps
	cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DSPRYMESH_BUILD_TESTS=OFF \
	  -DSPRYMESH_BUILD_PYTHON=OFF -DSPRYMESH_BUILD_BENCH=ON >/dev/null
	cmake --build build/bench -j $(JOBS)

clean:
	rm -rf build
