#!/usr/bin/env bash
# Builds the Debian package with CPack and checks it with lintian.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
BUILD=build/cmake
rm -rf "$BUILD/package"
(cd "$BUILD" && cpack -G DEB >../package.log 2>&1) || { cat build/package.log >&2; exit 1; }
deb=$(ls "$BUILD"/package/*.deb)
# Errors fail the build; warnings and notes are shown.
if ! lintian --fail-on error --suppress-tags-from-file packaging/lintian-suppress "$deb"; then
  echo "lintian found errors in $deb" >&2
  exit 1
fi
echo "$deb"
