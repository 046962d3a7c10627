#!/usr/bin/env bash
# Starts the program (make run builds it first).
#
# With a DISPLAY: runs build/cmake/qorvane in the foreground, with the user's own
# home and data, and ends with its exit status.
#
# Without a DISPLAY (a server, CI): starts a private X server (Xvfb 1920x1080),
# a window manager (openbox) and a private D-Bus session, runs the program,
# waits until its page has painted, saves a screenshot to build/screenshot.png,
# prints that path, quits the program cleanly and removes everything it started.
# This run uses a temporary HOME and XDG directories, so it neither reads nor
# changes the user's stored data; QORVANE_RUN_OWN_HOME=1 keeps the user's own.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=build/cmake

if [ -n "${DISPLAY:-}" ]; then
  exec "$BUILD/qorvane" "$@"
fi

for tool in Xvfb openbox dbus-daemon import node; do
  command -v "$tool" >/dev/null || { echo "run: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done
[ -x "$BUILD/qorvane-testable" ] || { echo "run: $BUILD/qorvane-testable is missing: run make build" >&2; exit 1; }

WORK=$(mktemp -d -t qorvane-run-XXXXXX)
PIDS=()
cleanup() {
  local pid
  for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do
    pid=${PIDS[i]}
    kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null || true
  done
  sleep 0.3
  for pid in "${PIDS[@]}"; do kill -KILL -- "-$pid" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir -p "$WORK/run" && chmod 700 "$WORK/run"
if [ "${QORVANE_RUN_OWN_HOME:-}" != "1" ]; then
  mkdir -p "$WORK/home" "$WORK/data" "$WORK/cache" "$WORK/config"
  export HOME="$WORK/home" XDG_DATA_HOME="$WORK/data" XDG_CACHE_HOME="$WORK/cache" XDG_CONFIG_HOME="$WORK/config"
fi
export XDG_RUNTIME_DIR="$WORK/run" NO_AT_BRIDGE=1

# Each helper in its own process group, so cleanup takes its children along.
start() { setsid "$@" & PIDS+=($!); }

# X server on a free display (Xvfb picks it and writes the number to fd 3).
exec 3>"$WORK/display"
start Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset >/dev/null 2>&1
exec 3>&-
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
[ -s "$WORK/display" ] || { echo "run: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -1 "$WORK/display")"

# A private session bus that activates no services.
cat >"$WORK/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$WORK/run</listen>
  <auth>EXTERNAL</auth>
  <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
CONF
start dbus-daemon --config-file="$WORK/bus.conf" --nofork --print-address=1 >"$WORK/bus-address" 2>/dev/null
for _ in $(seq 100); do [ -s "$WORK/bus-address" ] && break; sleep 0.1; done
export DBUS_SESSION_BUS_ADDRESS=$(head -1 "$WORK/bus-address")

start openbox --sm-disable >/dev/null 2>&1

# The testable build tells through its seam when the page has painted.
export QORVANE_TEST_SOCKET="$WORK/seam.sock"
start "$BUILD/qorvane-testable" "$@"
PROGRAM=${PIDS[-1]}

seam() {  # $1: request JSON; prints the answer's value, fails on an error answer
  node -e '
    const s = require("net").createConnection(process.argv[1]);
    let buf = "";
    s.on("error", () => process.exit(2));
    s.on("connect", () => s.write(process.argv[2] + "\n"));
    s.on("data", (c) => {
      buf += c;
      const nl = buf.indexOf("\n");
      if (nl < 0) return;
      const reply = JSON.parse(buf.slice(0, nl));
      s.end();
      if (!reply.ok) { console.error(reply.error); process.exit(1); }
      console.log(JSON.stringify(reply.value));
      process.exit(0);
    });
    setTimeout(() => process.exit(3), 10000);
  ' "$QORVANE_TEST_SOCKET" "$1"
}

painted=""
for _ in $(seq 1200); do  # up to two minutes on a busy machine
  kill -0 "$PROGRAM" 2>/dev/null || { wait "$PROGRAM" || true; echo "run: the program ended before its page painted" >&2; exit 1; }
  if answer=$(seam '{"id":1,"op":"painted"}' 2>/dev/null) && [[ $answer == *'"painted":true'* ]]; then painted=1; break; fi
  sleep 0.1
done
[ -n "$painted" ] || { echo "run: the page did not paint" >&2; exit 1; }

mkdir -p build
import -window root "$ROOT/build/screenshot.png"
echo "$ROOT/build/screenshot.png"

# Quit as the tray menu's "종료" does, and expect a clean end.
seam '{"id":2,"op":"tray","action":"menu-quit"}' >/dev/null
status=0
for _ in $(seq 200); do kill -0 "$PROGRAM" 2>/dev/null || break; sleep 0.1; done
wait "$PROGRAM" || status=$?
if [ "$status" -ne 0 ]; then echo "run: the program ended with status $status" >&2; exit 1; fi
exit 0
