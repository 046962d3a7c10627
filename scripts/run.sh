#!/usr/bin/env bash
# Starts the program (make run builds it first).
#
# With a DISPLAY: runs build/cmake/qorvane in the foreground, with the user's own
# home and data, and ends with its exit status.
#
# Without a DISPLAY (a server, CI): scripts/run-headless.mjs starts the private
# desktop of the desktop tests (X server Xvfb 1920x1080, window manager openbox,
# a private D-Bus session), runs the program, waits until its page has painted,
# saves a screenshot to build/screenshot.png, prints that path, quits the program
# cleanly and removes everything it started. This run uses a temporary HOME and
# XDG directories, so it neither reads nor changes the user's stored data;
# QORVANE_RUN_OWN_HOME=1 keeps the user's own.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
BUILD=build/cmake

if [ -n "${DISPLAY:-}" ]; then
  exec "$BUILD/qorvane" "$@"
fi

for tool in Xvfb openbox dbus-daemon import xprop node; do
  command -v "$tool" >/dev/null || { echo "run: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done
[ -x "$BUILD/qorvane-testable" ] || { echo "run: $BUILD/qorvane-testable is missing: run make build" >&2; exit 1; }
# The private desktop of the desktop tests (e2e/desktop/harness.ts) runs it.
exec node scripts/run-headless.mjs "$@"
