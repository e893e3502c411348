"""The batch that the QC memory benchmarks run: 40 standards of smooth
reflectance, and samples near them, as CGATS files written line by line (so
that the measuring process stays small beside the children it starts), and
the peak memory of one run of the tool.

Used by bench/qc_memory.sh and bench/standards_record_memory.sh.
"""
import math
import os
import random
import subprocess
import sys
import time

BANDS = [380 + 10 * i for i in range(36)]


def standards_and_generator(count=40, seed=20270101):
    """The standards' spectra, and the generator the samples' noise then draws from."""
    generator = random.Random(seed)
    standards = []
    for _ in range(count):
        centre, width = 400 + 300 * generator.random(), 30 + 60 * generator.random()
        height, base = 0.7 * generator.random(), 0.05 + 0.2 * generator.random()
        standards.append([min(0.97, base + height * math.exp(-((w - centre) / width) ** 2)) for w in BANDS])
    return standards, generator


def write_cgats(path, count, row):
    """A CGATS file of `count` spectra in percent; row(i) gives (id, name, 36 factors)."""
    with open(path, "w", encoding="ascii") as out:
        out.write("CGATS.17\nNUMBER_OF_FIELDS 38\nBEGIN_DATA_FORMAT\nSAMPLE_ID SAMPLE_NAME "
                  + " ".join("SPECTRAL_NM%d" % w for w in BANDS) + "\nEND_DATA_FORMAT\n")
        out.write("NUMBER_OF_SETS %d\nBEGIN_DATA\n" % count)
        for i in range(count):
            identifier, name, values = row(i)
            out.write('%s "%s" %s\n' % (identifier, name, " ".join("%.3f" % (100 * v) for v in values)))
        out.write("END_DATA\n")


def write_samples(path, count, standards, generator):
    """`count` samples in turn near each standard (within 1 % of its factors), ids
    naming their standard, as a CGATS file."""
    write_cgats(path, count, lambda i: ("S%02d" % (i % len(standards)), "batch %d" % i,
                                        [v * (1 + 0.02 * (generator.random() - 0.5))
                                         for v in standards[i % len(standards)]]))


def peak_kib(arguments, directory):
    """Peak RSS (KiB) of one run of the tool and its wall time; its messages go to a
    file in `directory`, shown when the run fails (exit 5, some fails, is a run that worked)."""
    started = time.monotonic()
    with open(os.path.join(directory, "messages.txt"), "w+b") as messages:
        child = subprocess.Popen(arguments, stdout=subprocess.DEVNULL, stderr=messages)
        _, status, usage = os.wait4(child.pid, 0)
        if os.waitstatus_to_exitcode(status) not in (0, 5):
            messages.seek(0)
            sys.exit(messages.read().decode(errors="replace"))
    return usage.ru_maxrss, time.monotonic() - started
