#!/usr/bin/env bash
# Installs the Debian packages of tools/package-deb.sh on this machine the way
# a user does, uses them, removes them and checks that nothing is left:
#
#   1. apt-get install ./libspektrel1_*.deb ./libspektrel-dev_*.deb ./spektrel_*.deb
#   2. /usr/bin/spektrel demo and --version, the manual page found by man
#   3. a host project (tests/install/consumer) built against /usr with
#      find_package(Spektrel) and with pkg-config, each of its programs run
#   4. apt-get purge of the three packages, then: no package left, none of
#      their files, no file added under /usr or /etc since before step 1
#
# It needs root and changes the system, so it runs from .ci/run and not from
# ctest. The packages are built first unless already in build-deb/packages/
# (SPEKTREL_REUSE_PACKAGES=1 keeps them).
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir="$PWD"

if [ "$(id -u)" -ne 0 ]; then
  echo "tools/test-packages.sh installs packages system-wide: run it as root" >&2
  exit 1
fi
names=(libspektrel1 libspektrel-dev spektrel)
for name in "${names[@]}"; do
  if dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "ok installed"; then
    echo "$name is installed already: remove it first (apt-get purge ${names[*]})" >&2
    exit 1
  fi
done

tools/install-deps.sh man-db
if [ "${SPEKTREL_REUSE_PACKAGES:-0}" != 1 ] || ! ls build-deb/packages/*.deb >/dev/null 2>&1; then
  tools/package-deb.sh
fi
debs=()
for name in "${names[@]}"; do
  deb=(build-deb/packages/"${name}"_*.deb)
  [ -f "${deb[0]}" ] || { echo "no package $name in build-deb/packages" >&2; exit 1; }
  debs+=("./${deb[0]}")
done

work="$(mktemp -d)"
installed=0
cleanup() {
  if [ "$installed" -eq 1 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "${names[@]}" >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

snapshot() { find /usr /etc -xdev \( -type f -o -type l \) 2>/dev/null | LC_ALL=C sort; }
snapshot >"$work/before"

echo "--- install ${debs[*]}"
export DEBIAN_FRONTEND=noninteractive
installed=1
apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=300 "${debs[@]}"

echo "--- the tool from /usr/bin"
[ "$(command -v spektrel)" = /usr/bin/spektrel ] || { echo "spektrel is not /usr/bin/spektrel" >&2; exit 1; }
version="$(dpkg-query -W -f='${Version}' spektrel)"
/usr/bin/spektrel --version | tee "$work/version"
grep -qF "$version" "$work/version" || { echo "spektrel --version does not say $version" >&2; exit 1; }
(cd "$work" && /usr/bin/spektrel demo) >"$work/demo"
head -n 3 "$work/demo"
grep -q "^Sample 1: white-tile" "$work/demo" || { echo "spektrel demo printed no sample" >&2; exit 1; }
man -w spektrel | grep -qx /usr/share/man/man1/spektrel.1.gz || { echo "man does not find spektrel(1)" >&2; exit 1; }

for way in package pkg-config; do
  echo "--- a host project through $way"
  build="$work/consumer-$way"
  cmake -S "$source_dir/tests/install/consumer" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DSPEKTREL_CONSUMER_VIA="$way" \
    -DSPEKTREL_INSTALLED_PREFIX=/usr >"$work/configure-$way.log" ||
    { cat "$work/configure-$way.log"; exit 1; }
  grep -E "^-- $way: " "$work/configure-$way.log"
  cmake --build "$build" >/dev/null
  for program in consumer consumer_batch consumer_readers consumer_host consumer_qc; do
    "$build/$program"
  done
done

echo "--- purge"
# The packages' own file lists, read before they go.
for name in "${names[@]}"; do
  dpkg-query -L "$name" >>"$work/files"
done
apt-get purge -y -qq -o DPkg::Lock::Timeout=300 "${names[@]}"
installed=0

left=0
for name in "${names[@]}"; do
  if dpkg-query -W -f='${Status}\n' "$name" 2>/dev/null | grep -qv "not-installed"; then
    echo "left behind: package $name ($(dpkg-query -W -f='${Status}' "$name"))" >&2
    left=1
  fi
  if compgen -G "/var/lib/dpkg/info/$name.*" >/dev/null || compgen -G "/var/lib/dpkg/info/$name:*" >/dev/null; then
    echo "left behind: dpkg's records of $name" >&2
    left=1
  fi
done
while read -r path; do
  case "$path" in
    /.|/usr|/usr/lib|/usr/lib/*-linux-gnu|/usr/include|/usr/bin|/usr/share|/usr/share/doc|/usr/share/man|/usr/share/man/man1|/usr/lib/*-linux-gnu/pkgconfig|/usr/lib/*-linux-gnu/cmake) continue ;;
  esac
  if [ -e "$path" ] || [ -L "$path" ]; then
    echo "left behind: $path" >&2
    left=1
  fi
done <"$work/files"
snapshot >"$work/after"
if ! LC_ALL=C comm -13 "$work/before" "$work/after" >"$work/added" || [ -s "$work/added" ]; then
  echo "left behind under /usr or /etc:" >&2
  cat "$work/added" >&2
  left=1
fi
[ "$left" -eq 0 ] || exit 1
echo "packages: 3 installed, used and purged, nothing left behind"
