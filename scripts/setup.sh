#!/usr/bin/env bash
# Installs what the project needs and is missing: the Debian packages listed in
# scripts/debian-packages.txt, a recent enough Node.js (scripts/setup-node.sh),
# and the npm packages pinned by package-lock.json. Quiet and quick when everything
# is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/lib.sh

mapfile -t wanted < <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' scripts/debian-packages.txt)
missing=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then apt_install "${missing[@]}"; fi

# Node.js: the machine's own when it is recent enough, else one fetched into build/node.
scripts/setup-node.sh
. scripts/lib.sh

# npm packages, exactly as locked; redone only when the lock file changes.
stamp=node_modules/.qorvane-lock-stamp
sum=$(sha256sum package-lock.json | cut -d' ' -f1)
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$sum" ]; then
  npm ci --no-audit --no-fund --loglevel=error >/dev/null
  echo "$sum" > "$stamp"
fi
