#!/usr/bin/env bash
# Installs what the named needs take and is missing, then a recent enough Node.js
# (scripts/setup-node.sh) and the npm packages pinned by package-lock.json. Quiet
# and quick when everything is already there.
#
#   scripts/setup.sh [NEED…]        NEED: build, run, desktop, browser, lint, windows,
#                                   package, package-windows, fuzz, or all
#   scripts/setup.sh --list NEED…   prints the Debian packages those needs take
#
# Each need is a list of Debian packages in scripts/packages/NEED.txt (one a line,
# '#' starts a comment); the Makefile says which needs each command has.
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/lib.sh

list=0
if [ "${1:-}" = "--list" ]; then list=1; shift; fi
needs=("$@")
if [ "${needs[*]:-}" = "all" ]; then
  needs=()
  for file in scripts/packages/*.txt; do needs+=("$(basename "$file" .txt)"); done
fi
wanted=()
for need in ${needs[@]+"${needs[@]}"}; do
  file=scripts/packages/$need.txt
  if [ ! -f "$file" ]; then
    known=$(cd scripts/packages && ls -- *.txt | sed 's/\.txt$//' | tr '\n' ' ')
    echo "setup: no need called \"$need\" (scripts/packages has: ${known}all)" >&2
    exit 2
  fi
  mapfile -t -O "${#wanted[@]}" wanted < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' -e '/^$/d' "$file")
done
mapfile -t wanted < <(printf '%s\n' ${wanted[@]+"${wanted[@]}"} | awk 'NF && !seen[$0]++')
if [ "$list" = 1 ]; then
  printf '%s\n' ${wanted[@]+"${wanted[@]}"}
  exit 0
fi

mapfile -t missing < <(missing_packages ${wanted[@]+"${wanted[@]}"})
if [ ${#missing[@]} -gt 0 ]; then apt_install "${missing[@]}"; fi

# Node.js: the machine's own when it is recent enough, else one fetched into build/node.
scripts/setup-node.sh
. scripts/lib.sh

# npm packages, exactly as locked; redone only when the lock file changes.
stamp=node_modules/.qorvane-lock-stamp
sum=$(sha256sum package-lock.json | cut -d' ' -f1)
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$sum" ]; then
  echo "setup: installing the npm packages pinned by package-lock.json" >&2
  npm_ci .
  echo "$sum" > "$stamp"
fi
