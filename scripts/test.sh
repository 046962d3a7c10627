#!/usr/bin/env bash
# Runs every test suite (or the ones named: cpp windows unit browser desktop package) and ends
# with one summary line of all tests: "tests: N passed, M failed".
set -uo pipefail
cd "$(dirname "$0")/.."
RESULTS=build/test-results
mkdir -p "$RESULTS"
suites=("$@")
[ ${#suites[@]} -gt 0 ] || suites=(cpp windows unit browser desktop package)

passed=0
failed=0
failed_suites=()

count_vitest() {  # $1: json report
  node -e '
    const r = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
    const failedFiles = (r.testResults || []).filter(f => f.status === "failed" && (f.assertionResults || []).length === 0).length;
    console.log(r.numPassedTests, r.numFailedTests + failedFiles);
  ' "$1" 2>/dev/null || echo "0 1"
}

count_ctest() {  # $1: suite name, $2: its output, $3: its exit status
  local line total bad
  line=$(tr -d '\r' <"$2" | grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' | tail -1)
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
  bad=$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$line")
  # No summary line: the build or the run failed before the tests (one failure, nothing passed).
  if [ -z "$line" ]; then total=1; bad=1; fi
  passed=$((passed + total - bad)); failed=$((failed + bad))
  if [ "$3" -ne 0 ] || [ "$bad" -ne 0 ]; then failed_suites+=("$1"); fi
}

run_vitest() {  # $1: suite name, $2: config
  local report="$RESULTS/$1.json"
  rm -f "$report"
  npx vitest run --config "$2" --reporter=default --reporter=json --outputFile.json="$report"
  local rc=$?
  local counts
  if [ -f "$report" ]; then counts=$(count_vitest "$report"); else counts="0 1"; fi
  set -- "$1" $counts
  passed=$((passed + $2)); failed=$((failed + $3))
  if [ $rc -ne 0 ] || [ "$3" -ne 0 ]; then failed_suites+=("$1"); fi
}

for suite in "${suites[@]}"; do
  echo "=== $suite"
  case "$suite" in
    cpp)
      ctest --test-dir build/cmake --output-on-failure -j "$(nproc)" 2>&1 | tee "$RESULTS/ctest.log"
      count_ctest cpp "$RESULTS/ctest.log" "${PIPESTATUS[0]}"
      ;;
    windows)
      # The core and its unit tests cross-compiled for Windows, run under Wine.
      scripts/windows-core.sh 2>&1 | tee "$RESULTS/windows.log"
      count_ctest windows "$RESULTS/windows.log" "${PIPESTATUS[0]}"
      ;;
    unit)
      # The TypeScript check is part of this suite: a type error fails it.
      if ! npx tsc --noEmit -p tsconfig.json; then
        echo "typecheck failed"; failed=$((failed + 1)); failed_suites+=(typecheck)
      fi
      run_vitest unit vitest.config.ts ;;
    browser) run_vitest browser vitest.browser.config.ts ;;
    desktop) run_vitest desktop vitest.desktop.config.ts ;;
    package)
      # Build the Debian package (lintian-checked), then install, start and remove it.
      if scripts/package.sh; then
        run_vitest package vitest.package.config.ts
      else
        echo "package build failed"; failed=$((failed + 1)); failed_suites+=(package)
      fi
      ;;
    *) echo "unknown suite $suite" >&2; failed=$((failed + 1)); failed_suites+=("$suite") ;;
  esac
done

echo
if [ ${#failed_suites[@]} -gt 0 ]; then echo "failing suites: ${failed_suites[*]}"; fi
echo "tests: $passed passed, $failed failed"
[ ${#failed_suites[@]} -eq 0 ] && [ "$failed" -eq 0 ]
