#!/usr/bin/env bash
# Runs every benchmark under bench/ and prints what each measures. Figures are
# compared within one run only (these machines are shared and noisy).
set -uo pipefail
cd "$(dirname "$0")/.."
status=0
run() {  # $1: title, rest: command
  local title=$1; shift
  echo
  echo "=== $title"
  "$@" || { echo "(benchmark failed: $*)"; status=1; }
}
[ -f bench/model.bench.ts ] && run "model: read + rollover + aggregates" npx vitest bench --run --config vitest.config.ts bench/model.bench.ts
[ -f bench/ui-click/run.mjs ] && run "interface: task click to next paint" node bench/ui-click/run.mjs
[ -f bench/overlay-tick/run.mjs ] && run "overlay: one tick beside JSON.parse" node bench/overlay-tick/run.mjs
[ -x bench/startup.sh ] && run "desktop: cold start and memory" bench/startup.sh
exit $status
