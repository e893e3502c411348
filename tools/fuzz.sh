#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/, one per export; fuzz/readers/, one per
# measurement-file format and the resampling; fuzz/qc/, the tolerance and
# column texts; fuzz/host/, the record files) with Clang in
# build-fuzz/ and runs each for a bounded time, by default 15 seconds, or as
# many seconds as the first argument says:
#
#   tools/fuzz.sh        # about 15 s per target
#   tools/fuzz.sh 600    # ten minutes per target
#
# Each target starts from a copy of its seed corpus (fuzz/corpus/<target>/,
# fuzz/readers/corpus/<target>/, fuzz/qc/corpus/<target>/, ...) in
# build-fuzz/corpus-work/, so the committed corpus never grows. An input that
# breaks an invariant (or trips AddressSanitizer or UndefinedBehaviorSanitizer)
# is kept in build-fuzz/findings/ and makes the script fail; reproduce it with
# build-fuzz/fuzz/<target> build-fuzz/findings/<file> (build-fuzz/fuzz/readers/,
# build-fuzz/fuzz/qc/, build-fuzz/fuzz/host/ for those).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-15}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
  echo "usage: tools/fuzz.sh [seconds per target]" >&2
  exit 2
fi

# libFuzzer comes with Clang's compiler runtime.
tools/install-deps.sh clang-14 libclang-rt-14-dev libexpat1-dev

build=build-fuzz
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DSPEKTREL_BUILD_FUZZERS=ON -DSPEKTREL_BUILD_TESTS=OFF -DSPEKTREL_BUILD_TOOLS=OFF
cmake --build "$build" --target fuzzers -j "$(nproc)"

mkdir -p "$build/findings" "$build/logs"
failed=()
for source in fuzz/fuzz_*.cpp fuzz/readers/fuzz_*.cpp fuzz/qc/fuzz_*.cpp fuzz/host/fuzz_*.cpp; do
  target="$(basename "$source" .cpp)"
  folder="$(dirname "$source")"
  work="$build/corpus-work/$target"
  rm -rf "$work"
  mkdir -p "$work"
  if [ -d "$folder/corpus/$target" ]; then
    cp -- "$folder/corpus/$target"/* "$work"/
  fi
  log="$build/logs/$target.log"
  if "$build/$folder/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/findings/$target-" "$work" >"$log" 2>&1; then
    echo "$target: $(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1)"
  else
    failed+=("$target")
    echo "$target: FAILED (log $log)"
    tail -n 40 "$log"
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "findings in: ${failed[*]} (inputs in $build/findings/)" >&2
  exit 1
fi
