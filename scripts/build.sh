#!/usr/bin/env bash
# Configures (once) and builds the desktop program and the C++ tests. Silent
# unless something fails; the full log is build/build.log. Under CI (CI set)
# compiler warnings are errors (QORVANE_WERROR).
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
BUILD=build/cmake
mkdir -p build
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  werror=OFF
  if [ -n "${CI:-}" ]; then werror=ON; fi
  if ! cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DQORVANE_WERROR=$werror >build/configure.log 2>&1; then
    cat build/configure.log >&2
    exit 1
  fi
fi
if ! cmake --build "$BUILD" -j "$(nproc)" >build/build.log 2>&1; then
  grep -E 'error|Error|undefined reference' build/build.log | head -60 >&2
  echo "build failed: see build/build.log" >&2
  exit 1
fi
