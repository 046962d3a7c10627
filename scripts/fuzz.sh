#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (the core library and the
# targets instrumented, with the address and undefined-behaviour sanitizers) into
# build/fuzz from the project's own CMake lists, runs each for FUZZ_SECONDS
# (default 60) starting from its committed seed corpus, and prints executions and
# crashes per target. Exits non-zero when a target crashed or could not be built.
# Crash inputs are kept in build/fuzz/crashes/.
#   scripts/fuzz.sh --build   only builds the targets (the test suite runs them briefly)
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
SECONDS_PER_TARGET=${FUZZ_SECONDS:-60}
OUT=build/fuzz
TARGETS=(command_decode_fuzz asset_path_fuzz json_answer_fuzz page_request_fuzz)
mkdir -p "$OUT/crashes"

# The asset table is generated from the interface build, as in the program.
if [ ! -f build/web/index.html ]; then
  npx vite build --logLevel warn || { echo "fuzz: interface build failed" >&2; exit 1; }
fi
if [ ! -f "$OUT/CMakeCache.txt" ] &&
  ! cmake -S . -B "$OUT" -DQORVANE_BACKEND=none -DQORVANE_FUZZ=ON -DCMAKE_CXX_COMPILER="${FUZZ_CXX:-clang++}" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$OUT/configure.log" 2>&1; then
  cat "$OUT/configure.log" >&2
  exit 1
fi
build_args=()
for t in "${TARGETS[@]}"; do build_args+=(--target "$t"); done
if ! cmake --build "$OUT" -j "$(nproc)" "${build_args[@]}" >"$OUT/build.log" 2>&1; then
  grep -E 'error|Error|undefined reference' "$OUT/build.log" | head -40 >&2
  echo "fuzz: build failed: see $OUT/build.log" >&2
  exit 1
fi
[ "${1:-}" = "--build" ] && exit 0

status=0
printf '%-22s %12s %8s\n' target executions crashes
for t in "${TARGETS[@]}"; do
  work="$OUT/corpus/$t"
  mkdir -p "$work"
  rm -f "$OUT/crashes/$t"-*
  dict=()
  [ -f "fuzz/$t.dict" ] && dict=(-dict="fuzz/$t.dict")
  # New inputs go to the working corpus; the committed seeds are only read.
  "$OUT/fuzz/$t" "${dict[@]}" -max_total_time="$SECONDS_PER_TARGET" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$OUT/crashes/$t-" "$work" "fuzz/corpus/$t" >"$OUT/$t.log" 2>&1
  rc=$?
  execs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$OUT/$t.log" | grep -oE '[0-9]+$' | tail -1)
  crashes=$(find "$OUT/crashes" -name "$t-*" -type f | wc -l)
  if [ "$rc" -ne 0 ] && [ "$crashes" -eq 0 ]; then crashes=1; fi
  printf '%-22s %12s %8s\n' "$t" "${execs:-0}" "$crashes"
  if [ "$crashes" -ne 0 ]; then
    status=1
    echo "  see $OUT/$t.log and $OUT/crashes/" >&2
  fi
done
exit $status
