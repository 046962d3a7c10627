#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (address and undefined-behaviour
# sanitizers) into build/fuzz, runs each for FUZZ_SECONDS (default 60) starting
# from its committed seed corpus, and prints executions and crashes per target.
# Exits non-zero when a target crashed or could not be built. Crash inputs are
# kept in build/fuzz/crashes/.
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
SECONDS_PER_TARGET=${FUZZ_SECONDS:-60}
OUT=build/fuzz
TARGETS=(command_decode_fuzz asset_path_fuzz json_answer_fuzz page_request_fuzz)
CXX=${FUZZ_CXX:-clang++}
mkdir -p "$OUT/crashes"

# The asset table is generated from the interface build, as in the program.
if [ ! -f build/web/index.html ]; then
  npx vite build --logLevel warn || { echo "fuzz: interface build failed" >&2; exit 1; }
fi
BROTLI_ENC=$(pkg-config --cflags --libs libbrotlienc)
BROTLI_DEC=$(pkg-config --cflags --libs libbrotlidec)
: >"$OUT/build.log"
if [ ! -x "$OUT/embed_assets" ] || [ src/tools/embed_assets.cpp -nt "$OUT/embed_assets" ] || [ src/tools/sha256.h -nt "$OUT/embed_assets" ]; then
  $CXX -std=c++20 -O2 -Isrc/tools src/tools/embed_assets.cpp $BROTLI_ENC -o "$OUT/embed_assets" 2>>"$OUT/build.log" ||
    { cat "$OUT/build.log" >&2; exit 1; }
fi
"$OUT/embed_assets" build/web "$OUT/builtin_assets.cpp.new" || exit 1
if cmp -s "$OUT/builtin_assets.cpp.new" "$OUT/builtin_assets.cpp"; then rm "$OUT/builtin_assets.cpp.new"; else mv "$OUT/builtin_assets.cpp.new" "$OUT/builtin_assets.cpp"; fi

FLAGS=(-std=c++20 -g -O1 -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -Isrc/lib)
# Objects are rebuilt only when their source or any library header is newer.
newest_header=$(ls -t src/lib/*.h | head -1)
compile() {  # $1: source, $2: object
  if [ ! -f "$2" ] || [ "$1" -nt "$2" ] || [ "$newest_header" -nt "$2" ]; then
    $CXX "${FLAGS[@]}" -c "$1" -o "$2" 2>>"$OUT/build.log" || { echo "fuzz: compiling $1 failed" >&2; grep error "$OUT/build.log" | head -20 >&2; exit 1; }
  fi
}
objects=()
for src in src/lib/assets.cpp src/lib/commands.cpp src/lib/displays.cpp src/lib/durable.cpp src/lib/utf8.cpp src/lib/serial_executor.cpp src/lib/shell.cpp src/lib/web_rules.cpp "$OUT/builtin_assets.cpp"; do
  obj="$OUT/obj/$(basename "$src" .cpp).o"
  mkdir -p "$OUT/obj"
  compile "$src" "$obj"
  objects+=("$obj")
done
for t in "${TARGETS[@]}"; do
  compile "fuzz/$t.cpp" "$OUT/obj/$t.o"
  if ! $CXX -fsanitize=fuzzer,address,undefined "$OUT/obj/$t.o" "${objects[@]}" $BROTLI_DEC -o "$OUT/$t" 2>>"$OUT/build.log"; then
    echo "fuzz: linking $t failed" >&2
    exit 1
  fi
done

status=0
printf '%-22s %12s %8s\n' target executions crashes
for t in "${TARGETS[@]}"; do
  work="$OUT/corpus/$t"
  mkdir -p "$work"
  rm -f "$OUT/crashes/$t"-*
  dict=()
  [ -f "fuzz/$t.dict" ] && dict=(-dict="fuzz/$t.dict")
  # New inputs go to the working corpus; the committed seeds are only read.
  "$OUT/$t" "${dict[@]}" -max_total_time="$SECONDS_PER_TARGET" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 \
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
