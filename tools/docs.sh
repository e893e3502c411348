#!/usr/bin/env bash
# Builds the API reference (Doxygen, from include/spektrel.h, the batch
# library's batch/include/spektrel_batch.h and the guides in
# docs/) into build-docs/html and checks that the manual page of the
# command-line tool renders. Fails on any Doxygen warning (an undocumented
# declaration included) and on any warning of the manual page. Installs the
# Debian packages it needs (doxygen, groff-base) when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh doxygen groff-base

# The version shown in the reference is the project's own.
SPEKTREL_VERSION="$(sed -n 's/^#define SPEKTREL_VERSION "\(.*\)"$/\1/p' include/spektrel_version.h)"
export SPEKTREL_VERSION

rm -rf build-docs/html
mkdir -p build-docs
doxygen docs/Doxyfile
echo "API reference: build-docs/html/index.html"

if [ -f docs/spektrel.1 ]; then
  warnings="$(groff -man -ww -z docs/spektrel.1 2>&1)"
  if [ -n "$warnings" ]; then
    echo "docs/spektrel.1 does not render cleanly:" >&2
    echo "$warnings" >&2
    exit 1
  fi
  echo "manual page: docs/spektrel.1 renders without warnings"
fi
