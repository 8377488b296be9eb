#!/usr/bin/env bash
# Installs the build tree into a scratch prefix, then configures, builds and runs two
# outside projects against it, as users of the installed package do: one of physics
# only, with SDL2 and OpenGL made unfindable so that the package must not ask for
# them, whose link line must hold neither; the C example against the component c;
# the installed Python module, when there is one; and, when the build has the window
# library (third argument 1), one that opens a window.
set -euo pipefail
# Checks read their whole input (grep >/dev/null, not grep -q): under pipefail a grep
# that stops at its first match fails the writer it left with SIGPIPE.
build_dir=$1; flags=${2:-}; window=${3:-1}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }
cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
configure() {  # configure DIR [ARGS...]
  local dir=$1; shift
  cmake -S "$here" -B "$dir" -DCMAKE_PREFIX_PATH="$work/prefix" \
        -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" "$@" >"$work/log" 2>&1 ||
    { cat "$work/log"; fail "configuring $(basename "$dir")"; }
  cmake --build "$dir" >"$work/log" 2>&1 || { cat "$work/log"; fail "building $(basename "$dir")"; }
}

configure "$work/physics" -DCMAKE_DISABLE_FIND_PACKAGE_SDL2=ON \
          -DCMAKE_DISABLE_FIND_PACKAGE_OpenGL=ON
link=$(find "$work/physics" -path '*demo.dir/link.txt')
[ -f "$link" ] || fail "no link line for demo"
if grep -Eio '[^ ]*(sdl|libgl|opengl)[^ ]*' "$link"; then fail "physics-only link line"; fi
if ldd "$work/physics/demo" | grep -Ei 'libSDL|libGL|libOpenGL'; then fail "physics-only libraries"; fi
"$work/physics/demo"

# The C example against the component c; it links the C library alone.
configure "$work/c" -DOUTSIDE_C=ON -DEXAMPLE_C="$here/../../examples/c/ring_drop.c" \
          -DCMAKE_C_FLAGS="$flags"
"$work/c/ring_drop" | grep '^step 400 centre' >/dev/null || fail "the C example"
ldd "$work/c/ring_drop" | grep 'libsprymesh_c\.so\.1' >/dev/null || fail "the C example without libsprymesh_c.so.1"

# The Python module, when built, from the prefix's site folder.
site=$(find "$work/prefix" -name 'sprymesh*.so' -path '*-packages/*' | head -1)
if [ -n "$site" ]; then
  preload=""  # a sanitized module needs its runtimes loaded before the interpreter's
  [ -z "$flags" ] || preload="$(g++ -print-file-name=libasan.so) $(g++ -print-file-name=libstdc++.so)"
  out=$(cd "$work" && LD_PRELOAD=$preload ASAN_OPTIONS=detect_leaks=0 PYTHONPATH=$(dirname "$site") \
        ${SPRYMESH_PYTHON:-/usr/bin/python3} -c \
        'import sprymesh; w = sprymesh.World(100, 100); print("python", sprymesh.__version__)') ||
    fail "importing the installed Python module"
  echo "$out"
fi

[ "$window" = 1 ] || exit 0
configure "$work/window" -DOUTSIDE_WINDOW=ON
ldd "$work/window/window_demo" | grep libSDL2 >/dev/null || fail "the window program has no SDL2"
# The GL driver keeps allocations of its own to the end.
SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0 "$work/window/window_demo"
