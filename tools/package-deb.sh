#!/usr/bin/env bash
# Builds the Debian packages of Spektrel from the project's own CMake (CPack,
# cmake/SpektrelPackaging.cmake) in build-deb/ and checks them with lintian:
#
#   libspektrel1     the shared libraries, each with its SONAME
#   libspektrel-dev  headers, CMake package, pkg-config files, development links
#   spektrel         the command-line tool and its manual page
#
#   tools/package-deb.sh        # packages in build-deb/packages/
#
# The build uses Debian's hardening flags (dpkg-buildflags) on top of the
# Release flags, and checks that the packaged library still gives the
# committed output table bit for bit. lintian must report no error.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh dpkg-dev lintian file binutils

build=build-deb
packages="$build/packages"
# The hardening flags only: the optimisation and the floating-point flags are
# those of every other build (CMAKE_BUILD_TYPE=Release, the library's own).
export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
hardening_c="$(dpkg-buildflags --get CPPFLAGS) -fstack-protector-strong -fstack-clash-protection -Wformat -Werror=format-security"
hardening_ld="$(dpkg-buildflags --get LDFLAGS)"
export CFLAGS="$hardening_c" CXXFLAGS="$hardening_c" LDFLAGS="$hardening_ld"

# The changelog's date: the last commit's, so that a rebuild of the same
# commit writes the same changelog.
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}"

rm -rf "$packages"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DSPEKTREL_DEBIAN_PACKAGES=ON -DSPEKTREL_BUILD_UNIT_TESTS=OFF -DSPEKTREL_BUILD_EXAMPLES=OFF >/dev/null
# What the packages hold, and the check of the library's bits.
cmake --build "$build" -j "$(nproc)" --target \
  spektrel spektrel_batch spektrel_readers spektrel_host spektrel_qc spektrel_cli output_table
ctest --test-dir "$build" -R '^output_table$' --output-on-failure

(cd "$build" && cpack -G DEB -B "$PWD/packages" >/dev/null)
rm -rf "$packages/_CPack_Packages"
ls "$packages"/*.deb

status=0
for deb in "$packages"/*.deb; do
  echo "--- lintian $(basename "$deb")"
  # Errors fail the build; warnings and notes are shown.
  lintian --fail-on error --tag-display-limit 0 "$deb" || status=1
done
[ "$status" -eq 0 ] || { echo "lintian reported errors" >&2; exit 1; }
echo "Debian packages in $packages: lintian reports no error"
