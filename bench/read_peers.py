#!/usr/bin/env python3
"""Reading measurement files beside the peers and beside the floor, in one run.

    SPEKTREL_LIBRARY=build/libspektrel.so COLOUR_SRC=/path/to/colour \\
        /usr/bin/python3 bench/read_peers.py [--counts 300000,1000000] [--repeats 3] [--build build]

The same spectra (36 bands, 380-730 nm, percent with three decimals) are
written as a row-per-spectrum CSV, a CGATS.17 table and an ArgyllCMS .ti3
for each count, and read by:

- the floor: ``spektrel_parse_floor`` (bench/parse_floor.cpp), the CSV read
  in 1 MiB blocks and std::from_chars over every number, one core, nothing
  kept: no reader does less with the same bytes;
- the tool: ``spektrel color FILE --format csv -o OUT -q`` with
  ``--threads 1`` and ``--threads 0`` (every core), each format, with its
  peak memory (``/usr/bin/time``);
- ``spektrel.read_spectra(FILE)`` (default threads, and ``threads=1``);
- pandas ``read_csv(FILE)`` (Debian python3-pandas, its defaults),
  numpy ``loadtxt(FILE, delimiter=",", skiprows=1)``;
- colour-science ``read_sds_from_csv_file`` (COLOUR_SRC: a colour-science
  source tree, the folder that holds the ``colour`` package; skipped without
  it) on a column-per-spectrum CSV of the first 3,000 spectra, the layout it
  reads, given per spectrum;
- ArgyllCMS ``spec2cie -i D65 -o 1964_10 FILE.ti3 OUT.ti3`` (Debian argyll).

Each time is the best of ``--repeats`` wall-clock runs (spec2cie, loadtxt
and colour-science: one run at the largest count, as they take tens of
seconds). Ratios at the end: the tool on one thread against the floor
(target at most 2.5), one thread against every core (at least 3),
pandas against read_spectra (at least 2), and the peak memory of the tool
on the largest count (below 100 MB). Not a test: nothing is judged by ctest.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
BANDS = list(range(380, 731, 10))


def write_files(prefix, count):
    """The same spectra as CSV, CGATS.17 and ArgyllCMS .ti3 (SPECTRAL_NORM 100); deterministic."""
    import numpy

    generator = numpy.random.default_rng(20240611)
    with open(prefix + ".csv", "w") as csv, open(prefix + ".cgats", "w") as cgats, open(prefix + ".ti3", "w") as ti3:
        csv.write("SAMPLE_ID," + ",".join(str(nm) for nm in BANDS) + "\n")
        cgats.write("CGATS.17\nORIGINATOR\t\"bench/read_peers.py\"\nNUMBER_OF_FIELDS\t37\nBEGIN_DATA_FORMAT\n"
                    "SAMPLE_ID\t" + "\t".join("SPECTRAL_NM%d" % nm for nm in BANDS) + "\nEND_DATA_FORMAT\n"
                    "NUMBER_OF_SETS\t%d\nBEGIN_DATA\n" % count)
        ti3.write('CTI3\n\nDESCRIPTOR "Argyll Calibration Target chart information 3"\n\n'
                  'ORIGINATOR "Argyll chartread"\n\nKEYWORD "DEVICE_CLASS"\nDEVICE_CLASS "OUTPUT"\n'
                  'KEYWORD "INSTRUMENT_TYPE_SPECTRAL"\nINSTRUMENT_TYPE_SPECTRAL "YES"\nCOLOR_REP "RGB_XYZ"\n'
                  'KEYWORD "SPECTRAL_BANDS"\nSPECTRAL_BANDS "36"\nKEYWORD "SPECTRAL_START_NM"\n'
                  'SPECTRAL_START_NM "380.000000"\nKEYWORD "SPECTRAL_END_NM"\nSPECTRAL_END_NM "730.000000"\n'
                  'KEYWORD "SPECTRAL_NORM"\nSPECTRAL_NORM "100.000000"\n\nNUMBER_OF_FIELDS 43\nBEGIN_DATA_FORMAT\n'
                  'SAMPLE_ID RGB_R RGB_G RGB_B XYZ_X XYZ_Y XYZ_Z ' + " ".join("SPEC_%d" % nm for nm in BANDS) +
                  ' \nEND_DATA_FORMAT\n\nNUMBER_OF_SETS %d\nBEGIN_DATA\n' % count)
        block = 50000
        for start in range(0, count, block):
            values = generator.uniform(0.5, 97.0, size=(min(block, count - start), 36))
            rows = [",".join("%.3f" % value for value in row) for row in values]
            csv.write("".join("%d,%s\n" % (start + i + 1, row) for i, row in enumerate(rows)))
            cgats.write("".join("%d\t%s\n" % (start + i + 1, row.replace(",", "\t")) for i, row in enumerate(rows)))
            ti3.write("".join("%d 50.0 50.0 50.0 50.0 50.0 50.0 %s\n" % (start + i + 1, row.replace(",", " "))
                              for i, row in enumerate(rows)))
        cgats.write("END_DATA\n")
        ti3.write("END_DATA\n")


def write_columns(path, source, count):
    """The first `count` spectra of a CSV file as one column per spectrum, beside a wavelength column."""
    with open(source) as rows:
        next(rows)
        spectra = [next(rows).rstrip("\n").split(",")[1:] for _ in range(count)]
    with open(path, "w") as columns:
        columns.write("wavelength," + ",".join("S%d" % (i + 1) for i in range(count)) + "\n")
        for band, nm in enumerate(BANDS):
            columns.write("%d," % nm + ",".join(spectrum[band] for spectrum in spectra) + "\n")


def best(function, repeats):
    """The shortest wall-clock seconds of `repeats` calls."""
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        function()
        times.append(time.perf_counter() - start)
    return min(times)


def tool_run(binary, path, threads, output, repeats):
    """Best seconds and the largest peak memory (MB) of `spektrel color` over the repeats."""
    times, peaks = [], []
    for _ in range(repeats):
        start = time.perf_counter()
        result = subprocess.run(["/usr/bin/time", "-f", "%M", binary, "color", path, "--format", "csv", "-o", output,
                                 "--threads", str(threads), "-q"], capture_output=True, text=True, check=True)
        times.append(time.perf_counter() - start)
        peaks.append(int(result.stderr.strip().splitlines()[-1]) / 1024.0)
    return min(times), max(peaks)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--counts", default="300000,1000000")
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--colour-count", type=int, default=3000)
    arguments = parser.parse_args()
    counts = [int(c) for c in arguments.counts.split(",")]

    subprocess.run([os.path.join(ROOT, "tools", "install-deps.sh"), "python3-numpy", "python3-pandas", "argyll",
                    "time"], check=True)
    sys.path.insert(0, os.path.join(ROOT, "python"))
    import numpy
    import pandas
    import spektrel

    binary = os.path.join(arguments.build, "cli", "spektrel")
    floor = os.path.join(arguments.build, "bench", "spektrel_parse_floor")
    for program in (binary, floor):
        if not os.path.exists(program):
            print("read_peers: %s is not built (cmake --build --preset default)" % program, file=sys.stderr)
            return 2
    colour = None
    source = os.environ.get("COLOUR_SRC")
    if source and os.path.isdir(os.path.join(source, "colour")):
        subprocess.run([os.path.join(ROOT, "tools", "install-deps.sh"), "python3-scipy",
                        "python3-typing-extensions", "python3-imageio"], check=True)
        sys.path.insert(0, source)
        import warnings
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            import colour
    load = os.getloadavg()[0]
    print("read_peers: %d logical CPUs, load average %.1f, numpy %s, pandas %s, colour-science %s"
          % (os.cpu_count(), load, numpy.__version__, pandas.__version__,
             colour.__version__ if colour else "not given (COLOUR_SRC)"))

    directory = tempfile.mkdtemp(prefix="spektrel-read-peers-")
    output = os.path.join(directory, "out.csv")
    summary = []
    try:
        for count in counts:
            prefix = os.path.join(directory, "spectra%d" % count)
            write_files(prefix, count)
            slow_repeats = 1 if count == max(counts) else arguments.repeats
            sizes = {e: os.path.getsize(prefix + "." + e) / 1e6 for e in ("csv", "cgats", "ti3")}
            print("\n%d spectra (csv %.0f MB, cgats %.0f MB, ti3 %.0f MB); best of %d runs"
                  % (count, sizes["csv"], sizes["cgats"], sizes["ti3"], arguments.repeats))
            text = subprocess.run([floor, prefix + ".csv", str(arguments.repeats)], capture_output=True, text=True,
                                  check=True).stdout
            floor_seconds = float(text.split()[0])
            print("  %-58s %8.3f s" % ("floor: read + from_chars of every number, one core", floor_seconds))
            tool = {}
            for extension in ("csv", "cgats", "ti3"):
                for threads in (1, 0):
                    seconds, peak = tool_run(binary, prefix + "." + extension, threads, output, arguments.repeats)
                    tool[(extension, threads)] = (seconds, peak)
                    print("  %-58s %8.3f s  %6.1f MB peak" % (
                        "spektrel color %s --threads %d" % (extension, threads), seconds, peak))
            reads = {}
            for extension in ("csv", "cgats", "ti3"):
                for threads in (0, 1):
                    seconds = best(lambda: spektrel.read_spectra(prefix + "." + extension, threads=threads),
                                   arguments.repeats)
                    reads[(extension, threads)] = seconds
                    print("  %-58s %8.3f s" % ("spektrel.read_spectra(%s, threads=%d)" % (extension, threads), seconds))
            pandas_seconds = best(lambda: pandas.read_csv(prefix + ".csv"), arguments.repeats)
            print("  %-58s %8.3f s" % ("pandas.read_csv(csv)", pandas_seconds))
            loadtxt = best(lambda: numpy.loadtxt(prefix + ".csv", delimiter=",", skiprows=1), slow_repeats)
            print("  %-58s %8.3f s" % ("numpy.loadtxt(csv)", loadtxt))
            if colour is not None:
                columns = os.path.join(directory, "columns.csv")
                write_columns(columns, prefix + ".csv", arguments.colour_count)
                seconds = best(lambda: colour.read_sds_from_csv_file(columns), slow_repeats)
                print("  %-58s %8.3f s  (%.1f us a spectrum; %.1f s for %d)" % (
                    "colour read_sds_from_csv_file, %d spectra by column" % arguments.colour_count, seconds,
                    seconds / arguments.colour_count * 1e6, seconds / arguments.colour_count * count, count))
            if shutil.which("spec2cie"):
                spec2cie = best(lambda: subprocess.run(["spec2cie", "-i", "D65", "-o", "1964_10", prefix + ".ti3",
                                                        os.path.join(directory, "out.ti3")], check=True,
                                                       capture_output=True), slow_repeats)
                print("  %-58s %8.3f s" % ("spec2cie -i D65 -o 1964_10 ti3", spec2cie))
            one, every = tool[("csv", 1)][0], tool[("csv", 0)][0]
            summary.append((count, one / floor_seconds, one / every, pandas_seconds / reads[("csv", 0)],
                            max(peak for _, peak in tool.values())))
        print("\nratios (targets: tool one thread / floor <= 2.5, one thread / every core >= 3, "
              "pandas / read_spectra >= 2, peak < 100 MB at the largest count)")
        for count, to_floor, scaling, against_pandas, peak in summary:
            print("  %8d spectra: one thread / floor %.2f, one / every core %.2f, pandas / read_spectra %.2f, "
                  "peak %.1f MB" % (count, to_floor, scaling, against_pandas, peak))
    finally:
        shutil.rmtree(directory, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
