#!/usr/bin/env python3
"""The cost of reading a UTF-16 measurement file against its UTF-8 original.

Writes the same spectra (36 bands, percent with three decimals) as a
tab-separated CSV file with CRLF line ends twice: in UTF-8, and in UTF-16LE
with a byte-order mark, as a spreadsheet saves "Unicode text". Then runs
`spektrel color FILE --format csv -o OUT -q` on each, `--threads 1` and
`--threads 0`, best of REPEATS wall-clock runs, and prints each time and the
ratio UTF-16 / UTF-8 (the decoder's cost: the UTF-16 file is twice the bytes
and is decoded a block at a time before it is parsed).

    python3 bench/utf16_read.py [--tool build/cli/spektrel] [--count 300000] [--repeats 3]
"""

import argparse
import os
import random
import subprocess
import tempfile
import time

BANDS = list(range(380, 740, 10))


def write_files(prefix, count):
    """The same table as UTF-8 and as UTF-16LE with a byte-order mark; deterministic."""
    generator = random.Random(20270101)
    lines = ["SAMPLE_ID\t" + "\t".join(str(nm) for nm in BANDS)]
    for index in range(count):
        lines.append("%d\t%s" % (index + 1, "\t".join("%.3f" % generator.uniform(0.5, 97.0) for _ in BANDS)))
    text = "\r\n".join(lines) + "\r\n"
    with open(prefix + "-utf8.txt", "wb") as handle:
        handle.write(text.encode("utf-8"))
    with open(prefix + "-utf16.txt", "wb") as handle:
        handle.write(b"\xff\xfe" + text.encode("utf-16-le"))


def best(tool, path, threads, output, repeats):
    """The best wall-clock seconds of `repeats` runs of the tool on the file."""
    timings = []
    for _ in range(repeats):
        start = time.perf_counter()
        subprocess.run([tool, "color", path, "--format", "csv", "-o", output, "-q", "--threads", str(threads)],
                       check=True)
        timings.append(time.perf_counter() - start)
    return min(timings)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", default=os.path.join("build", "cli", "spektrel"))
    parser.add_argument("--count", type=int, default=300000)
    parser.add_argument("--repeats", type=int, default=3)
    arguments = parser.parse_args()
    with tempfile.TemporaryDirectory() as directory:
        prefix = os.path.join(directory, "spectra")
        write_files(prefix, arguments.count)
        output = os.path.join(directory, "out.csv")
        for threads in (1, 0):
            utf8 = best(arguments.tool, prefix + "-utf8.txt", threads, output, arguments.repeats)
            with open(output, "rb") as handle:
                expected = handle.read()
            utf16 = best(arguments.tool, prefix + "-utf16.txt", threads, output, arguments.repeats)
            with open(output, "rb") as handle:
                if handle.read() != expected:
                    raise SystemExit("the UTF-16 file gave other results than its UTF-8 original")
            print("--threads %d: UTF-8 %.3f s, UTF-16 %.3f s, UTF-16 / UTF-8 %.2f" % (threads, utf8, utf16, utf16 / utf8))


if __name__ == "__main__":
    main()
