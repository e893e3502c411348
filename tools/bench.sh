#!/usr/bin/env bash
# Builds Spektrel in Release and runs every benchmark in one binary, the
# exports side by side with LittleCMS 2 and with their arithmetic-limit
# kernels, then prints the ratio table with PASS or MISS per target
# (bench/ratios.py). Extra arguments go to the benchmark binary, for example
#   tools/bench.sh --benchmark_filter=CalcDeltaE
# Five repetitions in random order; the medians are compared.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
build_dir=build-bench
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build_dir" -j "$(nproc)" --target spektrel_bench
results="$build_dir/bench-results.json"
"$build_dir/bench/spektrel_bench" \
  --benchmark_repetitions=5 \
  --benchmark_enable_random_interleaving=true \
  --benchmark_display_aggregates_only=true \
  --benchmark_out="$results" --benchmark_out_format=json \
  "$@"
python3 bench/ratios.py "$results"
echo "results: $results"

# The batch library at 1, 2, 4, 8 and all threads (bench/batch_scaling.py).
cmake --build "$build_dir" -j "$(nproc)" --target spektrel_batch_bench
"$build_dir/bench/spektrel_batch_bench" --benchmark_repetitions=5 \
  --benchmark_enable_random_interleaving=true --benchmark_display_aggregates_only=true \
  --benchmark_out="$build_dir/batch-results.json" --benchmark_out_format=json > /dev/null
python3 bench/batch_scaling.py "$build_dir/batch-results.json"

# The command-line tool's throughput, when its dependencies let it be built.
if cmake --build "$build_dir" --target help | grep '\bspektrel_cli\b' > /dev/null; then
  cmake --build "$build_dir" -j "$(nproc)" --target spektrel_cli
  bench/cli_throughput.sh "$build_dir/cli/spektrel"
  # The peak memory of reading CxF3 documents against its documented bound.
  python3 bench/cxf3_memory.py "$build_dir/cli/spektrel"
fi
