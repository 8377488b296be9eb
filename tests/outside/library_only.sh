#!/usr/bin/env bash
# Builds and installs the library alone, as the README's command line does, shared,
# with SDL2, OpenGL, GoogleTest, Google Benchmark, Python and Doxygen made
# unfindable; then checks the sonames and that a C++ and a C program build against
# the installed tree through pkg-config alone and run (the run path is pkg-config's).
set -euo pipefail
# Checks read their whole input (grep >/dev/null, not grep -q): under pipefail a grep
# that stops at its first match fails the writer it left with SIGPIPE.
src=$1; launcher=${2:-}
work=${SPRYMESH_TEST_WORK:-$(mktemp -d)}
[ -n "${SPRYMESH_TEST_WORK:-}" ] || trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }
unfindable=()
for p in SDL2 OpenGL GTest benchmark Python3 pybind11 Doxygen; do
  unfindable+=("-DCMAKE_DISABLE_FIND_PACKAGE_$p=ON")
done
launch=()
if [ -n "$launcher" ]; then
  launch=("-DCMAKE_CXX_COMPILER_LAUNCHER=$launcher" "-DCMAKE_C_COMPILER_LAUNCHER=$launcher")
  export CCACHE_BASEDIR=$work  # ccache: the same file in another temporary folder
fi
# The README's line, with this test's folders and BUILD_SHARED_LIBS.
cmake -S "$src" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DSPRYMESH_DEV=OFF \
      -DBUILD_SHARED_LIBS=ON "${unfindable[@]}" "${launch[@]}" >"$work/log" 2>&1 &&
  cmake --build "$work/build" -j 2 >>"$work/log" 2>&1 &&
  cmake --install "$work/build" --prefix "$work/prefix" >>"$work/log" 2>&1 ||
  { cat "$work/log"; fail "the library alone does not build and install"; }
lib=$(find "$work/prefix" -name 'libsprymesh.so.*.*.*' | head -1)
[ -n "$lib" ] || fail "no shared libsprymesh"
readelf -d "$lib" | grep 'SONAME.*libsprymesh\.so\.[0-9]*\.[0-9]*\]' >/dev/null || fail "libsprymesh soname"
clib=$(find "$work/prefix" -name 'libsprymesh_c.so.*.*' | head -1)
[ -n "$clib" ] || fail "no libsprymesh_c"
readelf -d "$clib" | grep 'SONAME.*libsprymesh_c\.so\.[0-9]*\]' >/dev/null || fail "libsprymesh_c soname"
if find "$work/prefix" | grep -Ei 'sdl|window|gtest'; then fail "window or test files installed"; fi

export PKG_CONFIG_PATH=$(dirname "$(find "$work/prefix" -name sprymesh.pc)")
cat >"$work/demo.cpp" <<'CPP'
#include <sprymesh.h>
#include <cstdio>
int main() {
    sm::HostStart(sm::HOST_BACKEND_HEADLESS);
    sm::LibraryStart();
    sm::PhysicsCreate(800, 600, 0.1f, 0, 2);
    auto a = sm::MassCreate(100, 100, 1, 5, 0.5f, -1), b = sm::MassCreate(140, 100, 1, 5, 0.5f, -1);
    auto body = sm::BodyCreate();
    sm::ConstraintAssign(sm::ConstraintCreate(a, b, -1, 1), *body);
    for (int s = 0; s < 100; ++s) sm::PhysicsUpdate();
    std::printf("%s %g\n", SM_VERSION, sm::MassGetY(a));
    return sm::MassGetY(a) == 595 ? 0 : 1;
}
CPP
# shellcheck disable=SC2046
g++ -std=c++17 "$work/demo.cpp" -o "$work/demo" $(pkg-config --cflags --libs sprymesh) ||
  fail "C++ program through pkg-config"
"$work/demo" || fail "the C++ program"

# The C example through pkg-config, strict C99.
# shellcheck disable=SC2046
gcc -std=c99 -Wall -Wextra -pedantic -Werror "$src/examples/c/ring_drop.c" -o "$work/ring_drop" \
    $(pkg-config --cflags --libs sprymesh_c) -lm || fail "C program through pkg-config"
"$work/ring_drop" | grep '^step 400 centre' >/dev/null || fail "the C program"
echo "ok: $(basename "$lib"), $(basename "$clib"), C++ and C programs through pkg-config"
