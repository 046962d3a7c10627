#!/usr/bin/env bash
# Configures (once) and builds the desktop program and the C++ tests, with a line
# every few seconds saying how far it is (lib.sh: wait_with_progress); the full log
# is build/build.log. Under CI (CI set) compiler warnings are errors (QORVANE_WERROR).
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
BUILD=build/cmake
mkdir -p build
# What CMake is doing: its last line so far.
last_line() { tail -n 1 "$1"; }
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  werror=OFF
  if [ -n "${CI:-}" ]; then werror=ON; fi
  cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DQORVANE_WERROR=$werror >build/configure.log 2>&1 &
  if ! wait_with_progress $! build "configuring" last_line build/configure.log; then
    cat build/configure.log >&2
    exit 1
  fi
fi
# How far the build is: CMake's last "[ NN%]" line, shortened to the percentage and the file.
build_status() {  # $1: the build's log
  sed -n 's/^\[ *\([0-9]*%\)\] [A-Za-z ]* \([^ ]*\)$/\1 \2/p' "$1" | tail -1 | sed 's#CMakeFiles/[^ ]*\.dir/##; s#\.o$##'
}
cmake --build "$BUILD" -j "$(nproc)" >build/build.log 2>&1 &
if ! wait_with_progress $! build "compiling" build_status build/build.log; then
  grep -E 'error|Error|undefined reference' build/build.log | head -60 >&2
  echo "build failed: see build/build.log" >&2
  exit 1
fi
