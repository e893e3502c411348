#!/usr/bin/env bash
# Installs the Debian packages that building and testing Spektrel needs,
# only those that are missing (groff-base renders the manual page in its test;
# chromium and poppler-utils load, print and rasterise the QC report in its test).
# Extra package names may be passed as arguments.
set -euo pipefail

packages=(cmake make g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          liblcms2-dev libcli11-dev libexpat1-dev libsqlite3-dev python3 python3-pytest python3-numpy
          python3-dask python3-distributed groff-base chromium poppler-utils)
packages+=("$@")

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}" >&2
if [ "$(id -u)" -eq 0 ]; then
  run_as_root=()
elif command -v sudo >/dev/null 2>&1; then
  run_as_root=(sudo)
else
  echo "missing packages (${missing[*]}) and no root rights to install them" >&2
  exit 1
fi
# A package of another architecture (wine32:i386) needs that architecture
# added before the package lists are read.
for package in "${missing[@]}"; do
  if [[ "$package" == *:* ]]; then
    architecture="${package##*:}"
    if [ "$architecture" != "$(dpkg --print-architecture)" ] &&
       ! dpkg --print-foreign-architectures | grep -qx "$architecture"; then
      "${run_as_root[@]}" dpkg --add-architecture "$architecture"
    fi
  fi
done
export DEBIAN_FRONTEND=noninteractive
"${run_as_root[@]}" apt-get update -qq -o DPkg::Lock::Timeout=300
"${run_as_root[@]}" apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=300 "${missing[@]}"
