#!/usr/bin/env bash
# Cross-compiles the Windows program (src/platform/win32 on the core), the asset
# build tool and the unit tests for 64-bit Windows with mingw-w64, and runs the
# tests under Wine on a private X server (Xvfb). Prints ctest's output (its "N
# tests failed out of M" line is what scripts/test.sh counts); the build's own log
# is build/windows.log.
#
#   scripts/windows-core.sh          build everything and run the tests
#   scripts/windows-core.sh test -R X  the tests whose names match X only
#   scripts/windows-core.sh build    build the two programs only (`make windows`):
#                                    build/windows/bin/Qorvane.exe beside its
#                                    WebView2Loader.dll, and Qorvane-testable.exe,
#                                    with the dialog driver the installer's tests
#                                    press its pages with
#
#   build/windows-sysroot/  Windows builds of GoogleTest (from /usr/src/googletest)
#                           and brotli (Debian's source package), nlohmann linked in;
#                           prepared once, kept while the compiler and versions match
#   build/nuget/            the WebView2 SDK (NuGet's Microsoft.Web.WebView2 at the
#                           version of scripts/webview2-sdk.csproj), fetched once
#   build/windows/          the cross-build (QORVANE_BACKEND=win32)
#   build/wine/             the Wine prefix and the HOME of every Wine run
#
# Needs build/web (`make web`) and the dotnet client. Network only on the first run,
# for brotli's source and the SDK.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
# Every Wine program here (the asset tool at build time, the tests) starts without
# address randomization: see without_address_randomization.
if ! address_randomization_off && address_randomization_can_be_off; then
  exec setarch "$(uname -m)" -R "$PWD/scripts/windows-core.sh" "$@"
fi
ROOT=$PWD
SYSROOT=$ROOT/build/windows-sysroot
BUILD=$ROOT/build/windows
WINE_DIR=$ROOT/build/wine
NUGET=$ROOT/build/nuget
MODE=${1:-test}
[ $# -eq 0 ] || shift  # what follows "test" goes to ctest (e.g. -R 'TestableProgram\.')
TOOLCHAIN=$ROOT/cmake/mingw-w64.cmake
LOG=$ROOT/build/windows.log
JOBS=${JOBS:-$(nproc)}
CC=x86_64-w64-mingw32-gcc-posix

mkdir -p build
: >"$LOG"
fail() {
  echo "windows: $*" >&2
  echo "windows: see $LOG" >&2
  tail -n 30 "$LOG" >&2
  exit 1
}

# The compilers and Wine are the need `windows` (scripts/packages/windows.txt).
if ! command -v "$CC" >/dev/null || ! command -v wine >/dev/null || ! command -v wineserver >/dev/null; then
  scripts/setup.sh windows
fi
[ -f build/web/index.html ] || { echo "windows: build/web is missing: run \`make web\` first" >&2; exit 1; }

# ---------------------------------------------------------------------------
# The sysroot. Each part carries a stamp naming what it was built from.
compiler=$($CC -dumpfullversion)
mkdir -p "$SYSROOT/include" "$SYSROOT/lib/pkgconfig" "$SYSROOT/share/cmake"

# nlohmann (header-only): Debian's CMake package, found under the sysroot. Used
# from /usr/share directly it would add -isystem /usr/include to the mingw build.
rm -rf "$SYSROOT/share/cmake/nlohmann_json"
cp -r /usr/share/cmake/nlohmann_json "$SYSROOT/share/cmake/"
ln -sfn /usr/include/nlohmann "$SYSROOT/include/nlohmann"

# GoogleTest, built from Debian's sources with the cross compiler.
gtest_version=$(dpkg-query -W -f='${Version}' googletest)
gtest_stamp="googletest $gtest_version, $CC $compiler"
if [ "$(cat "$SYSROOT/.googletest" 2>/dev/null)" != "$gtest_stamp" ]; then
  echo "windows: building GoogleTest $gtest_version for Windows" >&2
  rm -rf "$SYSROOT/build/googletest"
  {
    cmake -S /usr/src/googletest -B "$SYSROOT/build/googletest" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
      -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$SYSROOT" &&
      cmake --build "$SYSROOT/build/googletest" -j "$JOBS" &&
      cmake --install "$SYSROOT/build/googletest"
  } >>"$LOG" 2>&1 || fail "building GoogleTest failed"
  echo "$gtest_stamp" >"$SYSROOT/.googletest"
fi

# brotli: Debian builds none for mingw, so its source package (the version the
# host's libbrotli-dev comes from) is fetched through a private apt source list
# that leaves the system's apt settings and lists untouched.
brotli_version=$(dpkg-query -W -f='${source:Version}' libbrotli-dev)
brotli_stamp="brotli $brotli_version, $CC $compiler"
if [ "$(cat "$SYSROOT/.brotli" 2>/dev/null)" != "$brotli_stamp" ]; then
  echo "windows: building brotli $brotli_version for Windows" >&2
  apt_dir=$SYSROOT/apt
  src_dir=$SYSROOT/src
  rm -rf "$apt_dir" "$src_dir" "$SYSROOT/build/brotli"
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d" "$src_dir"
  . /etc/os-release
  mirror=${QORVANE_DEBIAN_MIRROR:-http://deb.debian.org/debian}
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror ${VERSION_CODENAME:-bookworm} main" \
    >"$apt_dir/sources.list"
  apt_opts=(-o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts="$apt_dir/sources.list.d"
    -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" -o APT::Sandbox::User=root)
  {
    apt-get "${apt_opts[@]}" update -qq &&
      (cd "$src_dir" && { apt-get "${apt_opts[@]}" source -qq "brotli=$brotli_version" ||
        apt-get "${apt_opts[@]}" source -qq brotli; })
  } >>"$LOG" 2>&1 || fail "fetching brotli's source failed (is the network reachable?)"
  brotli_src=$(find "$src_dir" -maxdepth 1 -mindepth 1 -type d -name 'brotli-*' | head -1)
  [ -n "$brotli_src" ] && [ -d "$brotli_src/c/include/brotli" ] || fail "brotli's source has no c/include/brotli"

  obj=$SYSROOT/build/brotli
  for part in common dec enc; do
    mkdir -p "$obj/$part"
    find "$brotli_src/c/$part" -maxdepth 1 -name '*.c' -print0 |
      xargs -0 -P "$JOBS" -I{} sh -c 'exec "$0" -O2 -I"$1" -c "$2" -o "$3/$(basename "$2" .c).o"' \
        "$CC" "$brotli_src/c/include" {} "$obj/$part" >>"$LOG" 2>&1 || fail "compiling brotli failed"
    rm -f "$SYSROOT/lib/libbrotli$part.a"
    x86_64-w64-mingw32-ar rcs "$SYSROOT/lib/libbrotli$part.a" "$obj/$part"/*.o || fail "archiving brotli failed"
  done
  rm -rf "$SYSROOT/include/brotli"
  cp -r "$brotli_src/c/include/brotli" "$SYSROOT/include/"
  upstream=${brotli_version%%-*}
  for part in common dec enc; do
    libs="-lbrotli$part"
    [ "$part" = common ] || libs="$libs -lbrotlicommon"
    cat >"$SYSROOT/lib/pkgconfig/libbrotli$part.pc" <<EOF
prefix=$SYSROOT
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: libbrotli$part
Description: Brotli $part library (static, Windows)
Version: $upstream
Libs: -L\${libdir} $libs
Cflags: -I\${includedir}
EOF
  done
  echo "$brotli_stamp" >"$SYSROOT/.brotli"
fi

# ---------------------------------------------------------------------------
# The WebView2 SDK, restored by the dotnet client from a project that only
# downloads it; once there, nothing is fetched again.
sdk_version=$(sed -n 's/.*Include="Microsoft.Web.WebView2" Version="\[\([0-9.]*\)\]".*/\1/p' scripts/webview2-sdk.csproj)
[ -n "$sdk_version" ] || fail "scripts/webview2-sdk.csproj names no WebView2 version"
SDK_DIR=$NUGET/microsoft.web.webview2/$sdk_version
if [ ! -f "$SDK_DIR/build/native/include/WebView2.h" ] || [ ! -f "$SDK_DIR/build/native/x64/WebView2Loader.dll" ]; then
  command -v dotnet >/dev/null || fail "the dotnet client is needed once, to fetch the WebView2 SDK"
  echo "windows: fetching the WebView2 SDK $sdk_version" >&2
  restore=$ROOT/build/webview2-sdk
  rm -rf "$restore"
  mkdir -p "$restore"
  cp scripts/webview2-sdk.csproj "$restore/"
  DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1 \
    dotnet restore "$restore/webview2-sdk.csproj" --packages "$NUGET" >>"$LOG" 2>&1 ||
    fail "fetching the WebView2 SDK failed (is the network reachable?)"
  [ -f "$SDK_DIR/build/native/include/WebView2.h" ] || fail "the WebView2 SDK has no build/native/include/WebView2.h"
fi

# ---------------------------------------------------------------------------
# Wine: a private prefix and home, no display, no menu entries or add-on
# installers. Its background processes are started first with their output
# closed: started by a test, they would hold ctest's pipes open after it ends.
mkdir -p "$WINE_DIR/home" "$WINE_DIR/prefix"
export HOME=$WINE_DIR/home XDG_CONFIG_HOME=$WINE_DIR/home/.config XDG_DATA_HOME=$WINE_DIR/home/.local/share \
  XDG_CACHE_HOME=$WINE_DIR/home/.cache
export WINEPREFIX=$WINE_DIR/prefix WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
XVFB_PID=
stop_wine() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi
}
stop_wine  # a server left by an interrupted run would refuse a second one
trap stop_wine EXIT
# The programs' tests show windows: a private X server on a free display, started
# before Wine's own processes so that they all draw there.
if [ "$MODE" != build ]; then
  command -v Xvfb >/dev/null || fail "Xvfb is needed for the Windows program's tests"
  display_file=$WINE_DIR/display
  : >"$display_file"
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1920x1080x24 3>"$display_file" >/dev/null 2>&1 </dev/null &
  XVFB_PID=$!
  for _ in $(seq 100); do
    [ -s "$display_file" ] && break
    sleep 0.1
  done
  [ -s "$display_file" ] || fail "Xvfb did not start"
  export DISPLAY=:$(head -n 1 "$display_file")
fi
wineserver -p >/dev/null 2>&1 </dev/null || fail "wineserver did not start"
wine cmd /c exit >>"$LOG" 2>&1 </dev/null || fail "Wine could not start (prefix $WINEPREFIX)"

# ---------------------------------------------------------------------------
# The cross-build: the core, the build tool (run under Wine to make the asset
# table), the programs and the unit tests. A tree configured for another backend
# or SDK is configured again.
if ! grep -qx "WEBVIEW2_SDK_DIR:PATH=$SDK_DIR" "$BUILD/CMakeCache.txt" 2>/dev/null; then
  rm -f "$BUILD/CMakeCache.txt"
fi
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DQORVANE_WINDOWS_SYSROOT="$SYSROOT" \
    -DQORVANE_BACKEND=win32 -DWEBVIEW2_SDK_DIR="$SDK_DIR" -DCMAKE_BUILD_TYPE=Release >>"$LOG" 2>&1 || {
    rm -f "$BUILD/CMakeCache.txt"
    fail "configuring the Windows build failed"
  }
fi
if [ "$MODE" = build ]; then
  cmake --build "$BUILD" -j "$JOBS" --target Qorvane Qorvane-testable win32_dialog_driver >>"$LOG" 2>&1 ||
    fail "the Windows build failed"
  echo "windows: built $BUILD/bin/Qorvane.exe" >&2
  exit 0
fi
cmake --build "$BUILD" -j "$JOBS" >>"$LOG" 2>&1 || fail "the Windows build failed"

ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS" "$@"
