#!/usr/bin/env bash
# Rewrites the project's own sources the way the lint suite wants them: Prettier
# for the TypeScript, scripts and stylesheets, clang-format for the C++.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
npx prettier --write --log-level warn "${PRETTIER_FILES[@]}"
cpp_sources | xargs clang-format -i
