#!/usr/bin/env bash
# Configures (once) and builds the desktop program and the C++ tests. Silent
# unless something fails; the full log is build/build.log.
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD=build/cmake
mkdir -p build
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  if ! cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >build/configure.log 2>&1; then
    cat build/configure.log >&2
    exit 1
  fi
fi
if ! cmake --build "$BUILD" -j "$(nproc)" >build/build.log 2>&1; then
  grep -E 'error|Error|undefined reference' build/build.log | head -60 >&2
  echo "build failed: see build/build.log" >&2
  exit 1
fi
