#!/usr/bin/env bash
# Installs what the project needs and is missing: the Debian packages listed in
# scripts/debian-packages.txt, Node.js when absent, and the npm packages pinned by
# package-lock.json. Quiet and quick when everything is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

apt_install() {
  export DEBIAN_FRONTEND=noninteractive
  if [ -z "${QORVANE_APT_UPDATED:-}" ]; then
    # Another apt run (a second build, an unattended upgrade) may hold the lock: wait for it.
    for _ in 1 2 3 4 5 6 7 8 9 10; do
      $SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq >/dev/null && break
      sleep 10
    done
    export QORVANE_APT_UPDATED=1
  fi
  echo "setup: installing $*" >&2
  $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "$@" >/dev/null
}

mapfile -t wanted < <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' scripts/debian-packages.txt)
missing=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then apt_install "${missing[@]}"; fi

# Node.js: the machine's own when present (Vite needs 20.19 or later), else Debian's.
if ! command -v node >/dev/null 2>&1; then apt_install nodejs npm; fi
if ! node -e 'const [a,b]=process.versions.node.split(".").map(Number); process.exit(a>20||(a===20&&b>=19)?0:1)'; then
  echo "setup: Node.js $(node --version) is too old; the interface build needs 20.19 or later" >&2
  exit 1
fi

# npm packages, exactly as locked; redone only when the lock file changes.
stamp=node_modules/.qorvane-lock-stamp
sum=$(sha256sum package-lock.json | cut -d' ' -f1)
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$sum" ]; then
  npm ci --no-audit --no-fund --loglevel=error >/dev/null
  echo "$sum" > "$stamp"
fi
