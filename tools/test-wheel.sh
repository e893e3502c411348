#!/usr/bin/env bash
# The Python package as a user installs it, tested outside the source tree:
#
#   1. the README's lines: a fresh virtual environment of Debian's Python
#      (/usr/bin/python3, which has numpy), pip install --no-build-isolation
#      ./python, which compiles the libraries with CMake inside the build
#   2. the binding's tests against that installed package, from a folder
#      outside the checkout, without SPEKTREL_LIBRARY
#   3. python3 -m build: a source distribution that carries the C++ sources
#      and a platform wheel (py3-none-linux_<machine>) built from it, which
#      pip refuses for another processor
#
# It builds only the libraries the package holds (no tests, no tool): a few
# minutes on two cores. Run from .ci/run.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir="$PWD"

tools/install-deps.sh python3-venv python3-setuptools python3-wheel python3-build
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
export PYTHONDONTWRITEBYTECODE=1
unset SPEKTREL_LIBRARY SPEKTREL_BATCH_LIBRARY SPEKTREL_READERS_LIBRARY SPEKTREL_HOST_LIBRARY

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# pip builds in python/build/: start from nothing, as on a fresh clone.
rm -rf python/build python/spektrel.egg-info

echo "--- pip install ./python into a fresh virtual environment"
/usr/bin/python3 -m venv --system-site-packages "$work/venv"
"$work/venv/bin/pip" install -q --no-build-isolation ./python
site="$("$work/venv/bin/python" -c 'import os, spektrel; print(os.path.dirname(spektrel.__file__))')"
case "$site" in
  "$source_dir"/*) echo "spektrel was imported from the checkout: $site" >&2; exit 1 ;;
esac
ls "$site"/libspektrel*.so.1

echo "--- the README's line, from outside the checkout"
(cd "$work" && "$work/venv/bin/python" -c 'import spektrel; print(spektrel.spectrum_to_color([0.5] * 36, "lab", "D65", 10))')

echo "--- the binding's tests against the installed package"
(cd "$work" && SPEKTREL_TEST_INSTALLED=1 "$work/venv/bin/python" -m pytest -q -p no:cacheprovider \
  "$source_dir/python/tests")

echo "--- python3 -m build: source distribution, then a wheel from it"
/usr/bin/python3 -m build --no-isolation python -o "$work/dist" >"$work/build.log" 2>&1 ||
  { tail -n 40 "$work/build.log"; exit 1; }
machine="$(/usr/bin/python3 -c 'import sysconfig; print(sysconfig.get_platform().replace("-", "_").replace(".", "_"))')"
wheel=("$work/dist"/spektrel-*-py3-none-"$machine".whl)
[ -f "${wheel[0]}" ] || { echo "no py3-none-$machine wheel in: $(ls "$work/dist")" >&2; exit 1; }
sdist=("$work/dist"/spektrel-*.tar.gz)
tar -tzf "${sdist[0]}" >"$work/sdist.list"
grep -q '/native/CMakeLists.txt$' "$work/sdist.list" ||
  { echo "the source distribution carries no C++ sources" >&2; exit 1; }
/usr/bin/python3 -m zipfile -l "${wheel[0]}" >"$work/wheel.list"
for library in spektrel spektrel_batch spektrel_readers spektrel_host spektrel_qc; do
  grep -q "spektrel/lib$library\.so\.1 " "$work/wheel.list" ||
    { echo "the wheel lacks lib$library.so.1" >&2; exit 1; }
done
echo "$(basename "${wheel[0]}"): the five libraries inside"

# pip refuses the wheel for another processor by its tag, before anything runs.
case "$machine" in
  *aarch64) other=linux_x86_64 ;;
  *) other=linux_aarch64 ;;
esac
if "$work/venv/bin/pip" install -q --no-deps --platform "$other" --only-binary=:all: \
     --target "$work/other" "${wheel[0]}" >"$work/other.log" 2>&1; then
  echo "pip installed the $machine wheel for $other" >&2
  exit 1
fi
grep -q "is not a supported wheel on this platform" "$work/other.log" ||
  { cat "$work/other.log" >&2; exit 1; }
echo "pip refuses the wheel for $other"
