#!/usr/bin/env python3
"""Spectra to CIELAB per second: in one process, and on a local Dask cluster.

    SPEKTREL_LIBRARY=build/libspektrel.so /usr/bin/python3 bench/dask_throughput.py \\
        [--items 2000000] [--block 200000] [--workers 2] [--repeats 3]

Times, on the same random float32 spectra (D65, 10 degree):

- ``spektrel.spectrum_to_color`` on the whole array in this process, every core;
- ``spektrel.dask.spectrum_to_color`` on a ``dask.distributed.LocalCluster`` of
  ``--workers`` processes (one thread each, the batch library on every core
  of the worker), the spectra scattered to the workers beforehand, so that
  what is timed is the computation and the return of the results.

The difference is the cost of the cluster itself (scheduling, moving the
results), which docs/scaling.md weighs against the work. Needs Debian's
python3-dask and python3-distributed (installed through tools/install-deps.sh
when missing). The cluster listens on 127.0.0.1 only.
"""

import argparse
import os
import subprocess
import sys

from timing import median_seconds

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "python"))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--items", type=int, default=2000000)
    parser.add_argument("--block", type=int, default=200000)
    parser.add_argument("--workers", type=int, default=2)
    parser.add_argument("--repeats", type=int, default=3)
    arguments = parser.parse_args()
    try:
        import dask.array  # noqa: F401
        import distributed  # noqa: F401
    except ImportError:
        subprocess.run([os.path.join(ROOT, "tools", "install-deps.sh"), "python3-dask", "python3-distributed"],
                       check=True)
    import dask.array
    import distributed
    import numpy
    import spektrel
    import spektrel.dask

    spectra = numpy.random.default_rng(5).uniform(0.02, 0.98, size=(arguments.items, 36)).astype(numpy.float32)
    in_process = median_seconds(lambda: spektrel.spectrum_to_color(spectra, "lab", "D65", 10), arguments.repeats)
    print("%d spectra, blocks of %d; in this process, every core: %.3f s, %.1f M spectra/s" % (
        arguments.items, arguments.block, in_process, arguments.items / in_process / 1e6))
    os.environ["PYTHONPATH"] = os.path.join(ROOT, "python") + os.pathsep + os.environ.get("PYTHONPATH", "")
    os.environ.setdefault("SPEKTREL_LIBRARY", spektrel.library_path())
    with distributed.LocalCluster(n_workers=arguments.workers, threads_per_worker=1, processes=True,
                                  host="127.0.0.1", dashboard_address=None, silence_logs=40) as cluster, \
            distributed.Client(cluster) as client:
        blocks = [client.scatter(spectra[start:start + arguments.block])
                  for start in range(0, arguments.items, arguments.block)]
        lazy_blocks = [dask.array.from_delayed(block, shape=(min(arguments.block, arguments.items - start), 36),
                                               dtype=numpy.float32)
                       for block, start in zip(blocks, range(0, arguments.items, arguments.block))]
        array = dask.array.concatenate(lazy_blocks)
        lazy = spektrel.dask.spectrum_to_color(array, "lab", "D65", 10, threads=0)
        on_cluster = median_seconds(lambda: lazy.compute(), arguments.repeats)
        expected = spektrel.spectrum_to_color(spectra, "lab", "D65", 10)
        same = lazy.compute().tobytes() == expected.tobytes()
    print("on a LocalCluster of %d worker processes: %.3f s, %.1f M spectra/s (results %s)" % (
        arguments.workers, on_cluster, arguments.items / on_cluster / 1e6,
        "bit-identical" if same else "DIFFERENT"))
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())
