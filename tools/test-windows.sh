#!/usr/bin/env bash
# Cross-builds spektrel.dll, spektrel_batch.dll, spektrel_readers.dll (without
# CxF3: no expat for MinGW-w64) and the whole test suite for 64-bit Windows
# with MinGW-w64 in build-windows/, then runs the tests under Wine. Wine gets a
# prefix of its own inside the build tree, so that the run neither reads nor
# changes the user's ~/.wine.
set -euo pipefail
cd "$(dirname "$0")/.."

# The POSIX threading variant of the cross compiler (the toolchain file names
# it), 64-bit Wine only, and the GoogleTest sources to build for the target.
tools/install-deps.sh g++-mingw-w64-x86-64-posix wine wine64 googletest

cmake --preset windows

. tools/wine-prefix.sh
use_wine_prefix "$PWD/build-windows/wine-prefix"

cmake --build --preset windows -j "$(nproc)"
# The Wine server exits a few seconds after its last client; a test program
# that starts just then loses its connection ("recvmsg: Connection reset by
# peer") before it runs a single test. Such a test is run again; a test that
# fails on its own merits fails every time.
ctest --preset windows -j "$(nproc)" --repeat until-pass:3
