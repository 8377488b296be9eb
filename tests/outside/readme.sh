#!/usr/bin/env bash
# Runs the README's own commands as a reader would: every fenced `sh` block, in order,
# in one shell, from a copy of the clone (its files linked, no build folder), with a
# fresh prefix in a temporary folder for /opt/sprymesh and none of the variables the
# README does not set; demo.cpp is the README's C++ program. Then the README's Python
# example against the installed module.
set -euo pipefail
src=$(cd "$1" && pwd); launcher=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }
readme=$src/README.md
prefix=$work/prefix

mkdir "$work/clone"
for f in "$src"/* "$src"/.[!.]*; do
  [ -e "$f" ] || continue
  case $(basename "$f") in build|.git) ;; *) ln -s "$f" "$work/clone/" ;; esac
done
# The fenced blocks of one language, the whole README's in order.
blocks() { awk -v lang="$1" '/^```/ { if (inside) { inside = 0; next } if ($0 == "```" lang) { inside = 1; next } } inside' "$readme"; }
{ echo "PS4='+ \$(date +%T) '; set -x"; blocks sh | sed "s#/opt/sprymesh#$prefix#g"; } >"$work/commands.sh"
grep 'make install' "$work/commands.sh" >/dev/null || fail "no install command in the README's sh blocks"
grep 'pkg-config' "$work/commands.sh" >/dev/null || fail "no pkg-config command in the README's sh blocks"
# demo.cpp: the README's C++ block with a main().
awk '/^```cpp$/ { inside = 1; text = ""; next } /^```$/ && inside { inside = 0; if (text ~ /int main\(/) { printf "%s", text; exit } next }
     inside { text = text $0 "\n" }' "$readme" >"$work/clone/demo.cpp"
[ -s "$work/clone/demo.cpp" ] || fail "no C++ program in the README"
blocks python >"$work/clone/readme.py"

unset PKG_CONFIG_PATH PYTHONPATH LD_LIBRARY_PATH LIBRARY_PATH CPATH CMAKE_PREFIX_PATH
unset MAKEFLAGS MFLAGS MAKELEVEL
if [ -n "$launcher" ]; then
  export CMAKE_CXX_COMPILER_LAUNCHER=$launcher CMAKE_C_COMPILER_LAUNCHER=$launcher
  # ccache: the same file in another temporary folder is the same compilation.
  export CCACHE_BASEDIR=$work
fi
# The sanitizers of the suite's own build are not the reader's.
unset ASAN_OPTIONS UBSAN_OPTIONS LD_PRELOAD
cd "$work/clone"
bash -euo pipefail "$work/commands.sh" >"$work/log" 2>&1 ||
  { cat "$work/log"; fail "the README's commands"; }
grep '^+ ' "$work/log" >"$work/steps"  # each command with the time it started
grep '^step 400 centre' "$work/log" >/dev/null || { cat "$work/log"; fail "the C example's output"; }
version=$(sed -n 's/^project(SpryMesh VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
grep -x "$version" "$work/log" >/dev/null || { cat "$work/log"; fail "no version $version from Python"; }
[ -s pile-height.png ] || fail "no plot from the Python example"
[ -f "$prefix/lib/libsprymesh.a" ] || fail "not the static library by default"
# The README's Python block, against the module the README installed (it loads the
# wheel.smb that demo wrote).
PYTHONPATH=$prefix/lib/python3/dist-packages /usr/bin/python3 readme.py >"$work/log" 2>&1 ||
  { cat "$work/log"; fail "the README's Python block"; }
cat "$work/steps"
echo "ok: the README's commands against $(basename "$(ls "$prefix"/lib/python3/dist-packages/sprymesh*.so)")"
