#!/usr/bin/env bash
# Cross-builds spektrel.dll, spektrel_batch.dll, spektrel_readers.dll (without
# CxF3: no pugixml for MinGW-w64) and the whole test suite for 64-bit Windows
# with MinGW-w64 in build-windows/, then runs the tests under Wine. Wine gets a
# prefix of its own inside the build tree, so that the run neither reads nor
# changes the user's ~/.wine.
set -euo pipefail
cd "$(dirname "$0")/.."

# The POSIX threading variant of the cross compiler (the toolchain file names
# it), 64-bit Wine only, and the GoogleTest sources to build for the target.
tools/install-deps.sh g++-mingw-w64-x86-64-posix wine wine64 googletest

cmake --preset windows

# The same settings as the preset's emulator: no debug channels (which also
# silences the hint about a missing 32-bit Wine), no Mono or Gecko download.
export WINEPREFIX="$PWD/build-windows/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# The prefix is made once, before the build runs the first test program (the
# test discovery), so that parallel Wine processes never race to create it.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  wine wineboot --init >/dev/null 2>&1
  wineserver --wait
fi
# The Wine server of this prefix stops with the run, whatever its outcome.
trap 'wineserver --kill >/dev/null 2>&1 || true' EXIT

cmake --build --preset windows -j "$(nproc)"
# The Wine server exits a few seconds after its last client; a test program
# that starts just then loses its connection ("recvmsg: Connection reset by
# peer") before it runs a single test. Such a test is run again; a test that
# fails on its own merits fails every time.
ctest --preset windows -j "$(nproc)" --repeat until-pass:3
