#!/usr/bin/env python3
"""Ratios of the Spektrel benchmarks, from one run's JSON output.

Absolute times on shared machines drift from run to run; what is judged is
the ratio of two benchmarks measured side by side in the same run: an
export against the best peer (LittleCMS 2) or against the minimal
arithmetic it cannot avoid.

    spektrel_bench --benchmark_format=json > results.json
    bench/ratios.py results.json [--strict]

With repetitions, the median of each benchmark is used. Prints the time per
item of every benchmark, then one line per target with PASS or MISS.
--strict makes a MISS (or a benchmark that is missing or failed) exit 1.
Standard library only.
"""

import argparse
import json
import statistics
import sys

# (what is judged, our benchmark, the benchmark it is measured against,
#  largest allowed ratio ours / theirs)
TARGETS = [
    ("CIE76 vs LittleCMS cmsDeltaE",
     "BM_CalcDeltaE/CIE76", "BM_LittleCms/cmsDeltaE", 1.0),
    ("CMC(2:1) vs LittleCMS cmsCMCdeltaE",
     "BM_CalcDeltaE/CMC_2_1", "BM_LittleCms/cmsCMCdeltaE_2_1", 1.0),
    ("CIE94 vs LittleCMS cmsCIE94DeltaE",
     "BM_CalcDeltaE/CIE94", "BM_LittleCms/cmsCIE94DeltaE", 1.0),
    ("CIEDE2000 vs LittleCMS cmsCIE2000DeltaE",
     "BM_CalcDeltaE/CIEDE2000", "BM_LittleCms/cmsCIE2000DeltaE", 1.0),
    ("spectrum -> CIELAB vs 3x43 sums + conversion",
     "BM_SpectrumToColor/Lab_D65_10deg", "BM_Limit/SpectrumToLab_D65_10deg", 1.5),
    ("_CalcPreRadFactor vs two interleave products",
     "BM_CalcPreRadFactor/Instrument128", "BM_Limit/InterleaveProducts", 3.0),
    ("_RegUserIlluminant vs 2x3x43x41 sums",
     "BM_RegUserIlluminant/WhiteLed", "BM_Limit/UserWeightSums", 3.0),
]


def seconds_per_item(run):
    """Time of one item (one call of the export, one pair, one spectrum)."""
    rate = run.get("items_per_second")
    if rate:
        return 1.0 / rate
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[run.get("time_unit", "ns")]
    return run["cpu_time"] * scale


def collect(document):
    """Benchmark name -> seconds per item (median over repetitions), or None if it failed."""
    iterations = {}
    medians = {}
    failed = set()
    for run in document.get("benchmarks", []):
        name = run.get("run_name", run["name"])
        if run.get("error_occurred"):
            failed.add(name)
            continue
        if run.get("run_type") == "aggregate":
            if run.get("aggregate_name") == "median":
                medians[name] = seconds_per_item(run)
            continue
        iterations.setdefault(name, []).append(seconds_per_item(run))
    times = {name: statistics.median(values) for name, values in iterations.items()}
    times.update(medians)
    for name in failed:
        times[name] = None
    return times


MISSING = object()


def format_time(seconds):
    """A time per item in the unit that suits it."""
    if seconds is MISSING:
        return "not run"
    if seconds is None:
        return "failed"
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("us", 1e-6)):
        if seconds >= scale:
            return f"{seconds / scale:.3g} {unit}"
    return f"{seconds / 1e-9:.3g} ns"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("results", help="JSON written by spektrel_bench --benchmark_format=json")
    parser.add_argument("--strict", action="store_true", help="exit 1 when a target is missed")
    arguments = parser.parse_args()

    with open(arguments.results, encoding="utf-8") as handle:
        document = json.load(handle)
    times = collect(document)
    context = document.get("context", {})

    print(f"Run: {context.get('date', '?')} on {context.get('num_cpus', '?')} CPUs at "
          f"{context.get('mhz_per_cpu', '?')} MHz")
    print()
    print("| Benchmark | Time per item | Items per second |")
    print("|---|---:|---:|")
    for name, seconds in sorted(times.items()):
        rate = "-" if not seconds else f"{1.0 / seconds:,.0f}"
        print(f"| {name} | {format_time(seconds)} | {rate} |")
    print()
    print("| Target | Ours | Against | Ratio | Allowed | Verdict |")
    print("|---|---:|---:|---:|---:|---|")
    all_met = True
    for label, ours_name, theirs_name, allowed in TARGETS:
        ours = times.get(ours_name, MISSING)
        theirs = times.get(theirs_name, MISSING)
        if ours in (None, MISSING) or theirs in (None, MISSING):
            print(f"| {label} | {format_time(ours)} | {format_time(theirs)} | - | "
                  f"{allowed:.1f} | MISSING |")
            all_met = False
            continue
        ratio = ours / theirs
        verdict = "PASS" if ratio <= allowed else "MISS"
        all_met = all_met and verdict == "PASS"
        print(f"| {label} | {format_time(ours)} | {format_time(theirs)} | {ratio:.2f} | "
              f"{allowed:.1f} | {verdict} |")
    return 0 if all_met or not arguments.strict else 1


if __name__ == "__main__":
    sys.exit(main())
