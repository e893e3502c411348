"""Wall-clock timing shared by the Python benchmark scripts."""

import statistics
import time


def median_seconds(function, repeats):
    """Median wall-clock seconds of `repeats` calls of `function`, after one warm-up call."""
    function()  # warm-up: caches, first-touch of the output
    timings = []
    for _ in range(repeats):
        start = time.perf_counter()
        function()
        timings.append(time.perf_counter() - start)
    return statistics.median(timings)
