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
# `make install`: the library, the C interface and the Python module.
INSTALL_PACKAGES := cmake make g++ pkg-config libpng-dev zlib1g-dev python3-dev python3-numpy \
                    pybind11-dev
PREFIX ?= /usr/local
# The game's and the testbed's web pages (emscripten from Debian; Dear ImGui's source
# package for the testbed's panel) and their tests in headless Chromium.
# npm comes with some builds of nodejs (then its own package cannot be installed).
PAGES_PACKAGES := cmake make emscripten nodejs node-acorn libstb-dev chromium \
                  $(if $(shell command -v npm),,npm)
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
JOBS ?= $(shell nproc)
RELEASE := build/release
WEB := build/web
TEST := build/test
FUZZ := build/fuzz
LIB := build/lib

# Installs the missing packages of a list. Another apt-get or dpkg at work holds the
# package lock: apt-get install waits up to two minutes for it, and the index update,
# which gives up at once, is tried again every 5 s for as long.
define install_missing
	@missing=$$(for p in $(1); do dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "installing:" $$missing; \
	  for try in $$(seq 24); do \
	    err=$$($(SUDO) apt-get update -qq 2>&1 >/dev/null) && break; \
	    echo "$$err" | grep -q 'Could not get lock' || { echo "$$err" >&2; exit 1; }; \
	    [ $$try = 1 ] && echo "waiting for the package lock"; \
	    [ $$try = 24 ] && { echo "$$err" >&2; exit 1; }; \
	    sleep 5; \
	  done; \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get -o DPkg::Lock::Timeout=120 install -y -qq \
	    --no-install-recommends $$missing >/dev/null; \
	fi
endef

.PHONY: all deps run-deps testbed-deps web-deps configure build run testbed install test unit \
        fuzz bench web docs clean web-pages browser-deps serve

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

# The library, its C interface and the Python module (for /usr/bin/python3, whose NumPy
# Debian has), built in Release by the README's CMake line and installed into PREFIX:
# through sudo when not root and PREFIX, or the folder it will be made in, is not
# writable.
install:
	$(call install_missing,$(INSTALL_PACKAGES))
	cmake -S . -B $(LIB) -DCMAKE_BUILD_TYPE=Release -DSPRYMESH_DEV=OFF \
	  -DSPRYMESH_BUILD_PYTHON=ON >/dev/null
	cmake --build $(LIB) -j $(JOBS)
	@dir=$(abspath $(PREFIX)); while [ ! -e "$$dir" ]; do dir=$$(dirname "$$dir"); done; \
	as=; [ -w "$$dir" ] || as="$(SUDO)"; \
	echo "installing into $(PREFIX)"; $$as cmake --install $(LIB) --prefix $(abspath $(PREFIX)) >/dev/null

# Every test: a short bounded fuzzing run of each file loader, the JavaScript package
# and the web pages built (their tests run with the others), then the unit and
# end-to-end suites built with AddressSanitizer and UndefinedBehaviorSanitizer (last,
# so that their summary closes the output).
test: deps
	$(MAKE) --no-print-directory fuzz
	$(MAKE) --no-print-directory web browser-deps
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

# Everything web: the library in WebAssembly and the JavaScript package around it, in
# build/web/package (emcc's optimizer finds Debian's acorn through NODE_PATH), then the
# game's and the testbed's pages.
web: web-deps
	NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB) -DCMAKE_BUILD_TYPE=Release \
	  -DSPRYMESH_DEV=OFF >/dev/null
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB) -j $(JOBS) --target sprymesh_js
	@echo "JavaScript package: $(WEB)/package"
	$(MAKE) --no-print-directory web-pages

# The web pages, into build/web/game and build/web/testbed: the game, the testbed
# and the library compiled by emcc (a CMake project of its own, web/app). Dear
# ImGui's sources for the testbed's panel are those of the version Debian ships,
# from its source package (apt-get source, with a source list of its own).
PAGES_BUILD := build/web-app
IMGUI_SOURCE := build/web-src/imgui
web-pages:
	$(call install_missing,$(PAGES_PACKAGES))
	@if [ ! -f $(IMGUI_SOURCE)/imgui.cpp ]; then \
	  rm -rf build/web-src && mkdir -p build/web-src/lists/partial && cd build/web-src && \
	  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg]" \
	    "http://deb.debian.org/debian bookworm main" > sources.list && \
	  opts="-o Dir::Etc::SourceList=$$PWD/sources.list -o Dir::Etc::SourceParts=/dev/null \
	        -o Dir::State::Lists=$$PWD/lists" && \
	  apt-get $$opts update -qq && \
	  apt-get $$opts source --download-only -qq \
	    imgui=$$(dpkg-query -W -f='$${source:Version}' libimgui-dev) 2>/dev/null && \
	  mkdir imgui && tar -xf imgui_*.orig.tar.* -C imgui --strip-components=1; \
	fi
	NODE_PATH=/usr/share/nodejs emcmake cmake -S web/app -B $(PAGES_BUILD) \
	  -DCMAKE_BUILD_TYPE=Release -DPAGES_DIR=$(CURDIR)/build/web \
	  -DIMGUI_SOURCE_DIR=$(CURDIR)/$(IMGUI_SOURCE) >/dev/null
	NODE_PATH=/usr/share/nodejs cmake --build $(PAGES_BUILD) -j $(JOBS)
	@echo "pages: build/web/game/index.html build/web/testbed/index.html (make serve)"

# The pages' test driver (puppeteer-core, as the lockfile pins it; it drives Debian's
# chromium and downloads no browser of its own).
browser-deps:
	$(call install_missing,$(PAGES_PACKAGES))
	@cd tests/browser && if [ ! node_modules/.package-lock.json -nt package-lock.json ]; then \
	  PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error; fi

# A local static server for the pages, on 127.0.0.1; prints their addresses.
serve:
	@[ -f build/web/game/index.html ] || $(MAKE) --no-print-directory web-pages
	python3 web/app/serve.py build/web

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
