#!/usr/bin/env python3
"""Speed-ups of the batch library per thread count, from one run's JSON output.

    build/bench/spektrel_batch_bench --benchmark_repetitions=5 \\
        --benchmark_out=batch.json --benchmark_out_format=json
    bench/batch_scaling.py batch.json [--strict]

For every batch call: wall-clock ns per item at 1, 2, 4, 8 and all hardware
threads, the speed-up over 1 thread, the speed-up divided by the thread
count (the efficiency), and the batch at 1 thread against the loop of
single export calls it replaces (its own overhead). With repetitions the
median is used. The scaling target, a speed-up of at least 0.7 x the thread
count up to 8 threads, is judged only for thread counts the machine has;
--strict makes a MISS exit 1. Standard library only.
"""

import argparse
import json
import re
import statistics
import sys

TARGET_EFFICIENCY = 0.7
THREAD_COUNTS = (1, 2, 4, 8, 0)


def collect(document):
    """(family, threads or 'loop') -> median seconds per item; failed runs are left out."""
    samples = {}
    for run in document.get("benchmarks", []):
        if run.get("error_occurred") or run.get("run_type") == "aggregate":
            continue
        name = run.get("run_name", run["name"])
        match = re.match(r"BM_(Batch|Loop)(\w+?)(/(?!threads:|real_time)[^/]+)?(?:/threads:(\d+))?(?:/real_time)?$", name)
        if not match or not run.get("items_per_second"):
            continue
        kind, call, capture, threads = match.groups()
        family = call + (capture or "")
        key = (family, "loop" if kind == "Loop" else int(threads))
        samples.setdefault(key, []).append(1.0 / run["items_per_second"])
    return {key: statistics.median(values) for key, values in samples.items()}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("results")
    parser.add_argument("--strict", action="store_true")
    arguments = parser.parse_args()
    with open(arguments.results) as stream:
        document = json.load(stream)
    cpus = document.get("context", {}).get("num_cpus", 0)
    times = collect(document)
    families = sorted({family for family, _ in times})
    print("hardware threads: %d (threads=0)" % cpus)
    print("%-30s %8s %8s %8s %8s %8s   %s" % ("ns per item", "1", "2", "4", "8", "all", "batch(1)/loop"))
    misses = []
    for family in families:
        cells = []
        for threads in THREAD_COUNTS:
            seconds = times.get((family, threads))
            cells.append("%8.1f" % (seconds * 1e9) if seconds else "%8s" % "-")
        single, loop = times.get((family, 1)), times.get((family, "loop"))
        overhead = "%.3f" % (single / loop) if single and loop else "-"
        print("%-30s %s   %s" % (family, " ".join(cells), overhead))
        if not single:
            continue
        speedups = []
        for threads in THREAD_COUNTS[1:]:
            seconds = times.get((family, threads))
            count = threads or cpus
            if not seconds or not count:
                continue
            speedup = single / seconds
            speedups.append("%s: %.2fx (%.2f of %d)" % (threads or "all", speedup, speedup / count, count))
            if threads and threads <= cpus and speedup < TARGET_EFFICIENCY * threads:
                misses.append("%s at %d threads: %.2fx, below %.1fx" % (family, threads, speedup,
                                                                        TARGET_EFFICIENCY * threads))
        print("%-30s speed-up %s" % ("", ", ".join(speedups)))
    if cpus < 8:
        print("scaling target (0.7 x threads up to 8): not judged, only %d hardware threads" % cpus)
    for miss in misses:
        print("MISS " + miss)
    if not misses and cpus >= 8:
        print("PASS every batch call scales to at least 0.7 x the thread count up to 8 threads")
    return 1 if arguments.strict and misses else 0


if __name__ == "__main__":
    sys.exit(main())
