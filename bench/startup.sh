#!/usr/bin/env bash
# Cold start to first paint and peak memory of the program, beside Debian's bare
# WebKitGTK MiniBrowser showing the same page, then the idle CPU with the overlay
# on. Prints a table.
#   bench/startup.sh [runs]    (default 5 runs of each)
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/cmake/qorvane-testable ] || { echo "startup: build first (make build)" >&2; exit 1; }
[ -f build/web/index.html ] || { echo "startup: build the interface first (make web)" >&2; exit 1; }
exec node bench/startup/run.mjs "${1:-5}"
