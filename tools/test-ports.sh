#!/usr/bin/env bash
# Builds the library for every further target a host may need and runs the
# checks that hold it to the x86-64 Linux build, each in its own build tree:
#
#   linux-x86_64    the reference: writes the random comparison's results
#   linux-i686      32-bit x86 Linux (SSE2 arithmetic), run natively
#   linux-aarch64   64-bit ARM Linux, run under qemu-user
#   windows-i686    the 32-bit spektrel.dll, run under 32-bit Wine
#
# Each builds only the library, the output table, the random comparison, the
# export and layout checks and the host examples (the "port" presets), not the
# GoogleTest suite; where the readers are built (x86-64 Linux, 32-bit Windows
# without CxF3), their export check and C host too. Installs the Debian
# packages it needs.
#
#   tools/test-ports.sh [TARGET...]    default: all four, the reference first
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/wine-prefix.sh

targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(linux-i686 linux-aarch64 windows-i686)

# 32-bit Wine is a package of Debian's i386 architecture, which
# install-deps.sh adds for it. Debian's g++-multilib cannot be installed
# beside the ARM cross compiler; the i686 cross compiler makes 32-bit Linux
# code with its own sysroot.
tools/install-deps.sh g++-i686-linux-gnu g++-aarch64-linux-gnu qemu-user \
  g++-mingw-w64-i686-posix wine wine32:i386

# The results of every target are compared with those of this build.
build_and_check() {
  local preset="$1"
  echo "--- $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(nproc)"
  shift
  ctest --preset "$preset" -j "$(nproc)" "$@"
  grep -h -e '^output table:' -e '^random comparison:' \
    "build-$preset/Testing/Temporary/LastTest.log" | sed "s/^/$preset: /"
}

build_and_check linux-x86_64

for target in "${targets[@]}"; do
  case "$target" in
    linux-x86_64) ;;
    linux-i686|linux-aarch64) build_and_check "$target" ;;
    windows-i686)
      # A 32-bit prefix of its own in the build tree.
      use_wine_prefix "$PWD/build-windows-i686/wine-prefix" win32
      # A test program that starts just as the Wine server exits loses its
      # connection before it runs: such a test is run again (as in
      # tools/test-windows.sh); a real failure fails every time.
      build_and_check windows-i686 --repeat until-pass:3
      ;;
    *) echo "unknown target $target (linux-x86_64, linux-i686, linux-aarch64, windows-i686)" >&2; exit 2 ;;
  esac
done
