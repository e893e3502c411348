#!/usr/bin/env bash
# Builds everything in build/ and runs the end-to-end demo: a synthetic
# instrument's raw readings all the way to colour values.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" >/dev/null
exec build/cli/spektrel demo "$@"
