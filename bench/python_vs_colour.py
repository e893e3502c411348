#!/usr/bin/env python3
"""The Python binding against colour-science on the same arrays, in one run.

    COLOUR_SRC=/path/to/colour-checkout SPEKTREL_LIBRARY=build/libspektrel.so \\
        /usr/bin/python3 bench/python_vs_colour.py [--items 200000] [--repeats 5]

COLOUR_SRC is a source tree of colour-science (the folder holding the
``colour`` package); without it the script says so and exits 0. It installs
what colour-science needs from Debian (numpy, scipy, typing-extensions,
imageio) through tools/install-deps.sh when they are missing.

Two tasks on random reflectance spectra (D65, 10 degree):

- (N, 36) float64 spectra -> CIELAB: colour-science
  ``msds_to_XYZ(array, cmfs, illuminant, method="Integration",
  shape=SpectralShape(380, 730, 10))`` then ``XYZ_to_Lab``, against
  ``spektrel.spectrum_to_color(array, "lab", "D65", 10)``;
- (N, 3) CIELAB pairs -> CIEDE2000: ``delta_E(a, b, method="CIE 2000")``
  against ``spektrel.delta_e(a, b)``.

Spektrel runs with ``threads=1`` and with the default (every core), and,
for reference, item by item as without the batch library. Each timing is
the median of the repeats after one warm-up call; the ratio is
colour-science's time over Spektrel's (above 1: Spektrel is faster).
The targets are 1.5 at threads=1 and 5 at the default threads.
"""

import argparse
import os
import subprocess
import sys
import warnings

from timing import median_seconds

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
TARGETS = {"threads=1": 1.5, "default threads": 5.0}


def ensure_packages():
    """Install colour-science's Debian dependencies when one is missing."""
    try:
        import imageio  # noqa: F401
        import numpy  # noqa: F401
        import scipy  # noqa: F401
        import typing_extensions  # noqa: F401
    except ImportError:
        subprocess.run([os.path.join(ROOT, "tools", "install-deps.sh"), "python3-numpy", "python3-scipy",
                        "python3-typing-extensions", "python3-imageio"], check=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--items", type=int, default=200000)
    parser.add_argument("--repeats", type=int, default=5)
    parser.add_argument("--per-item-items", type=int, default=20000,
                        help="items for the slow item-by-item reference (default 20000)")
    arguments = parser.parse_args()

    source = os.environ.get("COLOUR_SRC")
    if not source:
        print("python_vs_colour: skipped, COLOUR_SRC is not set (give it a colour-science source tree, "
              "the folder that holds the 'colour' package)")
        return 0
    if not os.path.isdir(os.path.join(source, "colour")):
        print("python_vs_colour: COLOUR_SRC=%s holds no 'colour' package" % source, file=sys.stderr)
        return 2
    ensure_packages()
    sys.path.insert(0, source)
    sys.path.insert(0, os.path.join(ROOT, "python"))
    import numpy
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        import colour
    import spektrel
    from spektrel import _batch

    generator = numpy.random.default_rng(2024)
    spectra = generator.uniform(0.02, 0.98, size=(arguments.items, 36))
    cmfs = colour.MSDS_CMFS["CIE 1964 10 Degree Standard Observer"]
    illuminant = colour.SDS_ILLUMINANTS["D65"]
    white_point = colour.CCS_ILLUMINANTS["CIE 1964 10 Degree Standard Observer"]["D65"]
    shape = colour.SpectralShape(380, 730, 10)

    def colour_lab(values=spectra):
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            xyz = colour.msds_to_XYZ(values, cmfs, illuminant, method="Integration", shape=shape)
            return colour.XYZ_to_Lab(xyz / 100.0, white_point)

    lab_colour = colour_lab()
    lab_spektrel = spektrel.spectrum_to_color(spectra, "lab", "D65", 10)
    samples = lab_spektrel
    references = lab_spektrel + generator.normal(0.0, 2.0, size=lab_spektrel.shape)

    def colour_de2000():
        return colour.delta_E(samples, references, method="CIE 2000")

    print("colour-science %s from %s; Spektrel batch library: %s" % (
        colour.__version__, source, spektrel.batch_library_path() or spektrel.batch_library_status()))
    print("%d spectra, D65 10 degree; hardware threads for threads=0: %s" % (
        arguments.items, os.cpu_count()))
    print("agreement: CIELAB max |difference| %.3f, CIEDE2000 max |difference| %.2e" % (
        numpy.abs(lab_colour - lab_spektrel).max(),
        numpy.abs(colour_de2000() - spektrel.delta_e(samples, references)).max()))

    tasks = [
        ("(N,36) -> CIELAB", colour_lab,
         lambda threads: (lambda: spektrel.spectrum_to_color(spectra, "lab", "D65", 10, threads=threads)),
         lambda count: spektrel.spectrum_to_color(spectra[:count], "lab", "D65", 10)),
        ("CIEDE2000 on (N,3) pairs", colour_de2000,
         lambda threads: (lambda: spektrel.delta_e(samples, references, threads=threads)),
         lambda count: spektrel.delta_e(samples[:count], references[:count])),
    ]
    results = []
    print("%-26s %-16s %12s %12s %8s %8s" % ("task", "Spektrel", "Spektrel us", "colour us", "ratio", "target"))
    for name, peer, ours, item_by_item in tasks:
        peer_seconds = median_seconds(peer, arguments.repeats) / arguments.items
        for label, threads in (("threads=1", 1), ("default threads", 0)):
            seconds = median_seconds(ours(threads), arguments.repeats) / arguments.items
            ratio = peer_seconds / seconds
            verdict = "PASS" if ratio >= TARGETS[label] else "MISS"
            results.append((name, label, seconds, peer_seconds, ratio, verdict))
            print("%-26s %-16s %12.4f %12.4f %8.2f %5.1f %s" % (
                name, label, seconds * 1e6, peer_seconds * 1e6, ratio, TARGETS[label], verdict))
        handle = _batch.batch_library()
        if name.endswith("CIELAB") and getattr(handle, "reads_double", False):
            # The float64 spectra as a batch library without the float64
            # calls gets them: converted and checked by the binding first.
            handle.reads_double = False
            try:
                for label, threads in (("threads=1", 1), ("default threads", 0)):
                    seconds = median_seconds(ours(threads), arguments.repeats) / arguments.items
                    print("%-26s %-16s %12.4f %12.4f %8.2f   (float64 converted by the binding)" % (
                        name, label, seconds * 1e6, peer_seconds * 1e6, peer_seconds / seconds))
            finally:
                handle.reads_double = True
        # The per-item path, as the binding computes without the batch library.
        library = _batch.batch_library
        _batch.batch_library = lambda: None
        try:
            count = min(arguments.per_item_items, arguments.items)
            seconds = median_seconds(lambda: item_by_item(count), max(1, arguments.repeats // 2)) / count
        finally:
            _batch.batch_library = library
        print("%-26s %-16s %12.4f %12.4f %8.2f" % (name, "item by item", seconds * 1e6, peer_seconds * 1e6,
                                                   peer_seconds / seconds))
    return 0


if __name__ == "__main__":
    sys.exit(main())
